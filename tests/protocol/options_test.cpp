// The engine's options table as every front end reads it: UCI lists and
// sets each option, protocol 2 offers and sets them, the console command of
// each names and sets it; a value out of range or no number is refused
// everywhere and the value left as it was.
#include <gtest/gtest.h>

#include <string>

#include "protocol/options.h"
#include "search/strong/clock.h"
#include "uci_lines.h"

namespace {

using namespace ucitest;
using qmtest::ctx;

class Options : public UciTest {
protected:
    void TearDown() override {
        editMode().multiPv = 1;
        editMode().moveOverheadMs = 10;
        UciTest::TearDown();
    }

public:
    // A line to the front end, in the dialect it speaks at the time.
    std::string send(const std::string& text) { return line(text); }
};

struct OptionCase {
    const char* line;
    const char* reply;
    int multiPv, overheadMs;  // the values afterwards
};

// In order: each row starts from the values the row before left.
template <std::size_t N>
void expectValues(Options& t, const OptionCase (&cases)[N]) {
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(t.send(c.line), c.reply);
        EXPECT_EQ(mode().multiPv, c.multiPv);
        EXPECT_EQ(mode().moveOverheadMs, c.overheadMs);
    }
}

TEST_F(Options, TheConsoleCommandsNameAndSetThem) {
    const OptionCase cases[] = {
        {"multipv", "MultiPV: 1\n", 1, 10},
        {"multipv 4", "MultiPV: 4\n", 4, 10},
        {"multipv 0", "Error (multipv must be 1 to 64): 0\nMultiPV: 4\n", 4, 10},
        {"multipv 65", "Error (multipv must be 1 to 64): 65\nMultiPV: 4\n", 4, 10},
        {"multipv 64", "MultiPV: 64\n", 64, 10},
        {"overhead", "Move Overhead: 10\n", 64, 10},
        {"overhead 250", "Move Overhead: 250\n", 64, 250},
        {"overhead -1", "Error (overhead must be 0 to 5000): -1\nMove Overhead: 250\n", 64, 250},
        {"overhead 5001", "Error (overhead must be 0 to 5000): 5001\nMove Overhead: 250\n", 64, 250},
        {"overhead 12ms", "Error (overhead must be 0 to 5000): 12ms\nMove Overhead: 250\n", 64, 250},
        {"overhead 0", "Move Overhead: 0\n", 64, 0},
    };
    expectValues(*this, cases);
}

TEST_F(Options, UciListsAndSetsThem) {
    const std::string ids = send("uci");
    EXPECT_NE(ids.find("option name MultiPV type spin default 1 min 1 max 64\n"), std::string::npos) << ids;
    EXPECT_NE(ids.find("option name Move Overhead type spin default 10 min 0 max 5000\n"), std::string::npos) << ids;
    const OptionCase cases[] = {
        {"setoption name MultiPV value 3", "", 3, 10},
        {"setoption name multipv value 99", "info string MultiPV must be 1 to 64 (not 99): using 3\n", 3, 10},
        {"setoption name Move Overhead value 100", "", 3, 100},
        {"setoption name Move Overhead value many", "info string Move Overhead must be 0 to 5000 (not many): using 100\n", 3, 100},
        {"setoption name move overhead value 5000", "", 3, 5000},
    };
    expectValues(*this, cases);
    // The list shows the values in force.
    EXPECT_NE(send("uci").find("option name Move Overhead type spin default 5000 min 0 max 5000\n"), std::string::npos);
}

TEST_F(Options, ProtocolTwoOffersAndSetsThemAndNamesUnknownOnes) {
    send("protocol 2");
    const std::string features = send("protover 2");
    EXPECT_NE(features.find("feature option=\"MultiPV -spin 1 1 64\"\n"), std::string::npos) << features;
    EXPECT_NE(features.find("feature option=\"MoveOverhead -spin 10 0 5000\"\n"), std::string::npos) << features;
    const OptionCase cases[] = {
        {"option MultiPV=5", "", 5, 10},
        {"option MultiPV=0", "Error (MultiPV must be 1 to 64): 0\n", 5, 10},
        {"option MoveOverhead=40", "", 5, 40},
        {"option MoveOverhead=", "Error (MoveOverhead must be 0 to 5000): \n", 5, 40},
        {"option Move Overhead=40", "Error (unknown option): Move Overhead\n", 5, 40},
        {"option Hash Size=64", "Error (unknown option): Hash Size\n", 5, 40},
        {"option Ponder", "Error (unknown option): Ponder\n", 5, 40},
    };
    expectValues(*this, cases);
}

// The strong profile's move budget under UCI is drawn from the clock less
// the overhead, so a client's lag never costs the game on time.
TEST_F(Options, TheOverheadComesOffTheClockBeforeTheBudget) {
    send("uci");
    send("setoption name Profile value strong");
    for (int overhead : {0, 100, 1000}) {
        SCOPED_TRACE(overhead);
        send("setoption name Move Overhead value " + std::to_string(overhead));
        send("position startpos moves e2e4");
        ASSERT_EQ(bestmoves(send("go wtime 3000 btime 3000")).size(), 1u);
        const MoveBudget b = strongMoveBudget(3000 - overhead, 0);
        EXPECT_DOUBLE_EQ(ctx().times.allotted, b.cap);
        EXPECT_DOUBLE_EQ(ctx().times.target, b.target);
    }
}

}  // namespace
