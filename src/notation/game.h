// The game-level move and takeback on gameBoard, as the command interpreter
// and the main loop use them.
#pragma once

#include "board/board.h"

// Plies kept free above the last game move, so that a search can still be
// made from any position the game stands at (the search itself stops at the
// Board's capacity; it reaches at most 48 plies deep plus its quiescence).
// A game move never leaves gameBoard above kLastGamePly.
constexpr int kSearchHeadroom = 64;
constexpr int kLastGamePly = kMaxPly - 2 - kSearchHeadroom;

// A game goes on past what the Board holds (bughouse has no repetition rule,
// and a GUI need not adjudicate a long game): a move that would leave the
// board above kLastGamePly drops the oldest plies of the record and keeps the
// last kKeptPlies. The window reaches well past the search's repetition look
// back, and takebacks go back to its start. An even drop keeps ply's parity.
constexpr int kKeptPlies = 256;
static_assert((kLastGamePly - kKeptPlies) % 2 == 0, "the drop must keep the parity of ply");
static_assert(kKeptPlies < kLastGamePly);

// Plays a legal move on gameBoard: announces it with giveMove when announce
// is 1 and stamps the clock. Returns 0, or -1 (nothing changed) when the move
// is illegal. Whether the move ends the game is the caller's to say: the game
// mode belongs to the front end.
int playMove(Move m, int announce);
// Takes back the last game move; -1 when the record holds no move to take
// back (none since the reset, or none left before its kept window).
int takeBack();
