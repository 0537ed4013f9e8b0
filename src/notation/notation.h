// Moves as text. Output is coordinate notation (e2e4, e7e8Q, P@e4); input is
// coordinate or drop notation, the castling spellings, or short algebraic
// notation (Nf3, exd5, e8=Q, Rad1, N1d2), which is resolved against the legal
// moves of the position. Text that is not a move reads as kNoMove.
#pragma once

#include "board/board.h"

// Room a move text needs, NUL included ("e7e8Q").
constexpr int kMoveTextSize = 6;

// Writes "move <text>\n" through output, or the illegal-move line for a word
// that has no text.
void giveMove(Move m);
// Fills text (at least kMoveTextSize bytes); empty for a word that names a
// square outside the board.
void moveToText(Move m, char* text);
// Output letter of a piece (P R N B Q K); any other code is reported and
// gives a space.
char pieceToChar(PieceType t);
// 'W' or 'B'; any other code is reported and gives a space.
char colorToChar(Colour c);
// Piece of an input letter (B K N P Q R, either case); 0 for anything else.
PieceType charToPiece(char ch);
// Castling spellings, coordinate moves and drops; no legality test.
Move parseCoordinateMove(const Board& b, const char* text);
// parseCoordinateMove, then short algebraic notation matched against the
// legal moves of b (ambiguous or unmatched text gives kNoMove).
Move textToMove(Board& b, const char* text);
