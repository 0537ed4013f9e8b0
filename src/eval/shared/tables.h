// The evaluation's start-up tables, which both profiles read: piece-square
// values and king zones.
#pragma once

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
