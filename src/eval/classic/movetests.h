// Four cheap tests of the last move that steer the classic search's
// extensions, reductions and stand-pat (and its root's reductions).
#pragma once

#include "board/board.h"

namespace classic {

// Tests of the move just made (moves[ply - 1]); the mover is the side not to
// move. `from` is kDropFrom for a drop.
bool moveThreatens(const Board& b, Square to);
bool moveAnswersThreat(const Board& b, Square from, Square to);
bool recaptureExtends(const Board& b);
bool standPatAllowed(const Board& b);

}  // namespace classic
