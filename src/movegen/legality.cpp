// Legal moves by make, king test and unmake over the pseudo-legal lists.
#include "movegen/legality.h"

#include "board/attacks.h"
#include "movegen/tactics.h"
#include "core/settings.h"

int kingAttackers(const Board& b, Colour c) { return b.attackCount[opposite(c)][b.kingSquare[c]]; }

int generateLegalMoves(Board& b, MoveList out, const HistoryTargets& targets) {
    Move work[kMaxMoves];
    int total = generateCaptures(b, work);
    orderCaptures(b, work);
    total += generateNonCaptures(b, work + total, targets);
    total += generateUnderpromotions(b, work + total);

    const Colour side = b.sideToMove;
    int legal = 0;
    for (int i = 0; i < total; ++i) {
        b.makeMove(work[i]);
        if (kingAttackers(b, side) == 0) out[legal++] = work[i];
        b.unmakeMove();
    }
    return legal;
}

bool isLegalMove(Board& b, Move m) {
    if (!isRealMove(m)) return false;
    Move legal[kMaxMoves];
    const int n = generateLegalMoves(b, legal);
    for (int i = 0; i < n; ++i)
        if (legal[i] == m) return true;
    return false;
}

bool isUnblockableCheck(const Board& b) {
    const Square king = b.kingSquare[b.sideToMove];
    const Bitboard checkers = attackersOf(b, king) & b.byColour[opposite(b.sideToMove)];
    if (!checkers) return false;
    if (checkers & (checkers - 1)) return true;
    return (checkers & (knightSteps[king] | kingSteps[king])) != 0;
}

bool isMate(Board& b) {
    if (kingAttackers(b, b.sideToMove) == 0) return false;
    Move legal[kMaxMoves];
    if (generateLegalMoves(b, legal) != 0) return false;
    if (isUnblockableCheck(b)) return true;
    // A blockable check with nothing to block it: in bughouse the partner may
    // still pass a piece to drop in between.
    return b.isCrazyhouse();
}
