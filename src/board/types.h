// The encodings every unit shares: squares, piece types, colours, bitboards,
// move words and holdings.
#pragma once

#include <cstdint>

using Square = int;     // file * 8 + rank: a1 = 0, a2 = 1, ..., h8 = 63
using PieceType = int;  // kEmpty .. kKing
using Colour = int;     // kWhite, kBlack
using Bitboard = std::uint64_t;
using Move = std::uint32_t;

enum : PieceType { kEmpty = 0, kPawn = 1, kRook = 2, kKnight = 3, kBishop = 4, kQueen = 5, kKing = 6 };
enum : Colour { kWhite = 0, kBlack = 1 };

constexpr Square kDropFrom = 64;    // from-field of a drop ('@')
constexpr Square kNoEpSquare = 65;  // no en-passant square ('A')

// The back ranks, where castling happens.
enum : Square {
    kA1 = 0, kB1 = 8,  kC1 = 16, kD1 = 24, kE1 = 32, kF1 = 40, kG1 = 48, kH1 = 56,
    kA8 = 7, kB8 = 15, kC8 = 23, kD8 = 31, kE8 = 39, kF8 = 47, kG8 = 55, kH8 = 63,
};

// Castling wings: the second index of the castling rights.
enum : int { kQueenSide = 0, kKingSide = 1 };

// One castling, by colour and wing: where king and rook stand before and
// after, and the squares between them, which must be empty. The king passes
// over the rook's new square, so that square and the king's new one must not
// be attacked either.
struct CastlingSquares {
    Square kingFrom, kingTo, rookFrom, rookTo;
    Bitboard between;
};
constexpr Bitboard squareBit(Square s) { return Bitboard(1) << s; }
constexpr CastlingSquares kCastlingSquares[2][2] = {
    {{kE1, kC1, kA1, kD1, squareBit(kB1) | squareBit(kC1) | squareBit(kD1)},
     {kE1, kG1, kH1, kF1, squareBit(kF1) | squareBit(kG1)}},
    {{kE8, kC8, kA8, kD8, squareBit(kB8) | squareBit(kC8) | squareBit(kD8)},
     {kE8, kG8, kH8, kF8, squareBit(kF8) | squareBit(kG8)}},
};

// Move word: bits 0..7 from, 8..15 to, 16..18 moving or dropped piece,
// 19..21 promotion piece; bit 23 set means "no move".
constexpr Move invalidMoveBit = 0x800000;
constexpr Move kNoMove = invalidMoveBit;
constexpr Move kPromotionMask = 0x380000;

constexpr bool isRealMove(Move m) { return (m & 0xFF800000u) == 0; }
constexpr Square moveFrom(Move m) { return m & 0xFF; }
constexpr Square moveTo(Move m) { return (m >> 8) & 0xFF; }
constexpr PieceType movePieceType(Move m) { return (m >> 16) & 7; }
constexpr PieceType movePromotion(Move m) { return (m >> 19) & 7; }
constexpr bool isDrop(Move m) { return moveFrom(m) == kDropFrom; }
constexpr Move makeMoveWord(Square from, Square to, PieceType piece, PieceType promo = 0) {
    return Move(from) | Move(to) << 8 | Move(piece) << 16 | Move(promo) << 19;
}
constexpr Move makeDropWord(PieceType piece, Square to) { return makeMoveWord(kDropFrom, to, piece); }

constexpr int rankOf(Square s) { return s & 7; }
constexpr int fileOf(Square s) { return (s >> 3) & 7; }
constexpr Square makeSquare(int file, int rank) { return file * 8 + rank; }
constexpr Square transposeSquare(Square s) { return (s & 7) * 8 + (s >> 3); }
constexpr Colour opposite(Colour c) { return 1 - c; }

using Holdings = int[2][7];  // [colour][piece type]; only pawn..queen are used

// Capacity of the per-ply arrays of a Board; a move made at ply p writes slot
// p + 1, so at most kMaxPly - 2 moves fit after a reset (a longer game drops
// the oldest: Board::dropOldestPlies).
constexpr int kMaxPly = 1200;
