// The root's time extensions, on a frozen clock with a host that ends the
// search after a set iteration, so that each run searches the same nodes.
#include "search/host.h"
#include "search/report.h"
#include "search/timecontrol_fixture.h"

namespace timetest {
namespace {

// Stops the search once the iteration after `lastIteration` begins.
struct IterationHost final : SearchHost {
    int lastIteration = 0;
    bool timeIsUp(const SearchContext& c) override { return c.root.iterationDepth > lastIteration; }
    void report(const SearchInfo&) override {}
};

// From a random game: White's first root move falls more than 80 below the
// score of the second at iteration 7.
const char* kFailsLow = "5bnr/2pkpp1p/3p2p1/8/7p/8/PP1PBPqP/RNB1K1NR[PNBRpppq] w KQ - 2 12";

// A root fail-low past the third iteration doubles the time of the move
// search while the clock has four times as much left.
TEST_F(TimeControlTest, RootFailLowDoublesTheMoveTime) {
    IterationHost host;
    setPollInterval(1);  // the host is asked at every node
    const struct {
        int lastIteration;
        double allotted;
    } cases[] = {{2, 750}, {3, 750}, {4, 750}, {5, 750}, {8, 1500}};
    for (const auto& c : cases) {
        setPosition(kFailsLow, true);
        gameBoard.clockMs[kWhite] = 30000;
        gameBoard.clockMs[kBlack] = 30000;
        ctx().timeControl.startingClock = 30000;  // 375 + 375 ms
        freezeClock(100000);
        gameBoard.stampClock();
        ttClear();
        ctx().host = &host;
        host.lastIteration = c.lastIteration;
        Move m = kNoMove;
        chooseMove(ctx(), m);
        ctx().host = nullptr;
        EXPECT_DOUBLE_EQ(ctx().times.allotted, c.allotted) << "to iteration " << c.lastIteration;
    }
    setPollInterval(kPollInterval);
}

}  // namespace
}  // namespace timetest
