#include "movegen/perft.h"

#include "movegen/legality.h"

std::uint64_t perft(Board& b, int depth) {
    if (depth < 1) return 1;
    Move moves[kMaxMoves];
    const int n = generateLegalMoves(b, moves);
    if (depth == 1) return std::uint64_t(n);
    std::uint64_t leaves = 0;
    for (int i = 0; i < n; ++i) {
        b.makeMove(moves[i]);
        leaves += perft(b, depth - 1);
        b.unmakeMove();
    }
    return leaves;
}
