/*
 * Stops a running search when the hands in gameBoard stop matching the copy taken as it began, so
 * that it can start again on the new ones. watchArrivals takes the copy in ctx.arrivals;
 * followArrivals compares against it and raises newHands together with stopSearch. That flag is
 * used up once, by keepArrivalBudget or takeArrivalRestart, and counts for nothing if ply or move
 * decision has changed meanwhile.
 */
#include "search/arrivals.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "search/timecontrol.h"

namespace {

bool handsChanged(const ArrivalWatch& w) { return std::memcmp(w.hands, gameBoard.holdings, sizeof(Holdings)) != 0; }

// The watch belongs to the turn on the board now: the same ply of the same
// move decision.
bool sameTurn(const SearchContext& ctx) {
    return ctx.arrivals.ply == gameBoard.gamePly() && ctx.arrivals.decision == moveDecisionsMade(ctx);
}

// A root search of the engine's own move is under way in a game (not an
// analysis, nor a search stopped by force mode).
bool moveSearchRunning(const SearchContext& ctx) {
    return !ctx.analysis.over && mode().gameInProgress && !mode().forceMode && !mode().analyzeMode &&
           gameBoard.sideToMove == gameBoard.engineColour;
}

}  // namespace

void watchArrivals(SearchContext& ctx) {
    ArrivalWatch& w = ctx.arrivals;
    if (!sameTurn(ctx)) {
        w.ply = gameBoard.gamePly();
        w.decision = moveDecisionsMade(ctx);
        w.restarts = 0;
    }
    // Copied on a restart within the turn too, so the next comparison is against the hands now
    // searched, while the restart count stands.
    std::memcpy(w.hands, gameBoard.holdings, sizeof(Holdings));
}

void followArrivals(SearchContext& ctx) {
    ArrivalWatch& w = ctx.arrivals;
    const bool pondering = ctx.signals.pondering;
    if (!sameTurn(ctx) || !handsChanged(w) || w.restarts >= kMostArrivalRestarts) return;
    if (ctx.signals.stopSearch || !(pondering || moveSearchRunning(ctx))) return;
    ++w.restarts;
    ctx.signals.newHands = true;
    ctx.signals.stopSearch = true;
    // A stopped pondering is reported through newHands and takeArrivalRestart instead.
    ctx.signals.searchAgain = !pondering;
    char note[96];
    if (pondering)
        std::snprintf(note, sizeof note, "new hands at ply %d in the pondering: restart %d", gameBoard.gamePly(), w.restarts);
    else
        std::snprintf(note, sizeof note, "new hands at ply %d, %d ms into the move: restart %d", gameBoard.gamePly(),
                      nowMs() - int(gameBoard.clockStamp), w.restarts);
    logNote(note);
}

void keepArrivalBudget(SearchContext& ctx) {
    ArrivalWatch& w = ctx.arrivals;
    const bool restarted = ctx.signals.newHands && sameTurn(ctx);
    // Cleared on both paths, so a stale flag cannot lend an old budget to a later search.
    ctx.signals.newHands = false;
    if (!restarted) {
        w.allotted = ctx.times.allotted;
        w.target = ctx.times.target;
        return;
    }
    const double used = double(nowMs()) - gameBoard.clockStamp;
    // With 1000 ms allotted and 900 used, the floor is 900 + 250 = 1150 and wins; with 300 used it
    // is 550 and the 1000 stays. w.allotted is not changed, so a second restart reckons from the
    // original budget.
    const double floor = used + kArrivalFloorShare * w.allotted;
    ctx.times.allotted = w.allotted > floor ? w.allotted : floor;
    if (w.target > 0.0) {
        const double aim = used + w.target;
        ctx.times.target = aim < ctx.times.allotted ? aim : ctx.times.allotted;
    }
}

bool takeArrivalRestart(SearchContext& ctx) {
    const bool restart = ctx.signals.newHands && sameTurn(ctx);
    ctx.signals.newHands = false;
    return restart;
}
