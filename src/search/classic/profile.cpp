// The classic profile: the original engine's search, evaluation and clock.
#include "search/classic/profile.h"

#include "eval/classic/eval.h"
#include "eval/shared/terms.h"
#include "search/classic/clock.h"
#include "search/classic/search.h"
#include "search/bench.h"
#include "search/context.h"
#include "search/timecontrol.h"

namespace classic {
namespace {

int replySearch(SearchContext& ctx, int alpha, int beta, int depth) {
    return alphaBeta(ctx, alpha, beta, depth, 1, 1);
}

// The pace is ignored: another iteration starts whenever the time test on gameBoard has not run
// out.
bool iterationDue(const SearchContext& ctx, const IterationPace&) { return !timeIsUp(ctx, gameBoard); }

bool mateEndsSearch(const SearchContext&, int rootScore) {
    // Both comparisons are strict, so a score exactly on the bound, for either side, lets the
    // search go on.
    return rootScore > kMateScoreBound || rootScore < -kMateScoreBound;
}

// Quiescence nodes are left out here, while the bench total adds them, so the two counts differ
// for the same search.
long long reportedNodes(const SearchContext& ctx) { return ctx.counters.searches; }

// The two lengthening hooks change ctx.times.allotted in place, so repeated doublings add up: 1000
// ms becomes 2000, then 4000. allocateTime has to set it afresh for the next search.
constexpr SearchProfile kProfile{
    .id = Profile::Classic,
    .firstRootMove = searchFirstRootMove,
    .laterRootMove = searchRootMove,
    .replySearch = replySearch,
    .quiescence = quiesce,
    .evaluate = eval,
    .breakdown = shared::evalBreakdown,
    .allocateTime = allocateTime,
    .iterationDue = iterationDue,
    .iterationStarts = lengthenLostSearch,
    .firstMoveScored = lengthenAfterFirstMove,
    .mateEndsSearch = mateEndsSearch,
    .sitReserveMs = sitReserveMs,
    .budgetTakesOverhead = false,
    .reportedNodes = reportedNodes,
    .usesHelpers = false,
    .mayUseNet = false,
    .benchDepth = kBenchDepth,
    .benchNote = "",
};

}  // namespace

const SearchProfile& profile() { return kProfile; }

}  // namespace classic
