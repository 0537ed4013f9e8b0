// Static tests of the move just made, asked by the search after makeMove.
// The mover is the side not to move; moves[ply - 1] is its move and
// history[ply - 1].captured what that move took.
#include "board/attacks.h"
#include "eval/classic/movetests.h"
#include "core/settings.h"

namespace classic {

bool recaptureExtends(const Board& b) {
    const int p = b.ply;
    if (p < 2) return false;  // no move on the Board yet
    if (b.history[p - 1].captured == kEmpty) return false;
    const Square t = moveTo(b.moves[p - 1]);
    if (t != moveTo(b.moves[p - 2])) return false;
    const Colour mover = opposite(b.sideToMove);
    // An undefended recapturer is a clean exchange worth following.
    if (b.attackCount[mover][t] == 0) return true;
    return b.inCheck[p - 1] != 0 && b.history[p - 2].captured != kEmpty;
}

bool standPatAllowed(const Board& b) {
    const int p = b.ply;
    if (p < 2) return true;  // no move on the Board yet
    if (moveTo(b.moves[p - 1]) != moveTo(b.moves[p - 2])) return true;
    // An exchange on one square: the side to move may not stand pat right
    // after losing there a piece worth 50 or more above what it had taken.
    return params().pieceValue[b.history[p - 2].captured] > params().pieceValue[b.history[p - 1].captured] - 50;
}

bool moveThreatens(const Board& b, Square t) {
    const int p = b.ply;
    const Colour x = b.sideToMove;
    const Colour m = opposite(x);
    if (b.history[p - 1].captured != kEmpty) return true;
    if (b.attackCount[x][t] > b.attackCount[m][t]) return false;  // the piece itself hangs
    const PieceType moved = b.squares[t];
    if (moved == kQueen && b.attackCount[x][t] != 0) return false;
    const int g = b.bestCaptureGain[p - 1];
    const int v = params().pieceValue[moved];
    for (Bitboard targets = b.byColour[x] & b.newAttacks[p]; targets;) {
        const Square s = popLowest(targets);
        const int value = params().pieceValue[b.squares[s]];
        // An undefended piece hit once, or a piece worth more than the mover
        // risks, beyond what the opponent could already have won.
        if (b.attackCount[x][s] == 0 && b.attackCount[m][s] == 1 && value > g + 20) return true;
        if (value > g + v + 20) return true;
    }
    return false;
}

bool moveAnswersThreat(const Board& b, Square f, Square t) {
    const int p = b.ply;
    const Colour x = b.sideToMove;
    const Colour m = opposite(x);
    const Bitboard threatened = b.newAttacks[p - 1];
    // A piece that steps away from a fresh attack to a square no worse off.
    if (f < 64 && (threatened & bitOf[f]) &&
        b.attackCount[x][f] - b.attackCount[m][f] >= b.attackCount[x][t] - b.attackCount[m][t])
        return true;
    const Bitboard defended = threatened & b.newAttacks[p] & b.byColour[m];
    if (defended == 0 || b.attackCount[x][t] != 0) return false;
    const int movedValue = params().pieceValue[movePieceType(b.moves[p - 1])];
    for (Bitboard s_set = defended; s_set;) {
        const Square s = popLowest(s_set);
        if (b.attackCount[m][s] == 1 && b.attackCount[x][s] == 1 && params().pieceValue[b.squares[s]] + 20 < movedValue)
            return true;
    }
    return false;
}

}  // namespace classic
