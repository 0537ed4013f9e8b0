/*
 * Turns front-end commands into flags on ctx.signals, with the partner's told move and the sitting
 * state kept beside them; nothing here waits for the search to end.
 */
#include "search/signals.h"

#include "core/settings.h"

void interruptSearch(SearchContext& ctx) {
    if (partner().engineSitting && ctx.signals.pondering) return;
    ctx.signals.stopSearch = true;
}

void restartThinking(SearchContext& ctx) {
    ctx.signals.stopSearch = true;
    ctx.signals.searchAgain = true;
}

void requestMoveNow(SearchContext& ctx) { ctx.signals.moveNow = true; }

void takePartnerMove(SearchContext& ctx, Move m) {
    editPartner().move = m;
    clearSitting();
    ctx.signals.moveNow = true;
    ctx.signals.stopSearch = true;
}

void resetSearchFlags(SearchContext& ctx) {
    clearSitting();
    ctx.signals.stopSearch = true;
    ctx.signals.moveNow = true;
    // A restart asked for earlier must not outlive the position it was meant for.
    ctx.signals.searchAgain = false;
    ctx.signals.newHands = false;
    ctx.arrivals = ArrivalWatch{};
}
