// The game-level steps the front end owns: a new game clears the last one's
// per-game state, a mating game move ends the game.
#include <initializer_list>

#include "engine_fixture.h"
#include "notation/notation.h"

namespace {

using qmtest::EngineTest;
using qmtest::captured;

class GameEndTest : public EngineTest {
protected:
    // A crazyhouse game in progress, the engine not in force mode.
    void newGame() {
        resetGameBoard();
        editMode().gameInProgress = true;
        captured.clear();
    }
    int playText(const char* text, int announce = 0) { return playGameMove(textToMove(gameBoard, text), announce); }
};

TEST_F(GameEndTest, NewGameClearsTheLastGamesFlagsAndPartnerState) {
    editMode().forceMode = true;
    PartnerState& p = editPartner();
    p.sitting = p.sitRequested = p.engineSitting = p.sittingAnnounced = p.saidGo = p.saidSit = true;
    p.told.dead = p.told.wantsFast = p.told.forbids[kKnight] = p.told.wants[kQueen] = 1;
    p.told.clockMs = p.told.opponentClockMs = 5000;
    p.move = textToMove(gameBoard, "e2e4");
    tellPartner("hello");
    const PartnerState before = partner();
    learnHorizon = -7;
    resetGameBoard();
    EXPECT_FALSE(mode().forceMode);
    EXPECT_FALSE(partner().sitting);
    EXPECT_FALSE(partner().sitRequested);
    EXPECT_FALSE(partner().engineSitting);
    EXPECT_FALSE(partner().sittingAnnounced);
    EXPECT_FALSE(partner().saidGo);
    EXPECT_FALSE(partner().saidSit);
    EXPECT_EQ(partner().told.dead, 0);  // the partner's requests were for the last game
    EXPECT_EQ(partner().told.wantsFast, 0);
    EXPECT_EQ(partner().told.forbids[kKnight], 0);
    EXPECT_EQ(partner().told.wants[kQueen], 0);
    EXPECT_EQ(partner().told.clockMs, -1);
    EXPECT_EQ(partner().told.opponentClockMs, -1);
    // The told move and the tells sent have their own resets.
    PartnerState expected;
    expected.move = before.move;
    expected.sent = before.sent;
    expected.changes = before.changes + 1;  // a count that only moves on, for the tells' repeat filter
    EXPECT_TRUE(partner() == expected);
    EXPECT_EQ(learnHorizon, 0);
}

TEST_F(GameEndTest, MateEndsTheGameWithTheWinnersResult) {
    struct Case {
        std::initializer_list<const char*> moves;
        const char* result;
    };
    const Case cases[] = {
        {{"f2f3", "e7e5", "g2g4", "d8h4"}, "0-1 {Black Mates}\n"},
        {{"e2e4", "f7f6", "d2d4", "g7g5", "d1h5"}, "1-0 {White Mates}\n"},
    };
    for (const Case& c : cases) {
        newGame();
        int i = 0;
        for (const char* m : c.moves) {
            captured.clear();
            ASSERT_EQ(playText(m, 1), 0) << m;
            if (++i < int(c.moves.size())) {
                EXPECT_TRUE(mode().gameInProgress);
            }
        }
        char last[kMoveTextSize];
        moveToText(gameBoard.moves[gameBoard.ply - 1], last);
        EXPECT_EQ(captured, std::string("move ") + last + "\n" + c.result);
        EXPECT_FALSE(mode().gameInProgress);
        EXPECT_TRUE(mode().forceMode);
    }
}

TEST_F(GameEndTest, NoMateAnnouncedWhileAnalysingOrWhenADropCouldBlock) {
    // Analysis: the mate is played but the game goes on.
    newGame();
    editMode().analyzeMode = true;
    for (const char* m : {"f2f3", "e7e5", "g2g4"}) {
        ASSERT_EQ(playText(m), 0);
    }
    captured.clear();
    EXPECT_EQ(playText("d8h4"), 0);
    EXPECT_EQ(captured, "");
    EXPECT_TRUE(mode().gameInProgress);
    EXPECT_FALSE(mode().forceMode);

    // Bughouse: a distant check with no legal move is not mate.
    newGame();
    editMode().analyzeMode = false;
    useBughouseRules(gameBoard);
    for (const char* m : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
        ASSERT_EQ(playText(m), 0);
    }
    EXPECT_EQ(captured, "");
    EXPECT_TRUE(mode().gameInProgress);
}

}  // namespace
