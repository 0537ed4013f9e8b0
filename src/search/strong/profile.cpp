// The strong profile: the default engine's search, evaluation and clock.
#include "search/strong/profile.h"

#include "eval/shared/terms.h"
#include "eval/strong/eval.h"
#include "search/bench.h"
#include "search/context.h"
#include "search/strong/search.h"
#include "search/strong/clock.h"
#include "search/timecontrol.h"

namespace strong {
namespace {

// Depth is in quarter plies, so a value below 4 drops straight into quiescence. The reply must
// already be on the board, since its move is read from the last made one.
int replySearch(SearchContext& ctx, int alpha, int beta, int depth) {
    // The node at ply 1 reads this record for its counter move, its null-move test and its
    // repetition scan; a stale move would mislead all three.
    ctx.strong.plies[0].move = ctx.board.moves[ctx.board.ply - 1];
    return strongSearch(ctx, alpha, beta, depth, 1, false);
}

// Starting at quiescence ply 0 lets quiet checks be tried here and again two plies on.
int quiescence(SearchContext& ctx, int alpha, int beta, int ply) { return strongQuiesce(ctx, alpha, beta, ply, 0); }

// The hand-written evaluation, even where the search itself scores with a net.
int evaluate(const Board& b) { return evalStrong(b); }

// The strong clock lengthens nothing by itself: its pace does.
void keepAllotted(SearchContext&, int) {}

// No node counts twice: strongSearch hands shallow depths to quiescence before it raises its own
// counter.
long long reportedNodes(const SearchContext& ctx) { return ctx.counters.searches + ctx.counters.quiesces; }

// Designated initialisers must keep the order in which SearchProfile declares its fields.
constexpr SearchProfile kProfile{
    .id = Profile::Strong,
    .firstRootMove = strongFirstRootMove,
    .laterRootMove = strongRootMove,
    .replySearch = replySearch,
    .quiescence = quiescence,
    .evaluate = evaluate,
    .breakdown = shared::evalBreakdown,
    .allocateTime = allocateStrongTime,
    .iterationDue = strongIterationDue,
    .iterationStarts = keepAllotted,
    .firstMoveScored = keepAllotted,
    .mateEndsSearch = strongMateSettled,
    .sitReserveMs = bughouseSitReserveMs,
    .budgetTakesOverhead = true,
    .reportedNodes = reportedNodes,
    .usesHelpers = true,
    .mayUseNet = true,
    .benchDepth = kStrongBenchDepth,
    .benchNote = ", strong profile",
};

}  // namespace

const SearchProfile& profile() { return kProfile; }

}  // namespace strong
