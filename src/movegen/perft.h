// Leaf count of the legal-move tree, the rules' own cross-check.
#pragma once

#include <cstdint>

#include "board/board.h"

// Number of legal move sequences of `depth` plies from the position (1 for
// depth < 1). The Board is left as it was.
std::uint64_t perft(Board& b, int depth);
