// The evaluation's pieces that both profiles use: board control over files
// c to g, king danger around each king scaled by what the attacker holds in
// hand, the pieces a bughouse side misses in hand, and the kibitz breakdown
// of a position into these terms.
#include "eval/shared/terms.h"

#include <cstdio>

#include "board/attacks.h"
#include "eval/shared/tables.h"
#include "movegen/legality.h"
#include "core/settings.h"

namespace shared {
namespace {

// Files c to g: squares c1 (16) to g8 (55).
constexpr Square kControlFirst = 16;
constexpr Square kControlLast = 55;

}  // namespace

int controlBalance(const Board& b) {
    int sum = 0;
    for (Square s = kControlFirst; s <= kControlLast; ++s) sum += b.attackCount[kWhite][s] - b.attackCount[kBlack][s];
    return sum;
}

int boardControl(const Board& b) { return params().bcfactor * controlBalance(b); }

int handFactor(const Board& b, Colour c) {
    const int v =
        b.holdings[c][kPawn] * params().pieceValue[kPawn] + b.holdings[c][kRook] * params().pieceValue[kRook] +
        b.holdings[c][kKnight] * params().pieceValue[kKnight] + b.holdings[c][kBishop] * params().pieceValue[kBishop] +
        b.holdings[c][kQueen] * params().pieceValue[kQueen];
    const int f = 2 + v / 80;
    return f > 12 ? 12 : f;
}

int kingDanger(const Board& b, Colour c) {
    const Colour o = opposite(c);
    const Square k = b.kingSquare[c];
    const int kingHome = pieceSquareTable[c][kKing][k];
    const std::int16_t* mine = b.attackCount[c];
    const std::int16_t* theirs = b.attackCount[o];
    int total = 0;
    int relief = 0;
    // Ascending order matters: every step adds a quarter of the running total,
    // so several weak squares together weigh more than their sum.
    for (Bitboard zone = kingZone[k][c]; zone;) {
        const Square s = popLowest(zone);
        const bool empty = b.squares[s] == kEmpty;
        const int d = theirs[s] - mine[s];
        if (d >= 0) {
            total += total / 4 + d + (empty ? 2 : 1);
        } else if (d == -1 && empty && pieceSquareTable[c][kKing][s] + 10 < kingHome) {
            // Barely held, and a worse square than the king's own: a flight
            // square the king would not want to use anyway.
            total += total / 4 + 1;
        }
        if (theirs[s] == 0 && mine[s] > 1 && empty) relief += mine[s];
    }
    return total > relief ? (total - relief) * params().nkfactor : 0;
}

int missingInHand(const Board& b, Colour c) {
    // Only in bughouse, and only while the partner may still pass pieces.
    if (b.isCrazyhouse() || partner().sitting || partner().saidGo || partner().told.dead) return 0;
    int sum = 0;
    if (b.holdings[c][kRook] < 1) sum += params().pieceValue[kRook];
    if (b.holdings[c][kKnight] < 1) sum += params().pieceValue[kKnight];
    if (b.holdings[c][kPawn] < 1) sum += params().pieceValue[kPawn];
    return sum;
}

void evalBreakdown(Board& b, char* text, std::size_t size) {
    if (size == 0) return;
    // The mate test records its capture ordering at the current ply; put the
    // record back so the breakdown leaves the Board as it found it.
    const int savedGain = b.bestCaptureGain[b.ply];
    const bool mated = isMate(b);
    b.bestCaptureGain[b.ply] = savedGain;
    if (mated) {
        std::snprintf(text, size, "#");
        return;
    }
    const int sgn = b.engineColour == kWhite ? 1 : -1;
    std::snprintf(text, size, "(M: %+i D: %+i C: %+i KW: %+i KB: %+i )", sgn * b.material, sgn * b.pieceSquare,
                  sgn * boardControl(b), sgn * -handKingDanger(b, kWhite), sgn * handKingDanger(b, kBlack));
}

}  // namespace shared
