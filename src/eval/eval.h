// Static evaluation for drop chess: material and piece-square sums that the
// Board keeps by difference, board control over files c to g, and king danger
// around each king scaled by what the attacker holds in hand. Also the two
// start-up tables (piece-square values, king zones), the text breakdown for the
// thinking output and four cheap tests of the last move that steer extensions,
// reductions and stand-pat in the search.
//
// All of it reads the Board and the settings only; nothing here changes the
// Board, keeps state of its own or allocates.
#pragma once

#include <cstddef>

#include "board/board.h"
#include "board/psq.h"

// pieceSquareTable[colour][piece type][square] (declared in board/psq.h): base
// value x defactor, filled once at start-up by buildPieceSquareTables. The
// board's piece operations keep Board::pieceSquare by difference from these
// entries, so the storage belongs to the board layer; the values are ours.

// King zones, [king square][colour]: the king's step squares together with the
// step squares of the square in front of it (one rank up for White, down for
// Black), or the step squares alone where that square is off the board.
extern Bitboard kingZone[64][2];

// Start-up: build the zones right after initAttackTables (they are made from
// kingSteps), and the piece-square tables before the first board reset.
void buildKingZones();
void buildPieceSquareTables();
inline void initPieceSquareTables() { buildPieceSquareTables(); }

// Score of the position for the side to move, in centipawns.
int eval(const Board& b);

// The terms of eval; boardControl is from White's point of view.
int boardControl(const Board& b);
int kingDanger(const Board& b, Colour king);      // >= 0
int handFactor(const Board& b, Colour holder);    // 2..12
int missingInHand(const Board& b, Colour c);      // >= 0, bughouse only

// "#" when the side to move is mated, else the terms of eval from the engine's
// point of view: "(M: %+i D: %+i C: %+i KW: %+i KB: %+i )". At most `size`
// characters are written, the terminating NUL included: a buffer of
// kEvalBreakdownSize always holds the whole text, a smaller one gets it
// truncated, never overrun. The mate test generates moves on the Board, which
// is left as it was.
constexpr std::size_t kEvalBreakdownSize = 80;
void evalBreakdown(Board& b, char* text, std::size_t size);

// Tests of the move just made (moves[ply - 1]); the mover is the side not to
// move. `from` is kDropFrom for a drop.
bool moveThreatens(const Board& b, Square to);
bool moveAnswersThreat(const Board& b, Square from, Square to);
bool recaptureExtends(const Board& b);
bool standPatAllowed(const Board& b);
