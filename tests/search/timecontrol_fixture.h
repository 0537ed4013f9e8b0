// Set-up for the time-control tests: start-up tables once, output captured,
// no reader thread (input is fed into the queue by the test), and a small
// line handler that stands in for the command interpreter with the few
// commands these tests need.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "eval/classic/eval.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "search/root.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/classic/clock.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "support/engine.h"
#include "tables/tt.h"

namespace timetest {

inline std::string out;
inline void capture(const char* text, std::size_t length) { out.append(text, length); }

inline std::vector<std::string> handled;

// The commands the tests send while the engine waits or ponders:
//   knight        one more knight in the engine's hand (the partner passed it)
//   go            the partner says go
//   clear         the partner cancels the sitting
//   again         think again (restartThinking)
//   now           move now
//   stop          stop the running search (interruptSearch)
//   turn          the engine's colour is to move on gameBoard
//   move <text>   the opponent's move, which ends a ponder search
//   (anything else is recorded and ignored)
inline void handleLine(char* line) {
    handled.emplace_back(line);
    if (std::strcmp(line, "knight") == 0) {
        Colour c = gameBoard.engineColour;
        gameBoard.setHolding(c, kKnight, gameBoard.holdings[c][kKnight] + 1);
    } else if (std::strcmp(line, "go") == 0) {
        editPartner().saidGo = true;
    } else if (std::strcmp(line, "clear") == 0) {
        clearSitting();
    } else if (std::strcmp(line, "again") == 0) {
        restartThinking(qmtest::ctx());
    } else if (std::strcmp(line, "now") == 0) {
        requestMoveNow(qmtest::ctx());
    } else if (std::strcmp(line, "stop") == 0) {
        interruptSearch(qmtest::ctx());
    } else if (std::strcmp(line, "turn") == 0) {
        gameBoard.setSideToMove(gameBoard.engineColour);
    } else if (std::strncmp(line, "move ", 5) == 0) {
        playMove(textToMove(gameBoard, line + 5), 0);
        interruptSearch(qmtest::ctx());
    }
}

// Lines held back until a condition holds: the polls run pollPassHook first
// in every pass, so a test hook can put a line into the queue at the moment
// the engine is in the state the test wants (waiting, sitting, deep enough in
// a ponder search) instead of having it taken by an earlier poll.
struct HeldLine {
    const char* line;
    bool (*when)();
};
inline std::vector<HeldLine> heldLines;
inline void releasingHook() {
    if (!heldLines.empty() && heldLines.front().when()) {
        feedInput(heldLines.front().line);
        heldLines.erase(heldLines.begin());
    }
}
// Lines are released one at a time, in order.
inline void holdLine(const char* line, bool (*when)()) {
    heldLines.push_back({line, when});
    pollPassHook = releasingHook;
}

using qmtest::countOf;
using qmtest::ctx;

inline std::string text(Move m) {
    char buffer[16] = "";
    moveToText(m, buffer);
    return buffer;
}

class TimeControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(qmtest::buildEngineTables());
    }

    void SetUp() override {
        out.clear();
        handled.clear();
        setOutputSink(capture);
        resetAllSettings();
        // The allotments and decisions these tests expect are the classic
        // profile's; timecontrol_strong_test.cpp sets the strong one.
        chooseProfile(Profile::Classic);
        ctx().signals = SearchSignals{};
        resetQueueForTests();
        setLineHandler(handleLine);
        unfreezeClock();
        useCrazyhouseRules(gameBoard);
        qmtest::newGame();
        ttClear();
        ctx().counters.searches = ctx().counters.quiesces = ctx().counters.ttHits = 0;
        ttNewSlotCount = 0;
    }

    void TearDown() override {
        heldLines.clear();
        pollPassHook = qmtest::searchPass;
        setOutputSink(nullptr);
        unfreezeClock();
        resetQueueForTests();
        resetAllSettings();
    }

    // gameBoard under the given rules at a FEN-like position, in a game in
    // which the engine plays the side to move.
    void setPosition(const char* fen, bool crazy) {
        editMode().gameInProgress = true;
        resetPartnerTells();  // a new game: earlier tells do not hold back this one's
        if (crazy)
            useCrazyhouseRules(gameBoard);
        else
            useBughouseRules(gameBoard);
        ASSERT_TRUE(setupPosition(gameBoard, fen)) << fen;
        gameBoard.engineColour = gameBoard.sideToMove;
        gameBoard.stampClock();
    }

    static void feed(const char* lines) { ASSERT_EQ(feedInput(lines), std::strlen(lines)); }

    // A shallow decision: iterations 1 and 2 of the root search.
    static Move decide(int depth = 3) {
        editParams().sd = depth;
        Move m = kNoMove;
        chooseMove(ctx(), m);
        return m;
    }
};

}  // namespace timetest
