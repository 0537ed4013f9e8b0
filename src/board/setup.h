// Setting a Board to a given position, for tests and tools. The engine itself
// only ever starts from resetBoard and moves.
#pragma once

#include "board/board.h"

// The initial position with its key, attack counts and clock stamp, exactly as
// resetBoard leaves the Board, but without resetBoard's effects outside the
// Board (reset hook, flags, table age). The make/unmake pair is left as it was.
void placeInitialPosition(Board& b);

// Sets b to the position of a FEN-like text:
//   "<placement>[<hand>] <side> <castling> <en passant>"
// placement: ranks 8 to 1 separated by '/', letters PRNBQK (White) and
// prnbqk (Black), digits for empty squares, '~' after a piece marks it as
// promoted; hand (optional, in brackets): letters of the pieces in hand, "-"
// or nothing for none; side "w" or "b" (default w); castling "KQkq" letters or
// "-" (default -); en passant a square name or "-" (default -).
// The Board is built by piece operations from the initial position, so the
// key, attack counts and balances are consistent with moves made afterwards;
// ply is 1 and no moves are recorded. Returns false (Board then unspecified)
// for a malformed text or a side without exactly one king.
bool setupPosition(Board& b, const char* text);
