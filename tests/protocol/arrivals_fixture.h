// Set-up for the tests of pieces that arrive while the engine searches its
// bughouse move or ponders, through the real interpreter: lines reach the
// input queue at set polling passes of the decision, and the clock is frozen
// (moving on 1 ms a pass when a test lets it run), so a search's time is
// counted in its polls and every run is the same.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/setup.h"
#include "engine_fixture.h"
#include "notation/notation.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "support/engine.h"

namespace arrivals {

constexpr int kTurnStart = 100000;

// White wins Black's rook with Rxb7 while Black's hand is empty; with a rook
// (or a queen) in Black's hand Rxb7 walks into R@g1#, the bishop guarding g1.
inline const char* const kBackRank = "6k1/1r3ppp/8/2b5/8/8/1R4PP/7K w - -";

struct Timed {
    int atPass;  // the polling pass (from 1) at which the line arrives
    std::string line;
};
inline std::vector<Timed> script;
inline int passes = 0;
inline bool clockRuns = false;

// Each polling pass: the clock's step, the lines due, then the search's own
// share (its time).
inline void releaseScript() {
    ++passes;
    if (clockRuns) advanceClock(1);
    while (!script.empty() && passes >= script.front().atPass) {
        feedInput((script.front().line + "\n").c_str());
        script.erase(script.begin());
    }
    searchPollPass(qmtest::ctx());
}

inline std::string text(Move m) {
    char buffer[16] = "";
    moveToText(m, buffer);
    return buffer;
}

struct Decided {
    Move move = kNoMove;
    int tookMs = 0;
    std::string text;
};

class ArrivalsTest : public qmtest::FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // The polls hand lines to the front end, as in the program: a command
        // inside a search runs while the helper threads stand still.
        setLineHandler(frontendInputLine);
        script.clear();
        passes = 0;
        clockRuns = false;
    }
    void TearDown() override {
        script.clear();
        setPollInterval(kPollInterval);
        FrontendTest::TearDown();
    }

    // A bughouse game at `fen` with a partner who has said "go" (so the
    // decision assumes no passed pieces and waits for none, whatever
    // arrives), the engine playing `engine` (the
    // side to move when negative); the lines of `before` sent first.
    void start(const char* fen, Profile profile, const std::vector<std::string>& before, int engine = -1) {
        freezeClock(kTurnStart);  // before the partner's word, which lapses in time
        runAll({"variant bughouse", "partner bob"});
        chooseProfile(profile);
        ASSERT_TRUE(setupPosition(gameBoard, fen)) << fen;
        gameBoard.engineColour = engine < 0 ? gameBoard.sideToMove : Colour(engine);
        runAll({"time 6000", "otim 6000", "ptell go"});
        runAll(before);
        gameBoard.stampClock();
        pollPassHook = releaseScript;
        setPollInterval(10);  // lines are read inside the search, not only after it
        qmtest::captured.clear();
    }

    static Decided decide(const std::vector<Timed>& lines) {
        script = lines;
        passes = 0;
        Decided d;
        chooseMove(qmtest::ctx(), d.move);
        d.tookMs = nowMs() - kTurnStart;
        d.text = qmtest::captured;
        return d;
    }
};

}  // namespace arrivals
