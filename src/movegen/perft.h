// Leaf count of the legal-move tree, the rules' own cross-check.
#pragma once

#include <cstdint>

#include "board/board.h"

// Number of legal move sequences of `depth` plies from the position (1 for
// depth < 1). The Board is left as it was.
std::uint64_t perft(Board& b, int depth);

// The same count, asking `stop` every 65536 leaves or so (a few milliseconds)
// whether to give up. True with the count in `leaves`; false once `stop` has answered true
// (`leaves` is then no count at all). The Board is left as it was either way.
bool perft(Board& b, int depth, bool (*stop)(), std::uint64_t& leaves);
