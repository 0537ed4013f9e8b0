// The classic profile's clock (search/classic/clock.h).
#include "search/classic/clock.h"

#include "board/board.h"
#include "board/hashkeys.h"
#include "core/settings.h"
#include "search/teamplay.h"
#include "search/timecontrol.h"

namespace classic {
namespace {

// A bughouse search takes at most this share (1/N) of the time left, and at
// least kLeastSearchMs.
constexpr double kLowClockShare = 10.0;
constexpr double kLeastSearchMs = 20.0;

}  // namespace

void allocateTime(SearchContext& ctx) {
    if (allocateFixedLimits(ctx)) return;
    if (!gameBoard.isCrazyhouse()) {
        // Bughouse moves come quickly; a little noise keeps the engine from
        // moving in a rhythm the opponents can read.
        int r = drawRandom();
        ctx.times.allotted = (gameBoard.gamePly() < 5 ? 350 + r % 300 : 700 + r % 600) * partnerPaceShare();
        // Never more than a share of what is left on the engine's clock this
        // turn (its waits included), so a move after a long sit still arrives.
        const double cap = ownClockLeftMs(ctx) / kLowClockShare;
        if (ctx.times.allotted > cap) ctx.times.allotted = cap > kLeastSearchMs ? cap : kLeastSearchMs;
        return;
    }
    Colour me = ctx.board.engineColour;
    int own = ctx.board.clockMs[me];
    int opp = ctx.board.clockMs[opposite(me)];
    double t = own / 80 + ctx.timeControl.startingClock / 80;
    if (own <= 20000) t = own / 50;
    if (own <= 4000) t = 100;
    if (own <= 800) t = 20;
    if (own < opp) t /= 2;
    ctx.times.allotted = t;
}

void lengthenLostSearch(SearchContext& ctx, int rootScore) {
    if (ctx.board.isCrazyhouse() && rootScore <= -10000 && ctx.root.iterationDepth > 5) ctx.times.allotted *= 2;
}

void lengthenAfterFirstMove(SearchContext& ctx, int score) {
    if (ctx.board.isCrazyhouse() && score + 80 < ctx.root.scores[1] && ctx.root.iterationDepth > 3 &&
        gameBoard.clockMs[gameBoard.sideToMove] > 4 * ctx.times.allotted)
        ctx.times.allotted *= 2;
}

}  // namespace classic
