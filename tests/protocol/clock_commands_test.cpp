// The time commands of both protocols as the allocation sees them: the game's
// starting clock whatever way its first moves arrived.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "notation/game.h"
#include "search/timecontrol.h"
#include "shell/clock.h"

namespace {

using qmtest::captured;

class ClockCommands : public qmtest::FrontendTest {
protected:
    void send(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            char buffer[kLineSize];
            std::snprintf(buffer, sizeof buffer, "%s", l.c_str());
            frontendCommand(buffer);
        }
    }

    // The engine's decision as the main loop makes it, with its time used up
    // before the search starts (one iteration, then the summary); the
    // summary's allotment.
    static std::string decide() {
        gameBoard.clockStamp = 0;
        captured.clear();
        Move m = kNoMove;
        chooseMove(m);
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
    startingClock = 0;  // as at start-up
    for (const auto& g : games) {
        send(g.lines);
        EXPECT_EQ(decide(), g.alloc) << g.name;
    }
}

}  // namespace
