// The strong profile's time budget and iteration pace.
#include "search/strong/clock.h"

#include "board/board.h"
#include "board/score.h"
#include "core/clock.h"
#include "core/settings.h"
#include "search/teamplay.h"
#include "search/timecontrol.h"

namespace {

// Floor in ms for both target and cap, so an empty or overdrawn clock still yields a positive
// budget.
constexpr double kLeastMoveMs = 5.0;
// The next iteration takes about as long as all before it together.
constexpr double kIterationStartShare = 0.6;
constexpr int kScoreDropMargin = 25;
constexpr int kStableIterations = 3;

}  // namespace

// With 60000 ms and a 1000 ms increment the cap is 7500 and the target 2000 + 750 = 2750. With
// 1000 ms and a 2000 ms increment the target of 1533 is cut to the cap of 125.
MoveBudget strongMoveBudget(int clockMs, int incrementMs) {
    const double clock = clockMs > 0 ? clockMs : 0;
    const double increment = incrementMs > 0 ? incrementMs : 0;
    MoveBudget b;
    b.cap = clock / kCapShare;
    b.target = clock / kTargetShare + increment * 3 / 4;
    if (b.cap < kLeastMoveMs) b.cap = kLeastMoveMs;
    if (b.target < kLeastMoveMs) b.target = kLeastMoveMs;
    if (b.target > b.cap) b.target = b.cap;
    return b;
}

// At ply 20 with 64000 ms against 128000, 60000 can be spent: 60000 / 80 = 750, halved to 375 for
// being behind, and the cap is 3 * 375 = 1125.
MoveBudget bughouseMoveBudget(const BughouseClocks& c, int ply) {
    const double own = c.ownMs > 0 ? c.ownMs : 0;
    const double spendable = own > kBughouseKeepMs ? own - kBughouseKeepMs : 0;
    double target = spendable / (ply < kBughouseOpeningPlies ? kBughouseOpeningMoves : kBughouseMoves);
    if (c.opponentMs > own) target *= own / c.opponentMs;
    if (c.partnerMs >= 0 && c.partnerOpponentMs > c.partnerMs) target *= kPartnerBehindShare;
    MoveBudget b;
    b.cap = spendable / 10;
    if (b.cap > kBughouseCapAims * target) b.cap = kBughouseCapAims * target;
    if (b.cap < kLeastMoveMs) b.cap = kLeastMoveMs;
    b.target = target < kLeastMoveMs ? kLeastMoveMs : target > b.cap ? b.cap : target;
    return b;
}

int bughouseSitReserveMs(int ownMs, int opponentMs) {
    const long long own = ownMs > 0 ? ownMs : 0;
    const long long opponent = opponentMs > 0 ? opponentMs : 0;
    // 64-bit, since kTurnSitMs * own passes the int range at clocks above some 429 seconds. With
    // 60000 against 40000 the allowance is 15000 and the reserve 45000; with 20000 against 40000
    // they are 2500 and 17500.
    const long long allowance =
        own >= opponent ? (own - opponent) / 2 + kTurnSitMs : opponent > 0 ? kTurnSitMs * own / opponent : 0;
    const long long reserve = own - allowance;
    const int base = sitReserveMs(ownMs, opponentMs);
    return reserve > base ? int(reserve) : base;
}

void allocateStrongTime(SearchContext& ctx) {
    // Cleared first, so that a return on fixed limits leaves strongIterationDue on its rule
    // without a target.
    ctx.times.target = 0.0;
    if (allocateFixedLimits(ctx)) return;
    // What a client's lag takes of every move comes off the clock first.
    if (!gameBoard.isCrazyhouse()) {
        const Colour me = gameBoard.engineColour;
        const BughouseClocks clocks{ownClockLeftMs(ctx) - mode().moveOverheadMs, gameBoard.clockMs[opposite(me)],
                                    partner().told.clockMs, partner().told.opponentClockMs};
        const MoveBudget b = bughouseMoveBudget(clocks, gameBoard.gamePly());
        // One factor scales both values, which keeps the target within the cap.
        const double pace = partnerPaceShare();
        ctx.times.allotted = b.cap * pace;
        ctx.times.target = b.target * pace;
        return;
    }
    const int clock = ctx.board.clockMs[ctx.board.engineColour] - mode().moveOverheadMs;
    const MoveBudget b = strongMoveBudget(clock, ctx.timeControl.incrementMs);
    ctx.times.allotted = b.cap;
    ctx.times.target = b.target;
}

// The factors multiply: a changed best move with a score drop gives 1.6 * 1.4 = 2.24.
double IterationPace::scale() const {
    double f = 1.0;
    if (bestChanged) f *= 1.6;
    if (scoreDrop > kScoreDropMargin) f *= 1.4;
    if (stableIterations >= kStableIterations) f *= 0.7;
    return f;
}

bool strongIterationDue(const SearchContext& ctx, const IterationPace& pace) {
    if (timeIsUp(ctx, gameBoard)) return false;
    if (ctx.times.target <= 0.0) return true;
    // For a target of 2750 at scale 1 the last start is just before 1650 ms; a changed best move
    // alone moves that to 2640.
    const double elapsed = double(nowMs()) - gameBoard.clockStamp;
    return elapsed < kIterationStartShare * ctx.times.target * pace.scale();
}

bool strongMateSettled(const SearchContext& ctx, int rootScore) {
    if (!isMateScore(rootScore)) return false;
    if (!ctx.board.isCrazyhouse()) return true;
    // The sign is dropped, so being mated needs the same depth as mating: for 3 moves,
    // iterationDepth must reach 8, as 8 - 1 = 2 * 3 + 1.
    const int moves = mateInMoves(rootScore) < 0 ? -mateInMoves(rootScore) : mateInMoves(rootScore);
    return ctx.root.iterationDepth - 1 >= 2 * moves + 1;
}
