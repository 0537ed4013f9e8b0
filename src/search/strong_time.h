// The strong profile's clock: how long a crazyhouse move on the clock aims
// to take and the cap no move passes, and whether the root search starts
// another iteration. Bughouse, fixed times per move ("st"), depth limits and
// analysis keep the classic allocation (allocateTime).
#pragma once

#include "board/types.h"
#include "search/context.h"

// A move aims at 1/kTargetShare of the clock plus most of the increment and
// never takes more than 1/kCapShare of the clock.
constexpr int kTargetShare = 30;
constexpr int kCapShare = 8;
struct MoveBudget {
    double target = 0.0;
    double cap = 0.0;
};
MoveBudget strongMoveBudget(int clockMs, int incrementMs);

// allocateTime, then for a crazyhouse search on the clocks the budget:
// ctx.times.allotted becomes the cap, ctx.times.target the aim (0 otherwise).
void allocateStrongTime(SearchContext& ctx);

// The root's record of the iterations so far: a best move that changed in
// the last iteration or a score that fell lets the search go on for longer,
// one that stood for several iterations ends it sooner.
struct IterationPace {
    Move best = kNoMove;
    int score = 0;
    int iterations = 0;
    int stableIterations = 0;
    bool bestChanged = false;
    int scoreDrop = 0;

    void record(Move m, int s);
    // The factor on the target for the next iteration's start.
    double scale() const;
};

// Whether another iteration starts: without a target while the allotted time
// lasts (the classic rule); with one while the time used since the clock
// stamp is below a share of the scaled target, a share small enough that
// the iteration it starts mostly ends before the target.
bool strongIterationDue(const SearchContext& ctx, const IterationPace& pace);

// A mate score at the root ends the search once the iteration is deep enough
// to have seen every shorter mate (2N + 1 plies for a mate in N), so that the
// strong profile plays the shortest mate it can find and defends the longest;
// a bughouse mate score ends it at once, as in the classic search.
bool strongMateSettled(const SearchContext& ctx, int rootScore);
