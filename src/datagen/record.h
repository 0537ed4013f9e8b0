// The training record: one crazyhouse or bughouse position of a self-play game with the
// search's score and the game's result, 48 bytes, little endian, packed so
// that a file of them is an array a trainer maps as it is
// (tools/nnue/train.py reads the same layout).
//
//  offset size  field
//   0     8     occupied   uint64, bit sq set for an occupied square; squares
//                          a1 = 0, b1 = 1, ..., h8 = 63 (rank * 8 + file; the
//                          engine's own numbering is file * 8 + rank)
//   8     16    pieces     uint8[16], one nibble per occupied square in
//                          ascending square order, the first in the low
//                          nibble of byte 0: colour * 8 + type, type 0..5 =
//                          P N B R Q K, colour 0 White, 1 Black (at most 32
//                          men, which a crazyhouse position never exceeds;
//                          a bughouse board may hold more and is not kept)
//  24     4     promoted   uint32, bit i set when the i-th occupied square
//                          (same order) holds a promoted piece
//  28     10    hands      uint8[2][5], White's then Black's P N B R Q in hand
//  38     1     flags      bit 0 side to move (1 Black); bits 1..4 castling
//                          rights White king side, White queen side, Black
//                          king side, Black queen side; bit 5 a bughouse
//                          board (0 in crazyhouse, so older files read the
//                          same); bits 6, 7 are 0
//  39     1     result     int8, the game's result for the side to move:
//                          1 won, 0 drawn, -1 lost
//  40     2     score      int16, the search's score for the side to move in
//                          centipawns (a pawn is 100), held to +-kRecordScoreLimit
//  42     2     ply        uint16, half-moves played from the start position
//  44     4     game       uint32, the game's index (validation splits by game)
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"

constexpr int kRecordBytes = 48;
constexpr int kRecordScoreLimit = 4000;
constexpr int kRecordMen = 32;
constexpr std::uint8_t kRecordBughouseFlag = 1 << 5;

struct PositionRecord {
    std::uint8_t bytes[kRecordBytes];
};
static_assert(sizeof(PositionRecord) == kRecordBytes);

// What a record says, unpacked. Squares and piece types in the record's
// numbering (see above); -1 marks an empty square.
struct RecordPosition {
    int piece[64];  // colour * 8 + type, or -1
    bool promoted[64];
    int hands[2][5];
    int sideToMove;   // 0 White, 1 Black
    bool bughouse;     // a bughouse board's position
    bool castling[4];  // White K, White Q, Black K, Black Q
    int result;        // for the side to move
    int score;
    int ply;
    std::uint32_t game;
};

// Whether b's men fit a record: every crazyhouse position, a bughouse one
// only with at most kRecordMen men on the board.
bool fitsRecord(const Board& b);

// Packs b (fitsRecord) with its score and result, both for the side to move;
// the score is held to +-kRecordScoreLimit. The rules of b set the bughouse
// flag.
PositionRecord encodeRecord(const Board& b, int score, int result, int ply, std::uint32_t game);
RecordPosition decodeRecord(const PositionRecord& r);

// The record's position as FEN text with '~' after promoted pieces, the hands
// in brackets and no en-passant square, for tests and for reading files by eye.
std::string recordFen(const RecordPosition& p);
