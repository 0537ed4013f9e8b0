// The game-level move and takeback on gameBoard, as the command interpreter
// and the main loop use them.
#pragma once

#include "board/board.h"

// Plies kept free above the last game move, so that a search can still be
// made from the last position the game can reach (the search itself stops at
// the Board's capacity; it reaches at most 48 plies deep plus its
// quiescence). A game move made from a ply above kLastGamePly is refused, so a
// game holds at most kLastGamePly moves after a reset.
constexpr int kSearchHeadroom = 64;
constexpr int kLastGamePly = kMaxPly - 2 - kSearchHeadroom;

// Plays a legal move on gameBoard: announces it with giveMove when announce
// is 1 and stamps the clock. Returns 0, or -1 (nothing changed) when the move
// is illegal or the game has no room left. Whether the move ends the game is
// the caller's to say: the game mode belongs to the front end.
int playMove(Move m, int announce);
// Takes back the last game move; -1 when no move has been made since the reset.
int takeBack();

// False once the game has reached its capacity: gameBoard can take no more
// game moves, whoever is to move.
bool gameHasRoom();
