// The classic clock's two ways of lengthening a search, asked by the root as
// an iteration starts and when its first move has a score.
#include "search/classic/clock.h"
#include "search/search_fixture.h"

namespace searchtest {
namespace {

using ClassicClock = SearchTest;

constexpr const char* kMiddlegame = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[] w KQkq - 2 3";

// A crazyhouse search that looks lost (-10000 or below) gets twice the time
// from its sixth iteration on; never in bughouse.
TEST_F(ClassicClock, ALostCrazyhouseSearchPastItsFifthIterationGetsTwiceTheTime) {
    const struct {
        bool crazyhouse;
        int rootScore, iteration;
        double allotted;
    } cases[] = {
        {true, -10000, 6, 2000}, {true, -10001, 9, 2000}, {true, -9999, 6, 1000},
        {true, -10000, 5, 1000}, {false, -10000, 6, 1000}, {true, 500, 8, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.crazyhouse << " " << c.rootScore << " iteration " << c.iteration);
        setPosition(kMiddlegame, "", c.crazyhouse);
        ctx().times.allotted = 1000;
        ctx().root.iterationDepth = c.iteration;
        classic::lengthenLostSearch(ctx(), c.rootScore);
        EXPECT_DOUBLE_EQ(ctx().times.allotted, c.allotted);
    }
}

// The first move falling more than 80 below the second's last score doubles
// the time past the third iteration, while the clock holds more than four
// times the allotted time; never in bughouse.
TEST_F(ClassicClock, AFirstMoveThatFallsBehindDoublesTheTimeWhileTheClockAllows) {
    const struct {
        bool crazyhouse;
        int score, second, iteration, clockMs;
        double allotted;
    } cases[] = {
        {true, 0, 81, 4, 600000, 2000},  {true, 0, 80, 4, 600000, 1000},   {true, 0, 81, 3, 600000, 1000},
        {true, 0, 81, 4, 4000, 1000},    {true, 0, 81, 4, 4001, 2000},     {false, 0, 81, 4, 600000, 1000},
        {true, -300, 0, 10, 600000, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.crazyhouse << " " << c.score << " vs " << c.second << " iteration "
                                        << c.iteration << " clock " << c.clockMs);
        setPosition(kMiddlegame, "", c.crazyhouse);
        gameBoard.clockMs[gameBoard.sideToMove] = c.clockMs;
        ctx().times.allotted = 1000;
        ctx().root.iterationDepth = c.iteration;
        ctx().root.scores[1] = c.second;
        classic::lengthenAfterFirstMove(ctx(), c.score);
        EXPECT_DOUBLE_EQ(ctx().times.allotted, c.allotted);
    }
}

}  // namespace
}  // namespace searchtest
