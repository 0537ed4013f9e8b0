// The capture quiescence search at the leaves of the node search: stand pat
// on eval, then try only the captures whose exchange score is good.
#include "board/board.h"
#include "eval/eval.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "movegen/tactics.h"
#include "search/search.h"
#include "shell/settings.h"

int quiesce(int alpha, int beta, int searchPly) {
    if (stopSearch) return eval(searchBoard);
    // The last move left the mover's king attacked.
    if (kingAttackers(searchBoard, searchBoard.getOtherSide()) != 0) return kIllegalScore;
    // Past the last per-ply list, or no Board slot left for another move.
    if (searchPly >= kSearchPlies || searchBoard.ply > kMaxPly - 2) return eval(searchBoard);

    Move* list = moveBuffer[searchPly];
    int n = generateCaptures(searchBoard, list);
    if (n == 0) return eval(searchBoard);
    ++quiesceCount;

    int best = eval(searchBoard);
    Move* end = orderCaptures(searchBoard, list);
    for (Move* m = list; m < end && best < beta; ++m) {
        if (best > alpha) alpha = best;
        searchBoard.makeMove(*m);
        int v = -quiesce(-beta, -alpha, searchPly + 1);
        searchBoard.unmakeMove();
        if (v > best) best = v;
    }
    return best;
}
