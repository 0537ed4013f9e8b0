// The bughouse clock guard: the reserve a turn's waits leave on the engine's
// clock, the clock as it runs during the turn, and a wait that the guard
// ends, all on a frozen clock (a wait on the input queue then passes its
// time at once).
#include "search/timecontrol_fixture.h"

namespace timetest {
namespace {

// White can mate at once only with a knight it does not hold: N@f7.
const char* kSmotheredByDrop = "6rk/6pp/8/8/8/8/PPP5/K7 w - -";

TEST_F(TimeControlTest, SitReserveFollowsBothClocks) {
    const struct {
        int own, opp, reserve;
    } cases[] = {
        {60000, 60000, 45000},  // even: a quarter of the time may go
        {50000, 30000, 22500},  // ahead: the lead and a quarter of the opponent's time
        {60000, 1000, 3000},    // far ahead: all but the minimum
        {30000, 50000, 25500},  // behind: 30 s x 1/4 x 30/50 = 4.5 s
        {10000, 40000, 9375},   // far behind: 0.625 s
        {5000, 5000, 3750},
        {4000, 2000, 3000},     // the minimum
        {2000, 60000, 3000},    // below the minimum: no sitting at all
        {0, 0, 3000},
        {-500, 1000, 3000},     // a clock already run out
        {1000000000, 1000000000, 750000000},  // no overflow
    };
    for (const auto& c : cases) EXPECT_EQ(sitReserveMs(c.own, c.opp), c.reserve) << c.own << " " << c.opp;
}

// The engine's clock runs from the start of its turn; a "time" during the
// turn gives the clock from then on; the next turn starts from its own stamp.
TEST_F(TimeControlTest, OwnClockRunsFromTheStartOfTheTurn) {
    useBughouseRules(gameBoard);
    gameBoard.engineColour = kWhite;
    gameBoard.clockMs[kWhite] = 30000;
    freezeClock(100000);
    gameBoard.stampClock();
    EXPECT_EQ(ownClockLeftMs(ctx()), 30000);
    advanceClock(1500);
    gameBoard.stampClock();  // a search's fresh allotment: the clock runs on
    EXPECT_EQ(ownClockLeftMs(ctx()), 28500);
    gameBoard.clockMs[kWhite] = 20000;
    EXPECT_EQ(ownClockLeftMs(ctx()), 20000);
    advanceClock(250);
    EXPECT_EQ(ownClockLeftMs(ctx()), 19750);
    // A new turn: the game moved on.
    playMove(textToMove(gameBoard, "e2e4"), 0);
    playMove(textToMove(gameBoard, "e7e5"), 0);
    advanceClock(100);
    EXPECT_EQ(ownClockLeftMs(ctx()), 19900);
}

// A wait for a piece that nothing ends: the guard moves once the clock is
// down to the reserve of the turn's clocks, with one tell and a move that can
// be played (searched without the assumed pieces).
TEST_F(TimeControlTest, ClockGuardEndsAWaitAtTheReserve) {
    const struct {
        int own, opp, waited, left;
    } cases[] = {
        {30000, 20000, 15010, 14},  // reserve 15 s: the first check below it
        {20000, 30000, 3340, 16},   // behind: reserve 16667 ms
        {60000, 60000, 15010, 44},
        {2000, 60000, 0, -1},       // below the minimum: no sitting at all
    };
    for (const auto& c : cases) {
        setPosition(kSmotheredByDrop, false);
        out.clear();
        gameBoard.clockMs[kWhite] = c.own;
        gameBoard.clockMs[kBlack] = c.opp;
        freezeClock(100000);
        gameBoard.stampClock();
        Move m = decide();
        EXPECT_EQ(nowMs() - 100000, c.waited) << c.own << " " << c.opp;
        EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
        EXPECT_FALSE(isDrop(m));
        const int sat = c.left >= 0 ? 1 : 0;
        const std::string tell = "tellics ptell I can't sit any longer (" + std::to_string(c.left) + " s left), moving\n";
        EXPECT_EQ(countOf(out, tell), sat) << out;
        EXPECT_EQ(countOf(out, "can't sit"), sat);
        // Told at once, and again every kRequestRepeatMs while the wait lasts.
        EXPECT_EQ(countOf(out, "tellics ptell sitting ("), sat ? 1 + c.waited / kRequestRepeatMs : 0) << out;
        EXPECT_EQ(ctx().board.hashKey, gameBoard.hashKey);
        resetTimeControl(ctx());
    }
}

// Nothing can come while the partner sits or is dead: the engine does not
// wait for the piece at all.
TEST_F(TimeControlTest, NoWaitForAPieceThatCannotCome) {
    for (int dead : {0, 1}) {
        setPosition(kSmotheredByDrop, false);
        out.clear();
        freezeClock(100000);
        gameBoard.stampClock();
        if (!dead) partnerSitting();
        editPartner().told.dead = dead;
        Move m = decide();
        EXPECT_EQ(nowMs(), 100000) << dead;
        EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
        EXPECT_EQ(countOf(out, "sitting ("), 0) << out;
        EXPECT_EQ(countOf(out, "can't sit"), 0);
        EXPECT_EQ(ctx().board.hashKey, gameBoard.hashKey);
    }
}

// The allotment of a bughouse search keeps to a tenth of the time left.
TEST_F(TimeControlTest, BughouseSearchFitsTheTimeLeft) {
    useBughouseRules(gameBoard);
    gameBoard.ply = 40;
    gameBoard.engineColour = kWhite;
    freezeClock(100000);
    gameBoard.stampClock();
    const struct {
        int clock;
        double most;
    } cases[] = {{60000, 1299}, {5000, 500}, {1000, 100}, {100, 20}, {-50, 20}};
    for (const auto& c : cases) {
        gameBoard.clockMs[kWhite] = c.clock;
        classic::allocateTime(ctx());
        EXPECT_LE(ctx().times.allotted, c.most) << c.clock;
        EXPECT_GE(ctx().times.allotted, c.most < 700 ? c.most : 700) << c.clock;
    }
}

}  // namespace
}  // namespace timetest
