// Constant attack tables, built once at start-up, and the attack queries on a
// Board. Sliding attacks are one table read per line: the occupancy of the line
// through a square is an 8-bit index taken from the matching (rotated)
// occupancy Bitboard.
#pragma once

#include "board/board.h"

extern Bitboard bitOf[64];
extern Bitboard pawnAttacks[2][64];
extern Bitboard rookSteps[64];
extern Bitboard bishopSteps[64];
extern Bitboard knightSteps[64];
extern Bitboard kingSteps[64];
extern Bitboard fileAttacks[64][256];
extern Bitboard rankAttacks[64][256];
extern Bitboard diagA1H8Attacks[64][256];
extern Bitboard diagH1A8Attacks[64][256];
extern Bitboard between[64][64];
extern Bitboard beyond[64][64];
extern int lineKind[64][64];
extern const int mapA1H8[64];
extern const int mapH1A8[64];
extern const int shiftA1H8[64];
extern const int shiftH1A8[64];

void initAttackTables();

inline int popCount(Bitboard b) { return __builtin_popcountll(b); }

inline Bitboard fileAttacksOn(const Board& b, Square s) {
    return fileAttacks[s][(b.occupied() >> (8 * fileOf(s))) & 0xFF];
}
inline Bitboard rankAttacksOn(const Board& b, Square s) {
    return rankAttacks[s][(b.occupiedR90 >> (8 * rankOf(s))) & 0xFF];
}
inline Bitboard diagA1H8AttacksOn(const Board& b, Square s) {
    return diagA1H8Attacks[s][(b.occupiedA1H8 >> shiftA1H8[s]) & 0xFF];
}
inline Bitboard diagH1A8AttacksOn(const Board& b, Square s) {
    return diagH1A8Attacks[s][(b.occupiedH1A8 >> shiftH1A8[s]) & 0xFF];
}
inline Bitboard rookAttacksOn(const Board& b, Square s) { return fileAttacksOn(b, s) | rankAttacksOn(b, s); }
inline Bitboard bishopAttacksOn(const Board& b, Square s) {
    return diagA1H8AttacksOn(b, s) | diagH1A8AttacksOn(b, s);
}

// Attacks of a piece of type 2..6 on s under the Board's occupancy (colour-blind).
Bitboard pieceAttacks(const Board& b, PieceType t, Square s);
inline Bitboard pawnAttacksFrom(Colour c, Square s) { return pawnAttacks[c][s]; }
Bitboard stepAttacks(PieceType t, Square s);  // 2 rook, 3 knight, 4 bishop, 5 king pattern
// Every piece of both colours but the kings that attacks s.
Bitboard attackersOf(const Board& b, Square s);
// Squares beyond s that colour c's sliders see through the (empty) square s.
Bitboard raysThrough(const Board& b, Colour c, Square s);

// Removes and returns the lowest square of a non-empty set.
inline Square popLowest(Bitboard& b) {
    Square s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}
