/*
 * Selects the engine record for a profile or a board's game, and compares successive root
 * iterations for the clock.
 */
#include "search/profile.h"

#include "search/classic/profile.h"
#include "search/strong/profile.h"

const SearchProfile& searchProfile(Profile p) { return p == Profile::Classic ? classic::profile() : strong::profile(); }

const SearchProfile& gameProfile(const Board& b) { return searchProfile(profileForGame(mode(), b.isCrazyhouse())); }

void IterationPace::record(Move m, int s) {
    // The first iteration has no predecessor to compare with; later, 80 followed by 50 gives a
    // scoreDrop of 30, a rise a negative one.
    if (iterations > 0) {
        bestChanged = m != best;
        stableIterations = bestChanged ? 0 : stableIterations + 1;
        scoreDrop = score - s;
    }
    best = m;
    score = s;
    ++iterations;
}
