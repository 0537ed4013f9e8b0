// Storage of the piece-square tables. The evaluation fills them at start-up
// (initPieceSquareTables) and owns their values; they live in the board layer
// because the piece operations keep Board::pieceSquare by difference from them.
#pragma once

extern int pieceSquareTable[2][7][64];  // [colour][piece type][square]
