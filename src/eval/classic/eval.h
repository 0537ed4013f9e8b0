// The classic profile's evaluation, the original engine's, kept exact as the
// reference the classic bench signature guards: material and piece-square
// sums that the Board keeps by difference, board control over files c to g,
// and king danger around each king scaled by what the attacker holds in
// hand (the terms are shared: eval/shared/terms.h). New evaluation work goes
// into the strong profile (eval/strong).
//
// It reads the Board and the settings only; nothing here changes the Board,
// keeps state of its own or allocates.
#pragma once

#include "board/board.h"

namespace classic {

// Score of the position for the side to move, in centipawns.
int eval(const Board& b);

}  // namespace classic
