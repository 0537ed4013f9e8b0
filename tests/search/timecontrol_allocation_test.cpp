// Time allocation and the time-up test, on a frozen clock.
#include <algorithm>

#include "board/hashkeys.h"
#include "search/timecontrol_fixture.h"

namespace timetest {
namespace {

// Sets clocks, rules and settings by hand, calls the time code and compares what it leaves in the
// shared search context. allocateTime writes times.allotted, timeIsUp measures that allotment
// against the time since a board's stamp, and pollInput turns the answer into stopSearch. Two
// boards take part: the tests put the rules and the ply on gameBoard, but the clocks and the
// engine's colour on ctx().board. The clock moves only through advanceClock once it is frozen, so
// limits can be checked to the millisecond.
struct CrazyhouseCase {
    int own, opp, starting;
    double expected;
};

// own / 80 + starting / 80, then the low-clock steps in order, then halved
// when the opponent has more time.
const CrazyhouseCase kCrazyhouseCases[] = {
    {60000, 60000, 60000, 1500},
    {60000, 90000, 60000, 750},     // opponent ahead: halved
    {60000, 30000, 60000, 1500},    // opponent behind: not halved
    {15000, 15000, 60000, 300},     // own / 50 below 20 s
    {15000, 15001, 60000, 150},
    {3000, 3000, 60000, 100},
    {3000, 60000, 60000, 50},
    {500, 500, 60000, 20},
    {500, 501, 60000, 10},
    {20000, 20000, 60000, 400},     // the 20 s step includes 20000
    {20001, 20001, 60000, 1000},    // 250 + 750
    {4000, 4000, 60000, 100},
    {4001, 4001, 60000, 80},        // 4001 / 50
    {800, 800, 60000, 20},
    {801, 801, 60000, 100},
    {60079, 60079, 60079, 1500},    // each quotient truncated on its own
    {14999, 20000, 60000, 149.5},   // 299, halved without rounding
    {120000, 120000, 0, 1500},      // no starting clock known
    {0, 0, 60000, 20},
};

// Each row runs with the engine as White and as Black, so an allocation tied to one colour's clock
// fails on the rows where the two clocks lead to different results.
TEST_F(TimeControlTest, CrazyhouseAllocationFollowsTheClocks) {
    for (Colour engine : {kWhite, kBlack}) {
        for (const auto& c : kCrazyhouseCases) {
            useCrazyhouseRules(gameBoard);
            ctx().board.engineColour = engine;
            ctx().board.clockMs[engine] = c.own;
            ctx().board.clockMs[opposite(engine)] = c.opp;
            ctx().timeControl.startingClock = c.starting;
            // No row expects -1, so an allocation that wrote nothing cannot pass on the previous
            // row's result.
            ctx().times.allotted = -1;
            classic::allocateTime(ctx());
            // For 60079 on all clocks, 60079 / 80 is 750 twice, giving 1500; adding before
            // dividing would give 120158 / 80 = 1501.
            EXPECT_DOUBLE_EQ(ctx().times.allotted, c.expected)
                << "engine " << engine << " own " << c.own << " opp " << c.opp << " start " << c.starting;
        }
    }
}

TEST_F(TimeControlTest, AllocationReadsTheSearchBoardClocks) {
    useCrazyhouseRules(gameBoard);
    ctx().timeControl.startingClock = 60000;
    gameBoard.engineColour = kWhite;
    // The two boards disagree on purpose: 3000 ms would give at most 100, while the 60000 on
    // ctx().board gives 750 + 750.
    gameBoard.clockMs[kWhite] = 3000;
    ctx().board.engineColour = kWhite;
    ctx().board.clockMs[kWhite] = 60000;
    ctx().board.clockMs[kBlack] = 60000;
    classic::allocateTime(ctx());
    EXPECT_DOUBLE_EQ(ctx().times.allotted, 1500);
}

TEST_F(TimeControlTest, DepthLimitOrAnalysisMeansNoLimit) {
    struct Case {
        int sd, analyze, crazy;
    } cases[] = {{5, 0, 1}, {1, 0, 0}, {0, 1, 1}, {0, 1, 0}, {3, 1, 1}};
    for (const auto& c : cases) {
        editParams().sd = c.sd;
        editMode().analyzeMode = c.analyze;
        useRules(gameBoard, c.crazy ? Rules::Crazyhouse : Rules::Bughouse);
        ctx().board.engineColour = kWhite;
        // With 500 ms left the crazyhouse steps would allot 20 at most, so the expected value
        // shows that a depth limit or analysis overrides even a low clock.
        ctx().board.clockMs[kWhite] = 500;
        ctx().times.allotted = 0;
        classic::allocateTime(ctx());
        EXPECT_DOUBLE_EQ(ctx().times.allotted, kNoTimeLimit) << c.sd << " " << c.analyze << " " << c.crazy;
    }
}

TEST_F(TimeControlTest, BughouseTimeIsDrawnFromTheEngineGenerator) {
    useBughouseRules(gameBoard);
    struct Case {
        int ply, base, spread;
    } cases[] = {{1, 350, 300}, {3, 350, 300}, {4, 350, 300}, {5, 700, 600}, {40, 700, 600}};
    for (const auto& c : cases) {
        gameBoard.ply = c.ply;
        for (std::uint32_t seed : {1u, 77u, 123456u}) {
            seedRandom(seed);
            int r = drawRandom();
            // Seeding again rewinds the generator, so allocateTime must draw the same number as r.
            // This holds only while the allocation uses the first draw after the seed.
            seedRandom(seed);
            classic::allocateTime(ctx());
            EXPECT_DOUBLE_EQ(ctx().times.allotted, c.base + r % c.spread) << "ply " << c.ply << " seed " << seed;
        }
        // Over many decisions the whole range is used and never left.
        double low = 1e9, high = -1;
        seedRandom(99);
        for (int i = 0; i < 3000; ++i) {
            classic::allocateTime(ctx());
            low = std::min(low, ctx().times.allotted);
            high = std::max(high, ctx().times.allotted);
        }
        EXPECT_GE(low, c.base);
        EXPECT_LE(high, c.base + c.spread - 1);
        // The extremes must fall in the outer tenths of the range: for base 350 and spread 300,
        // below 380 and above 620, within the limits 350 and 649.
        EXPECT_LT(low, c.base + c.spread / 10);
        EXPECT_GT(high, c.base + c.spread - c.spread / 10);
    }
}

TEST_F(TimeControlTest, TimeIsUpCountsFromTheGameBoardStamp) {
    freezeClock(50000);
    gameBoard.stampClock();
    ctx().times.allotted = 1500;
    advanceClock(1000);
    // A search starting now does not restart the count: the stamp is the
    // last move of the game.
    ctx().board.stampClock();
    EXPECT_FALSE(timeIsUp(ctx(), gameBoard));
    advanceClock(499);
    EXPECT_FALSE(timeIsUp(ctx(), gameBoard));
    advanceClock(1);
    // The limit is inclusive: 1000 + 499 + 1 reaches exactly 1500. ctx().board was stamped 1000 ms
    // later, so its count stands at 500.
    EXPECT_TRUE(timeIsUp(ctx(), gameBoard));
    EXPECT_FALSE(timeIsUp(ctx(), ctx().board));

    ctx().times.allotted = kNoTimeLimit;
    advanceClock(10000000);
    EXPECT_FALSE(timeIsUp(ctx(), gameBoard));
}

TEST_F(TimeControlTest, InputPollsStopASearchWhoseTimeIsUp) {
    freezeClock(10000);
    gameBoard.stampClock();
    ctx().times.allotted = 200;
    ctx().signals.stopSearch = false;
    advanceClock(199);
    pollInput();
    EXPECT_EQ(ctx().signals.stopSearch, 0);
    // The hook asks about gameBoard, whatever ctx().board's stamp says.
    ctx().board.stampClock();
    // This brings gameBoard to exactly 200 ms, while ctx().board has counted only 1 ms and would
    // not stop the search.
    advanceClock(1);
    EXPECT_TRUE(timeIsUp(ctx(), gameBoard));
    pollInput();
    EXPECT_EQ(ctx().signals.stopSearch, 1);
}

TEST_F(TimeControlTest, NewGameClearsTheGameTotals) {
    // Nonzero totals make the zeros below the work of the reset and not of a fresh fixture.
    ctx().timeControl.game.totalSearches = 12;
    ctx().timeControl.game.totalQuiesces = 34;
    ctx().timeControl.game.watchTimeCount = 4;
    ctx().timeControl.startingClock = 5000;
    resetForNewGame(ctx());
    EXPECT_EQ(ctx().timeControl.game.totalSearches, 0);
    EXPECT_EQ(ctx().timeControl.game.totalQuiesces, 0);
    EXPECT_EQ(ctx().timeControl.game.watchTimeCount, 0);
    // The clock itself stays until the new game gives its own.
    EXPECT_EQ(ctx().timeControl.startingClock, 5000);
    EXPECT_FALSE(ctx().timeControl.game.startingClockTaken);
}

}  // namespace
}  // namespace timetest
