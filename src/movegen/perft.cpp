#include "movegen/perft.h"

#include "movegen/legality.h"

namespace {

// Leaves counted between two questions: a few milliseconds of counting, and
// the question costs nothing beside them. Counted in leaves, not positions:
// a position deep in a crazyhouse game, hands full, can have 40000 leaves two
// plies below it.
constexpr std::uint64_t kLeavesBetweenQuestions = 1 << 16;

struct Walk {
    bool (*stop)();
    std::uint64_t sinceQuestion;
    bool stopped;
};

std::uint64_t count(Board& b, int depth, Walk& walk) {
    Move moves[kMaxMoves];
    const int n = generateLegalMoves(b, moves);
    if (depth == 1) return std::uint64_t(n);
    std::uint64_t leaves = 0;
    for (int i = 0; i < n && !walk.stopped; ++i) {
        b.makeMove(moves[i]);
        leaves += count(b, depth - 1, walk);
        b.unmakeMove();
    }
    // Asked where the leaves are summed: two plies above them.
    if (depth == 2 && walk.stop && (walk.sinceQuestion += leaves) >= kLeavesBetweenQuestions) {
        walk.sinceQuestion = 0;
        walk.stopped = walk.stop();
    }
    return leaves;
}

}  // namespace

std::uint64_t perft(Board& b, int depth) {
    if (depth < 1) return 1;
    Walk walk{nullptr, 0, false};
    return count(b, depth, walk);
}

bool perft(Board& b, int depth, bool (*stop)(), std::uint64_t& leaves) {
    if (depth < 1) {
        leaves = 1;
        return true;
    }
    Walk walk{stop, 0, false};
    leaves = count(b, depth, walk);
    return !walk.stopped;
}
