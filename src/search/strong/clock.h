// The strong profile's clock: how long a crazyhouse or bughouse move on the
// clock aims to take and the cap no move passes, and whether the root search
// starts another iteration. Fixed times per move ("st"), depth limits and
// analysis keep the limits every clock keeps (allocateFixedLimits).
#pragma once

#include "board/types.h"
#include "search/context.h"
#include "search/profile.h"

// A move aims at 1/kTargetShare of the clock plus most of the increment and
// never takes more than 1/kCapShare of the clock.
constexpr int kTargetShare = 30;
constexpr int kCapShare = 8;
struct MoveBudget {
    double target = 0.0;
    double cap = 0.0;
};
MoveBudget strongMoveBudget(int clockMs, int incrementMs);

// A bughouse move on the clocks of both boards: the engine's clock (the
// time left this turn), its opponent's, and its partner's two as the
// partner's "time"/"otim" tells gave them (-1 while none came).
struct BughouseClocks {
    int ownMs = 0;
    int opponentMs = 0;
    int partnerMs = -1;
    int partnerOpponentMs = -1;
};
// Never spent on thinking: the floor kept for sitting against an opponent
// that sits, and for the waits with no legal move.
constexpr int kBughouseKeepMs = 4000;
// The aim is the clock above that floor over this many moves: few in the
// opening, where a clock lead is won cheaply, more later.
constexpr int kBughouseOpeningPlies = 16;
constexpr int kBughouseOpeningMoves = 150;
constexpr int kBughouseMoves = 80;
// Behind on the clock the aim shrinks by own / opponent (the lead is the
// weapon); with the partner behind on its board by this factor more, since
// the team's pieces must then flow sooner. The cap is a few aims, and never
// more than a tenth of what can be spent.
constexpr double kPartnerBehindShare = 0.8;
constexpr double kBughouseCapAims = 3.0;
MoveBudget bughouseMoveBudget(const BughouseClocks& clocks, int ply);

// The clock guard's reserve for a turn of the strong profile in bughouse:
// every wait of the turn together sits at most kTurnSitMs plus half the
// lead on the clock (behind, kTurnSitMs shrunk by own / opponent), and never
// more than the clock guard's base reserve (sitReserveMs) would let it. A sit costs the
// clock that is the weapon; the pieces it waits for mostly come within a
// few seconds or not at all.
constexpr int kTurnSitMs = 5000;
int bughouseSitReserveMs(int ownMs, int opponentMs);

// allocateFixedLimits, else for a crazyhouse or bughouse search on the clocks the
// budget: ctx.times.allotted becomes the cap, ctx.times.target the aim (0
// otherwise).
void allocateStrongTime(SearchContext& ctx);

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
