// The classic root's search of one move (search/classic/search.h).
#include "board/board.h"
#include "eval/classic/movetests.h"
#include "movegen/legality.h"
#include "search/classic/search.h"
#include "tables/learn.h"

namespace classic {

int searchFirstRootMove(SearchContext& ctx, Move m, int depth, int p) {
    ctx.board.makeMove(m);
    int learned = learnProbe(ctx.board);
    // A learned value of 10 takes 40 ms off the budget, and a negative one adds time.
    ctx.times.allotted -= 4 * learned;
    int x = alphaBeta(ctx, learned - p - 1, learned - p, depth - 4, 1, 0);
    ctx.board.unmakeMove();
    int s = learned - x;
    if (ctx.signals.stopSearch) return 0;

    ctx.board.makeMove(m);
    // With learned 0 and p 20 the first window is (-21, -20). An x of -35 gives s = 35, so the
    // second search opens below, (kNoScore, -35); an x of -5 opens it above instead.
    int y = s >= p + 1 ? alphaBeta(ctx, kNoScore, x, depth - 4, 1, 0) : alphaBeta(ctx, x, -kNoScore, depth - 4, 1, 0);
    ctx.board.unmakeMove();
    return ctx.signals.stopSearch ? 0 : learned - y;
}

int searchRootMove(SearchContext& ctx, Move m, int depth, int p) {
    ctx.board.makeMove(m);
    int learned = learnProbe(ctx.board);
    ctx.times.allotted -= 4 * learned;
    int r = -2;
    // Asked with the move made: sideToMove is the opponent, so attackers of its king mean the move
    // checks.
    if (kingAttackers(ctx.board, ctx.board.sideToMove) != 0 || moveThreatens(ctx.board, moveTo(m)) ||
        moveAnswersThreat(ctx.board, moveFrom(m), moveTo(m)))
        r = 0;
    int x = alphaBeta(ctx, learned - p - 1, learned - p, depth - 4 + r, 1, 0);
    ctx.board.unmakeMove();
    int s = learned - x;
    if (ctx.signals.stopSearch) return 0;
    // The move did not beat p, so this bound is enough and the second search is spared.
    if (s < p + 1) return s;

    ctx.board.makeMove(m);
    int y = alphaBeta(ctx, kNoScore, x, depth - 4 + r, 1, 0);
    ctx.board.unmakeMove();
    return ctx.signals.stopSearch ? 0 : learned - y;
}

}  // namespace classic
