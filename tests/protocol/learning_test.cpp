#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine_fixture.h"
#include "core/launch.h"
#include "support/scratch_dir.h"
#include "tables/learn.h"

namespace qmtest {
namespace {

// Learning reads and writes the learn file in the current directory, so these
// tests run in a directory of their own.
class LearningTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scratch.emplace("qm-protocol-learn");
        ASSERT_TRUE(scratch->ready());
    }
    void TearDown() override {
        scratch.reset();
        EngineTest::TearDown();
    }

    static long fileSize(const char* name) {
        struct stat st;
        return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : -1;
    }

    static int learnedValue(Colour sideToMove, std::uint64_t key) {
        return learnTables[sideToMove][key & kLearnMask].value;
    }

    std::optional<ScratchDirectory> scratch;
};

TEST_F(LearningTest, LearnCreatesTheFileAndSwitchesLearningOn) {
    const std::string out = run("learn");
    EXPECT_EQ(mode().learning, 1);
    EXPECT_NE(out.find("Created empty learn file.\n\n"), std::string::npos) << out;
    ASSERT_GE(out.size(), std::strlen("Learning is on.\n"));
    EXPECT_EQ(out.substr(out.size() - std::strlen("Learning is on.\n")), "Learning is on.\n");
    EXPECT_EQ(fileSize(kLearnFileName), 4194304);
}

TEST_F(LearningTest, QuitSavesOnlyWhenLearning) {
    run("quit");
    EXPECT_EQ(fileSize(kLearnFileName), -1);
    run("learn");
    std::remove(kLearnFileName);
    run("exit");
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(fileSize(kLearnFileName), 4194304);
}

struct ResultCase {
    const char* name;
    bool engineWhite;
    const char* rating;  // a "rating" line, or nullptr
    const char* result;
    int expected;        // the learned value (after one aging pass) of the stored position
    int ratingAfter;
};

// After e2e4 e7e5 the one position that arose right after an engine move is
// the start position when the engine plays Black and the position after e2e4
// when it plays White; its value is the result's adjustment, aged once
// (v - v / 100).
TEST_F(LearningTest, ResultPassesTheAdjustmentForTheEnginesColour) {
    const ResultCase cases[] = {
        {"Black wins as Black", false, nullptr, "0-1", 119, 0},
        {"White wins against Black", false, nullptr, "1-0", -119, 0},
        {"White wins as White", true, nullptr, "1-0", 119, 0},
        {"Black wins against White", true, nullptr, "0-1", -119, 0},
        {"win against a weaker side, clamped", false, "rating 3000 1000", "0-1", 20, 500},
        {"loss against a stronger side, clamped", false, "rating 1000 3000", "1-0", -20, -500},
        {"win against a stronger side", false, "rating 1500 2000", "0-1", 218, -500},
        {"win within the clamp", false, "rating 1600 1500", "0-1", 99, 100},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngine();
        std::remove(kLearnFileName);
        run("hash 16");  // empty learn tables
        run("learn");
        if (c.rating) run(c.rating);
        run("variant crazyhouse");
        run("force");
        if (c.engineWhite) gameBoard.engineColour = kWhite;
        const std::uint64_t startKey = gameBoard.hashKey;
        run("e2e4");
        const std::uint64_t afterE4 = gameBoard.hashKey;
        run("e7e5");
        EXPECT_EQ(run(std::string("result ") + c.result), "");
        EXPECT_EQ(gameBoard.ply, 1);  // walked back to the start
        EXPECT_EQ(mode().gameInProgress, 0);
        EXPECT_EQ(mode().ratingDiff, c.ratingAfter);
        if (c.engineWhite)
            EXPECT_EQ(learnedValue(kBlack, afterE4), c.expected);
        else
            EXPECT_EQ(learnedValue(kWhite, startKey), c.expected);
    }
}

// Only decisive crazyhouse results are learned, and only with learning on.
TEST_F(LearningTest, WhatIsNotLearned) {
    struct Case {
        const char* variant;
        bool learn;
        const char* result;
        int ratingAfter;  // clamped whenever a crazyhouse result meets learning
    } cases[] = {
        {"crazyhouse", false, "1-0", 2000},
        {"crazyhouse", true, "1/2-1/2", 500},
        {"crazyhouse", true, "*", 500},
        {"bughouse", true, "0-1", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.result);
        resetEngine();
        run("hash 16");
        if (c.learn) run("learn");
        run("rating 3000 1000");
        run(std::string("variant ") + c.variant);
        run("force");
        run("e2e4");
        run("e7e5");
        run(std::string("result ") + c.result);
        EXPECT_EQ(gameBoard.ply, 3);
        EXPECT_EQ(mode().ratingDiff, c.ratingAfter);
        EXPECT_EQ(mode().gameInProgress, 0);
    }
}

}  // namespace
}  // namespace qmtest
