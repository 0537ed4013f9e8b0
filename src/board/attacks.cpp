// Attack tables and the attack queries on a Board.
#include "board/attacks.h"

#include <cstdlib>

Bitboard bitOf[64];
Bitboard pawnAttacks[2][64];
Bitboard rookSteps[64];
Bitboard bishopSteps[64];
Bitboard knightSteps[64];
Bitboard kingSteps[64];
Bitboard fileAttacks[64][256];
Bitboard rankAttacks[64][256];
Bitboard diagA1H8Attacks[64][256];
Bitboard diagH1A8Attacks[64][256];
Bitboard between[64][64];
Bitboard beyond[64][64];
int lineKind[64][64];

// Packed diagonal layout. Diagonals of one direction lie one after another in
// consecutive bits, starting at 0, 1, 3, 10, 14, 19, 25, 32, 40, 47, 53, 6, 58,
// 61, 63; the length-4 diagonal placed at bit 6 keeps every diagonal inside one
// 32-bit half. mapXXX gives the bit of a square, shiftXXX the first bit of its
// diagonal. Rows are files, entries ranks 1..8.
const int mapA1H8[64] = {
    32, 40, 47, 53,  6, 58, 61, 63,  // a-file
    25, 33, 41, 48, 54,  7, 59, 62,  // b-file
    19, 26, 34, 42, 49, 55,  8, 60,  // c-file
    14, 20, 27, 35, 43, 50, 56,  9,  // d-file
    10, 15, 21, 28, 36, 44, 51, 57,  // e-file
     3, 11, 16, 22, 29, 37, 45, 52,  // f-file
     1,  4, 12, 17, 23, 30, 38, 46,  // g-file
     0,  2,  5, 13, 18, 24, 31, 39,  // h-file
};
const int mapH1A8[64] = {
     0,  2,  5, 13, 18, 24, 31, 39,  // a-file
     1,  4, 12, 17, 23, 30, 38, 46,  // b-file
     3, 11, 16, 22, 29, 37, 45, 52,  // c-file
    10, 15, 21, 28, 36, 44, 51, 57,  // d-file
    14, 20, 27, 35, 43, 50, 56,  9,  // e-file
    19, 26, 34, 42, 49, 55,  8, 60,  // f-file
    25, 33, 41, 48, 54,  7, 59, 62,  // g-file
    32, 40, 47, 53,  6, 58, 61, 63,  // h-file
};
const int shiftA1H8[64] = {
    32, 40, 47, 53,  6, 58, 61, 63,  // a-file
    25, 32, 40, 47, 53,  6, 58, 61,  // b-file
    19, 25, 32, 40, 47, 53,  6, 58,  // c-file
    14, 19, 25, 32, 40, 47, 53,  6,  // d-file
    10, 14, 19, 25, 32, 40, 47, 53,  // e-file
     3, 10, 14, 19, 25, 32, 40, 47,  // f-file
     1,  3, 10, 14, 19, 25, 32, 40,  // g-file
     0,  1,  3, 10, 14, 19, 25, 32,  // h-file
};
const int shiftH1A8[64] = {
     0,  1,  3, 10, 14, 19, 25, 32,  // a-file
     1,  3, 10, 14, 19, 25, 32, 40,  // b-file
     3, 10, 14, 19, 25, 32, 40, 47,  // c-file
    10, 14, 19, 25, 32, 40, 47, 53,  // d-file
    14, 19, 25, 32, 40, 47, 53,  6,  // e-file
    19, 25, 32, 40, 47, 53,  6, 58,  // f-file
    25, 32, 40, 47, 53,  6, 58, 61,  // g-file
    32, 40, 47, 53,  6, 58, 61, 63,  // h-file
};

namespace {

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

Bitboard stepSet(Square s, const int (*deltas)[2], int count) {
    Bitboard set = 0;
    for (int i = 0; i < count; ++i) {
        int f = fileOf(s) + deltas[i][0], r = rankOf(s) + deltas[i][1];
        if (onBoard(f, r)) set |= Bitboard(1) << makeSquare(f, r);
    }
    return set;
}

// Position of square x inside the 8-bit window of its line.
int lineBit(int line, Square x) {
    switch (line) {
        case 0: return rankOf(x);                  // file
        case 1: return fileOf(x);                  // rank
        case 2: return mapA1H8[x] - shiftA1H8[x];  // a1-h8 diagonal
        default: return mapH1A8[x] - shiftH1A8[x]; // h1-a8 diagonal
    }
}

// The two directions (file step, rank step) of each line.
constexpr int kLineDir[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};

Bitboard slide(Square s, int line, int occupancy) {
    Bitboard set = 0;
    for (int sign = -1; sign <= 1; sign += 2) {
        int df = kLineDir[line][0] * sign, dr = kLineDir[line][1] * sign;
        int f = fileOf(s) + df, r = rankOf(s) + dr;
        while (onBoard(f, r)) {
            Square x = makeSquare(f, r);
            set |= Bitboard(1) << x;
            if (occupancy & (1 << lineBit(line, x))) break;
            f += df;
            r += dr;
        }
    }
    return set;
}

int sign(int v) { return (v > 0) - (v < 0); }

void fillPairTables(Square a, Square b) {
    between[a][b] = beyond[a][b] = 0;
    lineKind[a][b] = 0;
    if (a == b) return;
    int df = fileOf(b) - fileOf(a), dr = rankOf(b) - rankOf(a);
    bool straight = df == 0 || dr == 0;
    bool diagonal = std::abs(df) == std::abs(dr);
    if (straight || diagonal) {
        int sf = sign(df), sr = sign(dr);
        int f = fileOf(a) + sf, r = rankOf(a) + sr;
        Bitboard* target = &between[a][b];
        while (onBoard(f, r)) {
            Square x = makeSquare(f, r);
            *target |= Bitboard(1) << x;
            if (x == b) target = &beyond[a][b];
            f += sf;
            r += sr;
        }
        lineKind[a][b] = straight ? kRook : kBishop;
    } else if (knightSteps[a] & (Bitboard(1) << b)) {
        between[a][b] = Bitboard(1) << b;
    }
}

// Attack set of square s along one line under the Board's occupancy.
Bitboard lineAttacksOn(const Board& b, int line, Square s) {
    switch (line) {
        case 0: return fileAttacksOn(b, s);
        case 1: return rankAttacksOn(b, s);
        case 2: return diagA1H8AttacksOn(b, s);
        default: return diagH1A8AttacksOn(b, s);
    }
}

}  // namespace

void initAttackTables() {
    static constexpr int kKnight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static constexpr int kRookStep[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    static constexpr int kBishopStep[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr int kWhitePawn[2][2] = {{-1, 1}, {1, 1}};
    static constexpr int kBlackPawn[2][2] = {{-1, -1}, {1, -1}};
    for (Square s = 0; s < 64; ++s) {
        bitOf[s] = Bitboard(1) << s;
        rookSteps[s] = stepSet(s, kRookStep, 4);
        bishopSteps[s] = stepSet(s, kBishopStep, 4);
        knightSteps[s] = stepSet(s, kKnight, 8);
        kingSteps[s] = rookSteps[s] | bishopSteps[s];
        pawnAttacks[kWhite][s] = stepSet(s, kWhitePawn, 2);
        pawnAttacks[kBlack][s] = stepSet(s, kBlackPawn, 2);
        for (int o = 0; o < 256; ++o) {
            fileAttacks[s][o] = slide(s, 0, o);
            rankAttacks[s][o] = slide(s, 1, o);
            diagA1H8Attacks[s][o] = slide(s, 2, o);
            diagH1A8Attacks[s][o] = slide(s, 3, o);
        }
    }
    for (Square a = 0; a < 64; ++a)
        for (Square b = 0; b < 64; ++b) fillPairTables(a, b);
    // The evaluation's king zones are built from kingSteps by the evaluation
    // itself (buildKingZones), which start-up calls right after this.
}

Bitboard pieceAttacks(const Board& b, PieceType t, Square s) {
    switch (t) {
        case kRook: return rookAttacksOn(b, s);
        case kKnight: return knightSteps[s];
        case kBishop: return bishopAttacksOn(b, s);
        case kQueen: return rookAttacksOn(b, s) | bishopAttacksOn(b, s);
        case kKing: return kingSteps[s];
        default: return 0;
    }
}

Bitboard stepAttacks(PieceType t, Square s) {
    switch (t) {
        case kRook: return rookSteps[s];
        case kKnight: return knightSteps[s];
        case kBishop: return bishopSteps[s];
        case kQueen: return kingSteps[s];
        default: return 0;
    }
}

Bitboard attackersOf(const Board& b, Square s) {
    const Bitboard pawns = b.byType[kPawn];
    const Bitboard rooksQueens = b.byType[kRook] | b.byType[kQueen];
    const Bitboard bishopsQueens = b.byType[kBishop] | b.byType[kQueen];
    return (pawns & b.byColour[kWhite] & pawnAttacks[kBlack][s]) |
           (pawns & b.byColour[kBlack] & pawnAttacks[kWhite][s]) | (b.byType[kKnight] & knightSteps[s]) |
           (bishopsQueens & bishopAttacksOn(b, s)) | (rooksQueens & rookAttacksOn(b, s));
}

Bitboard raysThrough(const Board& b, Colour c, Square s) {
    const Bitboard straight = (b.byType[kRook] | b.byType[kQueen]) & b.byColour[c];
    const Bitboard diagonal = (b.byType[kBishop] | b.byType[kQueen]) & b.byColour[c];
    Bitboard result = 0;
    for (int line = 0; line < 4; ++line) {
        Bitboard sliders = lineAttacksOn(b, line, s) & (line < 2 ? straight : diagonal);
        while (sliders) {
            Square a = popLowest(sliders);
            result |= lineAttacksOn(b, line, a) & beyond[a][s];
        }
    }
    return result;
}
