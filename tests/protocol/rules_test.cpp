// The rules a game is played by are held by its Board with their make/unmake
// pair: every way a game starts, in every front end, leaves the two agreeing,
// and the search's copy of the game carries both.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "engine_fixture.h"
#include "protocol/frontend.h"
#include "protocol/uci.h"
#include "core/console.h"

namespace {

using qmtest::ctx;

// Both hooks are compared by address with the pair that the rules call for, so a board with only
// one of the two switched fails as well. Any rules value other than Crazyhouse is held to the
// bughouse pair.
bool pairAgrees(const Board& b) {
    const bool crazyhouse = b.rules == Rules::Crazyhouse;
    return b.makeHook == (crazyhouse ? &makeCrazyhouse : &makeBughouse) &&
           b.unmakeHook == (crazyhouse ? &unmakeCrazyhouse : &unmakeBughouse);
}

class RulesTest : public qmtest::FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        installFrontend(ctx());
        setUciOutputForTests(qmtest::captureOutput);
    }
    // The front end takes a writable char buffer, so the text is copied first; snprintf cuts it to
    // kLineSize - 1 characters.
    void line(const std::string& text) {
        char buffer[kLineSize];
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        frontendInputLine(buffer);
    }
};

TEST_F(RulesTest, TheRulesAndTheirPairAgreeAfterEveryWayAGameStarts) {
    // White is to move with e2 empty, so the f1c4 appended to the UCI form is a legal bishop move.
    // The text names no variant, so the expected rules must come from the lines before it.
    const char* kFen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    const std::string setboard = std::string("setboard ") + kFen;
    const std::string uciFen = std::string("position fen ") + kFen + " moves f1c4";
    // Several rows pass through bughouse before expecting Crazyhouse, so rules left over from the
    // earlier variant would show up as a wrong result.
    const struct Case {
        const char* name;
        std::vector<std::string> lines;
        Rules expected;
    } cases[] = {
        {"start-up", {}, Rules::Crazyhouse},
        {"variant bughouse", {"xboard", "variant bughouse"}, Rules::Bughouse},
        {"variant crazyhouse after bughouse", {"xboard", "variant bughouse", "variant crazyhouse"}, Rules::Crazyhouse},
        {"variant of another name", {"xboard", "variant bughouse", "variant suicide"}, Rules::Crazyhouse},
        {"reset after bughouse", {"xboard", "variant bughouse", "e2e4", "reset"}, Rules::Crazyhouse},
        {"new keeps the rules", {"xboard", "variant bughouse", "new"}, Rules::Bughouse},
        {"setboard in bughouse", {"xboard", "protover 2", "variant bughouse", setboard}, Rules::Bughouse},
        {"setboard in crazyhouse", {"xboard", "protover 2", "variant crazyhouse", setboard}, Rules::Crazyhouse},
        {"uci bughouse, new game, start position",
         {"uci", "setoption name UCI_Variant value bughouse", "ucinewgame", "position startpos moves e2e4 e7e5"},
         Rules::Bughouse},
        {"uci back to crazyhouse, a position from text",
         {"uci", "setoption name UCI_Variant value bughouse", "setoption name UCI_Variant value crazyhouse",
          "ucinewgame", uciFen},
         Rules::Crazyhouse},
        {"uci bughouse, a position from text", {"uci", "setoption name UCI_Variant value bughouse", uciFen},
         Rules::Bughouse},
    };
    static Board copy;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows switch protocol and variant, so each one begins from a reset front end and engine.
        resetFrontend();
        resetEngine();
        installFrontend(ctx());
        for (const std::string& l : c.lines) {
            line(l);
            // Checking after each line catches a mismatch that a later line would repair.
            EXPECT_TRUE(pairAgrees(gameBoard)) << "after " << l;
        }
        EXPECT_EQ(gameBoard.rules, c.expected);
        // The board is copied into the argument. The start-up row sends no lines, so its pair is
        // checked only through this copy.
        gameBoard.copyBoard(copy);
        EXPECT_EQ(copy.rules, c.expected);
        EXPECT_TRUE(pairAgrees(copy));
    }
    // The last row ends in UCI, which must not carry over into the next test.
    resetFrontend();
}

}  // namespace
