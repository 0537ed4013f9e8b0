// The time commands of both protocols as the allocation sees them: the game's
// starting clock whatever way its first moves arrived, and huge, negative and
// malformed values read and used without overflow.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "notation/game.h"
#include "search/timecontrol.h"
#include "core/clock.h"

namespace {

using qmtest::captured;
using qmtest::ctx;

class ClockCommands : public qmtest::FrontendTest {
protected:
    // The allotments below are the classic profile's clock.
    void SetUp() override {
        FrontendTest::SetUp();
        chooseProfile(Profile::Classic);
    }

    void send(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            char buffer[kLineSize];
            std::snprintf(buffer, sizeof buffer, "%s", l.c_str());
            frontendCommand(buffer);
        }
    }

    // The engine's decision as the main loop makes it, with its time used up
    // before the search starts (one iteration, then the summary), however
    // long the allotment; the summary's allotment.
    static std::string decide() {
        gameBoard.clockStamp = nowMs() - 1e10;
        captured.clear();
        Move m = kNoMove;
        chooseMove(ctx(), m);
        const auto at = captured.find("Time Alloc: ");
        if (at == std::string::npos) return captured;
        return captured.substr(at, captured.find(' ', at + 12) - at);
    }
};

const std::vector<std::string> kOpening = {"force", "e2e4", "e7e5", "g1f3", "b8c6",
                                           "f1c4",  "g8f6", "d2d3", "f8c5"};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A match of games in a row, as a GUI or match runner starts them: from move
// 1 or from an opening line sent in force mode, with or without "level".
// Each allotment is own / 80 + start / 80 of that game's own clocks.
TEST_F(ClockCommands, TheAllotmentDoesNotDependOnHowTheFirstMovesArrived) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* alloc;
    } games[] = {
        {"60 s from move 1", {"protocol 1", "variant crazyhouse", "level 40 1 0", "time 6000", "otim 6000", "go"},
         "Time Alloc: 1500"},
        {"30 s after an opening",
         join({"variant crazyhouse", "level 40 0:30 0"}, join(kOpening, {"time 3000", "otim 3000", "go"})),
         "Time Alloc: 750"},
        {"protocol 2, 60 s after an opening, no level",
         join({"protocol 2", "new", "variant crazyhouse"}, join(kOpening, {"time 6000", "otim 6000", "go"})),
         "Time Alloc: 1500"},
        {"protocol 2, 30 s from move 1 as Black",
         {"new", "variant crazyhouse", "level 0 0:30 0", "time 3000", "otim 3000", "e2e4"}, "Time Alloc: 750"},
        {"protocol 2, 30 s setboard", {"new", "variant crazyhouse", "level 0 0:30 0", "force",
         "setboard r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", "time 3000", "otim 3000",
         "go"}, "Time Alloc: 750"},
    };
    freezeClock(1000000);
    ctx().timeControl.startingClock = 0;  // as at start-up
    for (const auto& g : games) {
        send(g.lines);
        EXPECT_EQ(decide(), g.alloc) << g.name;
    }
}

// Each time command of the interpreter with huge, negative and malformed
// values, in a game where the engine (Black) is to move with 60 s on both
// clocks: what the command sets, and the allotment of the decision that
// follows. A huge value means a long think, never an overflow (the sanitizer
// build stops the test on one) or an answer at once.
TEST_F(ClockCommands, TimeValuesAreReadAndUsedWithoutOverflow) {
    const struct {
        const char* line;
        int black, white, starting, st;
        const char* alloc;
    } cases[] = {
        // own / 80 + start / 80, halved when the opponent has more time.
        {"time 6000", 60000, 60000, 60000, 0, "Time Alloc: 1500"},
        {"time 2147483647", INT_MAX, 60000, INT_MAX, 0, "Time Alloc: 53687090"},
        {"time 99999999999999999999", INT_MAX, 60000, INT_MAX, 0, "Time Alloc: 53687090"},
        {"time -2147483648", INT_MIN, 60000, 0, 0, "Time Alloc: 10"},
        {"time -1", -10, 60000, 0, 0, "Time Alloc: 10"},
        {"time abc", 0, 60000, 0, 0, "Time Alloc: 10"},
        {"time", 0, 60000, 0, 0, "Time Alloc: 10"},
        {"time 12.5", 120, 60000, 120, 0, "Time Alloc: 10"},
        {"otim 2147483647", 60000, INT_MAX, 60000, 0, "Time Alloc: 750"},
        {"otim -99999999999", 60000, INT_MIN, 60000, 0, "Time Alloc: 1500"},
        {"otim x", 60000, 0, 60000, 0, "Time Alloc: 1500"},
        // The base time, in minutes or minutes:seconds, is the starting clock.
        {"level 40 0:30 0", 60000, 60000, 30000, 0, "Time Alloc: 1125"},
        {"level 40 99999999 0", 60000, 60000, INT_MAX, 0, "Time Alloc: 26844295"},
        {"level 0 35791:23 5", 60000, 60000, 2147483000, 0, "Time Alloc: 26844287"},
        {"level 0 35791:24 5", 60000, 60000, INT_MAX, 0, "Time Alloc: 26844295"},
        {"level 0 0:99999999999 0", 60000, 60000, INT_MAX, 0, "Time Alloc: 26844295"},
        {"level 40 -5 0", 60000, 60000, 0, 0, "Time Alloc: 750"},
        {"level 40 x:y 0", 60000, 60000, 0, 0, "Time Alloc: 750"},
        {"level", 60000, 60000, 0, 0, "Time Alloc: 750"},
        // A fixed time per move, less 30 ms for the answer.
        {"st 5", 60000, 60000, 60000, 5000, "Time Alloc: 4970"},
        {"st 2147483647", 60000, 60000, 60000, INT_MAX, "Time Alloc: 2147483617"},
        {"st 99999999999", 60000, 60000, 60000, INT_MAX, "Time Alloc: 2147483617"},
        {"st -5", 60000, 60000, 60000, 0, "Time Alloc: 1500"},
        {"st abc", 60000, 60000, 60000, 0, "Time Alloc: 1500"},
    };
    freezeClock(1000000);
    for (const auto& c : cases) {
        send({"variant crazyhouse", "force", "e2e4"});
        editParams().st = 0;
        editMode().forceMode = false;
        send({c.line});
        EXPECT_EQ(gameBoard.clockMs[kBlack], c.black) << c.line;
        EXPECT_EQ(gameBoard.clockMs[kWhite], c.white) << c.line;
        EXPECT_EQ(params().st, c.st) << c.line;
        EXPECT_EQ(decide(), c.alloc) << c.line;
        EXPECT_EQ(ctx().timeControl.startingClock, c.starting) << c.line;
    }
}

// "level" after "st" gives the decision back to the clocks, and "st" holds
// across games.
TEST_F(ClockCommands, LevelAndStReplaceEachOther) {
    freezeClock(1000000);
    send({"variant crazyhouse", "st 2", "time 6000", "otim 6000", "go"});
    EXPECT_EQ(decide(), "Time Alloc: 1970");
    send({"force", "variant crazyhouse", "time 6000", "otim 6000", "go"});
    EXPECT_EQ(decide(), "Time Alloc: 1970");
    send({"force", "variant crazyhouse", "level 40 1 0", "time 6000", "otim 6000", "go"});
    EXPECT_EQ(decide(), "Time Alloc: 1500");
}

}  // namespace
