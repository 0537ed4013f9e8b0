// The game-level move and takeback on gameBoard.
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "notation_fixture.h"
#include "core/clock.h"

namespace {

// Drives playMove and takeBack on the global gameBoard, checking the 0 or -1 they return, the
// board, the clock stamp and the captured output. SetUp resets the board and freezes the clock at
// 1000, so a stamp is exactly 1000 plus what the test has advanced. playText reads its text
// against gameBoard as it stands, so calls must follow game order.
class GameTest : public NotationTest {
protected:
    void SetUp() override {
        NotationTest::SetUp();
        gameBoard.resetBoard();
        useCrazyhouseRules(gameBoard);
        editMode().analyzeMode = false;
        editMode().gameInProgress = true;
        editMode().forceMode = false;
        freezeClock(1000);
    }
    void TearDown() override {
        unfreezeClock();
        NotationTest::TearDown();
    }
    // Text that names no move becomes kNoMove, which playMove refuses with -1.
    int playText(const char* text, int announce = 0) { return playMove(textToMove(gameBoard, text), announce); }
};

TEST_F(GameTest, PlaysALegalMoveAnnouncesAndStamps) {
    advanceClock(250);
    EXPECT_EQ(playText("e2e4", 1), 0);
    EXPECT_EQ(capturedOutput(), "move e2e4\n");
    EXPECT_EQ(gameBoard.ply, 2);
    EXPECT_EQ(gameBoard.squares[sq("e4")], kPawn);
    EXPECT_EQ(gameBoard.clockStamp, 1250.0);
    EXPECT_EQ(mode().gameInProgress, 1);

    capturedOutput().clear();
    EXPECT_EQ(playText("e7e5", 0), 0);  // not announced
    EXPECT_EQ(capturedOutput(), "");
}

TEST_F(GameTest, RefusesIllegalMovesAndChangesNothing) {
    // Built as words, not text, so that wrong piece fields and stray bits reach playMove.
    const Move refused[] = {
        kNoMove,
        makeMoveWord(sq("e2"), sq("e5"), kPawn),         // no such move
        makeMoveWord(sq("e7"), sq("e5"), kPawn),         // the other side's move
        makeMoveWord(sq("e2"), sq("e4"), kPawn) | kNoMove,  // no-move bit set
        makeMoveWord(sq("e2"), sq("e4"), kKnight),       // wrong piece field
        makeDropWord(kPawn, sq("e4")),                   // nothing in hand
        makeDropWord(kKing, sq("e4")),                   // a king is never dropped
    };
    const std::uint64_t key = gameBoard.hashKey;
    const double stamp = gameBoard.clockStamp;
    // Moves time on, so a refusal that stamped the board would be seen.
    advanceClock(500);
    for (Move m : refused) {
        EXPECT_EQ(playMove(m, 1), -1) << std::hex << m;
        EXPECT_EQ(gameBoard.ply, 1);
        EXPECT_EQ(gameBoard.hashKey, key);
        EXPECT_EQ(gameBoard.clockStamp, stamp);
    }
    EXPECT_EQ(capturedOutput(), "");
}

TEST_F(GameTest, TakeBackUndoesTheLastMoveOnly) {
    advanceClock(10);
    EXPECT_EQ(takeBack(), -1);  // nothing made since the reset
    gameBoard.setSideToMove(kBlack);
    EXPECT_EQ(takeBack(), -1);  // whatever side is to move
    // Put back before the key is taken, since the moves below start with White.
    gameBoard.setSideToMove(kWhite);

    const std::uint64_t start = gameBoard.hashKey;
    ASSERT_EQ(playText("e2e4"), 0);
    const std::uint64_t afterE4 = gameBoard.hashKey;
    ASSERT_EQ(playText("d7d5"), 0);
    ASSERT_EQ(playText("e4d5"), 0);
    EXPECT_EQ(gameBoard.holdings[kWhite][kPawn], 1);
    advanceClock(90);
    EXPECT_EQ(takeBack(), 0);
    EXPECT_EQ(gameBoard.holdings[kWhite][kPawn], 0);
    // A takeback stamps the time it happens: 1000 + 10 + 90 = 1100.
    EXPECT_EQ(gameBoard.clockStamp, 1100.0);
    EXPECT_EQ(takeBack(), 0);
    EXPECT_EQ(gameBoard.hashKey, afterE4);
    EXPECT_EQ(takeBack(), 0);
    EXPECT_EQ(gameBoard.hashKey, start);
    EXPECT_EQ(takeBack(), -1);
    EXPECT_EQ(capturedOutput(), "");
}

TEST_F(GameTest, RefusesMovesOnceTheBoardHasNoRoomLeft) {
    // Four knight moves bring back the same placement, so the sequence can repeat until the board
    // is full.
    const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    int played = 0;
    while (gameBoard.ply <= kLastGamePly) {
        ASSERT_EQ(playText(shuffle[played % 4]), 0) << played;
        ++played;
    }
    // Play starts at ply 1 and each move adds one, so the loop ends at kLastGamePly + 1 after
    // kLastGamePly moves.
    EXPECT_EQ(played, kLastGamePly);
    EXPECT_LE(kLastGamePly, kMaxPly - 2);
    // Legal, but no room: refused like an illegal move.
    const std::uint64_t key = gameBoard.hashKey;
    const Move next = textToMove(gameBoard, shuffle[played % 4]);
    // Shows that the refusal below is for lack of room and not for the move itself.
    ASSERT_TRUE(isLegalMove(gameBoard, next));
    EXPECT_EQ(playMove(next, 1), -1);
    EXPECT_EQ(gameBoard.ply, kLastGamePly + 1);
    EXPECT_EQ(gameBoard.hashKey, key);
    EXPECT_EQ(capturedOutput(), "");
    // Taking a move back makes room for one again.
    EXPECT_EQ(takeBack(), 0);
    // The move just undone has index played - 1, so that one fits the position again.
    EXPECT_EQ(playMove(textToMove(gameBoard, shuffle[(played - 1) % 4]), 0), 0);
}

}  // namespace
