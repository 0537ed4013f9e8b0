// Debug consistency checks for tests: recompute from scratch what the Board
// keeps move by move and compare.
#pragma once

#include "board/board.h"

constexpr int kVerifyTextSize = 160;

// True when every incrementally kept part of b agrees with a recomputation:
// squares against the colour and type Bitboards, the three rotated occupancy
// boards, the king squares, all 128 attack counts, pieceSquare (against the
// piece-square tables as they are now, relative to the initial position, so
// the tables must not change between the reset and the check), the holdings
// (in range, unused entries 0), `promoted` (only pieces that can arise by
// promotion), castling bytes, side to move, en-passant square and ply range.
// `material` is checked only under the bughouse rules, where it equals the
// board-and-hand balance; under crazyhouse rules it depends on the path (a
// capture puts a piece into a hand without counting it) and is checked by
// exact restoration instead (sameBoard). The key is likewise path-dependent
// (the initial key is a sum) and is checked by restoration.
// On a mismatch, writes the first one found into why (kVerifyTextSize bytes,
// may be null) and returns false.
bool verifyBoard(const Board& b, char* why);

// White minus Black of pieceValue over the pieces on the board and in hand.
int materialFromScratch(const Board& b);
// White minus Black of pieceSquareTable over the pieces on the board, less the
// same sum for the initial position (resetBoard starts pieceSquare at 0).
int pieceSquareFromScratch(const Board& b);

// True when a and b hold the same position state: squares, every Bitboard,
// king squares, attack counts, holdings, castling, en passant, promoted, side
// to move, ply, key, material and pieceSquare. The first difference goes into
// why (kVerifyTextSize bytes, may be null).
bool sameBoard(const Board& a, const Board& b, char* why);
