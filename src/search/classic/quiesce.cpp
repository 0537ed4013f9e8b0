// The capture quiescence search at the leaves of the node search: stand pat
// on eval, then try only the captures whose exchange score is good.
#include "board/board.h"
#include "eval/classic/eval.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "movegen/tactics.h"
#include "search/classic/search.h"
#include "core/settings.h"

namespace classic {

int quiesce(SearchContext& ctx, int alpha, int beta, int searchPly) {
    if (ctx.signals.stopSearch) return eval(ctx.board);
    // The last move left the mover's king attacked.
    if (kingAttackers(ctx.board, ctx.board.otherSide()) != 0) return kIllegalScore;
    // Past the last per-ply list, or no Board slot left for another move.
    if (searchPly >= kSearchPlies || ctx.board.ply > kMaxPly - 2) return eval(ctx.board);

    Move* list = ctx.stack.moves[searchPly];
    int n = generateCaptures(ctx.board, list);
    if (n == 0) return eval(ctx.board);
    ++ctx.counters.quiesces;
    if (searchPly > ctx.root.selDepth) ctx.root.selDepth = searchPly;

    int best = eval(ctx.board);
    Move* end = orderCaptures(ctx.board, list);
    for (Move* m = list; m < end && best < beta; ++m) {
        if (best > alpha) alpha = best;
        ctx.board.makeMove(*m);
        int v = -quiesce(ctx, -beta, -alpha, searchPly + 1);
        ctx.board.unmakeMove();
        if (v > best) best = v;
    }
    return best;
}

}  // namespace classic
