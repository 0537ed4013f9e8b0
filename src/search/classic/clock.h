// The classic profile's clock, the original engine's: a crazyhouse move
// takes 1/80 of the engine's clock and of the game's starting time (1/50
// below 20 s, then 100 ms and 20 ms; half when behind on the clock); a
// bughouse move 350-650 ms in the opening and 700-1300 ms later, at the
// partner's pace and never more than a tenth of this turn's time left. The
// fixed limits ("sd", "st", analysis) are the clock base's
// (allocateFixedLimits, search/timecontrol.h).
#pragma once

#include "search/context.h"

namespace classic {

// Sets ctx.times.allotted for the search that starts (the root search and a
// ponderhit call it through the profile).
void allocateTime(SearchContext& ctx);
// Doubles the allotted time of a crazyhouse search that looks lost past its
// fifth iteration, and of one whose first move scores more than 80 below the
// second's last score past the third iteration while the clock holds four
// times the allotted time.
void lengthenLostSearch(SearchContext& ctx, int rootScore);
void lengthenAfterFirstMove(SearchContext& ctx, int score);

}  // namespace classic
