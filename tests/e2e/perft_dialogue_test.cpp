// The counting commands in the real binary: a count too deep to finish gives
// way to the next command, and "quit" or the end of the input ends the
// process within moments.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/engine_process.h"
#include "support/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class PerftE2E : public ::testing::Test {
protected:
    // Starts a count of depth 100 and lets it run a while.
    void startEndlessCount(const char* command) {
        engine.sendLine(command);
        std::this_thread::sleep_for(milliseconds(300));
        ASSERT_TRUE(engine.running());
        sent = Clock::now();
    }
    long long msSinceSent() const {
        return std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count();
    }

    qmtest::ScratchDirectory dir{"qm-perft-e2e"};
    qmtest::EngineProcess engine{dir.path, {}, {{"HOME", dir.path}, {"DB_DIRECTORY", std::nullopt}}};
    std::size_t at = 0;
    Clock::time_point sent;
};

TEST_F(PerftE2E, TheNextCommandStopsADeepCountAndQuitEndsTheProcess) {
    ASSERT_TRUE(dir.ready());
    startEndlessCount("perft 100");
    engine.sendLine("perft 2");
    EXPECT_EQ(engine.waitLine("perft ", at, milliseconds(2000)), "perft interrupted");
    EXPECT_EQ(engine.waitLine("perft ", at, milliseconds(5000)), "perft 2 400");

    startEndlessCount("divide 100");
    engine.sendLine("quit");
    EXPECT_EQ(engine.waitExit(milliseconds(2000)), 0);
    EXPECT_LT(msSinceSent(), 2000);
    EXPECT_EQ(engine.waitLine("perft ", at, milliseconds(100)), "perft interrupted");
}

TEST_F(PerftE2E, TheEndOfTheInputEndsADeepCount) {
    ASSERT_TRUE(dir.ready());
    startEndlessCount("perft 100");
    engine.closeInput();
    EXPECT_EQ(engine.waitExit(milliseconds(2000)), 0);
    EXPECT_LT(msSinceSent(), 2000);
}

}  // namespace
