// The engine binary searching on four threads (-threads 4, the strong
// profile): "stop" answers with the bestmove and "quit" ends the process
// promptly in the middle of the search. The bounds (100 ms for the bestmove,
// 500 ms for the exit, which also waits for the operating system to reap the
// process) are generous so that a loaded two-core machine does not fail them;
// an optimised build takes a few milliseconds for either. The sanitizers'
// instrumentation slows the search down, and with it the main thread's next
// poll: their builds allow 5 (address) and 20 (thread) times as long.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/engine_process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 20;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 5;
#else
constexpr int kSlowdown = 1;
#endif

class ThreadsE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qm-threads-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::unique_ptr<qmtest::EngineProcess> startSearching() {
        auto engine = std::make_unique<qmtest::EngineProcess>(
            dir, std::vector<std::string>{"-threads", "4", "-profile", "strong"},
            std::map<std::string, std::optional<std::string>>{{"HOME", dir.string()}});
        engine->send("uci\nisready\n");
        EXPECT_TRUE(engine->waitForOutput("readyok"));
        engine->send("position startpos moves e2e4 e7e5\ngo infinite\n");
        EXPECT_TRUE(engine->waitForOutput("info depth "));
        std::this_thread::sleep_for(milliseconds(200));  // well into the search
        return engine;
    }
    fs::path dir;
};

TEST_F(ThreadsE2E, StopAnswersAtOnce) {
    auto engine = startSearching();
    const auto sent = Clock::now();
    engine->send("stop\n");
    ASSERT_TRUE(engine->waitForOutput("bestmove ")) << engine->output();
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count(), 100 * kSlowdown);
    engine->send("quit\n");
    EXPECT_EQ(engine->waitExit(milliseconds(3000)), 0);
}

TEST_F(ThreadsE2E, QuitEndsTheProcessDuringTheSearch) {
    auto engine = startSearching();
    const auto sent = Clock::now();
    engine->send("quit\n");
    EXPECT_EQ(engine->waitExit(milliseconds(3000)), 0);
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count(), 500 * kSlowdown);
}

}  // namespace
