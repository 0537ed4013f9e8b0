// Piece operations and holdings: every change of a square keeps the board
// array, the four occupancy views, the attack counts, the balances and the key
// in step. Only the make and unmake routines (and set-up) call them.
#include "board/attacks.h"
#include "board/board.h"
#include "board/hashkeys.h"
#include "board/psq.h"
#include "core/settings.h"

namespace {

inline Bitboard attackSet(const Board& b, Colour c, PieceType t, Square s) {
    return t == kPawn ? pawnAttacks[c][s] : pieceAttacks(b, t, s);
}

inline void countUp(std::int16_t* counts, Bitboard set) {
    while (set) ++counts[popLowest(set)];
}

inline void countDown(std::int16_t* counts, Bitboard set) {
    while (set) --counts[popLowest(set)];
}

// White minus Black: a piece arriving adds its terms for White, subtracts them
// for Black.
inline void balanceArrive(Board& b, Colour c, PieceType t, Square s) {
    if (c == kWhite) {
        b.material += params().pieceValue[t];
        b.pieceSquare += pieceSquareTable[kWhite][t][s];
    } else {
        b.material -= params().pieceValue[t];
        b.pieceSquare -= pieceSquareTable[kBlack][t][s];
    }
}

inline void balanceLeave(Board& b, Colour c, PieceType t, Square s) {
    if (c == kWhite) {
        b.material -= params().pieceValue[t];
        b.pieceSquare -= pieceSquareTable[kWhite][t][s];
    } else {
        b.material += params().pieceValue[t];
        b.pieceSquare += pieceSquareTable[kBlack][t][s];
    }
}

}  // namespace

void Board::setPieceBits(Colour c, PieceType t, Square s) {
    byColour[c] |= bitOf[s];
    byType[t] |= bitOf[s];
    occupiedR90 |= bitOf[transposeSquare(s)];
    occupiedA1H8 |= bitOf[mapA1H8[s]];
    occupiedH1A8 |= bitOf[mapH1A8[s]];
}

void Board::togglePieceBits(Colour c, PieceType t, Square s) {
    byColour[c] ^= bitOf[s];
    byType[t] ^= bitOf[s];
    occupiedR90 ^= bitOf[transposeSquare(s)];
    occupiedA1H8 ^= bitOf[mapA1H8[s]];
    occupiedH1A8 ^= bitOf[mapH1A8[s]];
}

Bitboard Board::addAttacks(Colour c, PieceType t, Square s) {
    Bitboard set = attackSet(*this, c, t, s);
    countUp(attackCount[c], set);
    return set;
}

Bitboard Board::removeAttacks(Colour c, PieceType t, Square s) {
    Bitboard set = attackSet(*this, c, t, s);
    countDown(attackCount[c], set);
    return set;
}

Bitboard Board::addPiece(Colour c, PieceType t, Square s, KeyAndAttacks update) {
    Bitboard result = 0;
    squares[s] = t;
    balanceArrive(*this, c, t, s);
    if (update == KeyAndAttacks::kUpdate) {
        result = addAttacks(c, t, s);
        // s is still empty here: sliders that saw through it stop seeing the
        // squares behind it. A colour that does not attack s has none.
        for (Colour k = kWhite; k <= kBlack; ++k)
            if (attackCount[k][s]) countDown(attackCount[k], raysThrough(*this, k, s));
    }
    setPieceBits(c, t, s);
    if (update == KeyAndAttacks::kUpdate) togglePieceKey(c, t, s);
    return result;
}

Bitboard Board::removePiece(Colour c, PieceType t, Square s, KeyAndAttacks update) {
    Bitboard result = 0;
    squares[s] = kEmpty;
    balanceLeave(*this, c, t, s);
    togglePieceBits(c, t, s);
    if (update == KeyAndAttacks::kUpdate) {
        result = removeAttacks(c, t, s);
        // Sliders that stopped at s now see through it. Skipping a colour that
        // does not attack s gives the same counts: it has no slider on s.
        for (Colour k = kWhite; k <= kBlack; ++k)
            if (attackCount[k][s]) countUp(attackCount[k], raysThrough(*this, k, s));
    }
    if (update == KeyAndAttacks::kUpdate) togglePieceKey(c, t, s);
    return result;
}

Bitboard Board::replacePiece(Colour oc, PieceType ot, Colour nc, PieceType nt, Square s, KeyAndAttacks update) {
    const bool updating = update == KeyAndAttacks::kUpdate;
    Bitboard result = 0;
    squares[s] = nt;
    balanceLeave(*this, oc, ot, s);
    balanceArrive(*this, nc, nt, s);
    togglePieceBits(oc, ot, s);
    if (updating) result = removeAttacks(oc, ot, s);
    setPieceBits(nc, nt, s);
    if (updating) result |= addAttacks(nc, nt, s);
    if (updating) {
        togglePieceKey(oc, ot, s);
        togglePieceKey(nc, nt, s);
    }
    return result;
}

void Board::movePiece(Colour c, PieceType t, Square from, Square to, KeyAndAttacks update) {
    if (update == KeyAndAttacks::kUpdate) {
        Bitboard before = removePiece(c, t, from, update);
        newAttacks[ply + 1] = ~before;
        newAttacks[ply + 1] &= addPiece(c, t, to, update);
    } else {
        removePiece(c, t, from, update);
        addPiece(c, t, to, update);
    }
}

void Board::setHolding(Colour c, PieceType p, int count) {
    int old = holdings[c][p];
    for (int n = 1; n <= old; ++n) hashKey ^= holdingKeyEntry(c, p, n);
    for (int n = 1; n <= count; ++n) hashKey ^= holdingKeyEntry(c, p, n);
    material += (c == kWhite ? 1 : -1) * (count - old) * params().pieceValue[p];
    holdings[c][p] = count;
}
