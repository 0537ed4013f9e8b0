// The game-level move and takeback on gameBoard.
#include <random>
#include <vector>

#include "board/verify.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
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

// A long crazyhouse game of moves drawn at random (fixed seed) among those
// that leave the opponent a move: nothing repeats on purpose, and captures,
// drops and promotions fill the history that takebacks read.
class LongGame : public GameTest {
protected:
    // Plays on until the game's ply is `gamePly`; keys[n] is the key at game
    // ply n. Every move is checked as it is played.
    void playTo(int gamePly) {
        if (keys.empty()) keys = {0, gameBoard.hashKey};
        Move list[kMaxMoves];
        while (gameBoard.gamePly() < gamePly) {
            const int before = gameBoard.ply;
            int n = generateLegalMoves(gameBoard, list);
            ASSERT_GT(n, 0);
            for (;;) {
                const int pick = int(random() % unsigned(n));
                ASSERT_EQ(playMove(list[pick], 0), 0) << gameBoard.gamePly();
                Move replies[kMaxMoves];
                if (generateLegalMoves(gameBoard, replies) > 0) break;
                ASSERT_EQ(takeBack(), 0);  // it mated: another one
                list[pick] = list[--n];
                ASSERT_GT(n, 0);
            }
            ASSERT_LE(gameBoard.ply, kLastGamePly);
            if (gameBoard.ply < before) {
                ASSERT_EQ(gameBoard.ply, kKeptPlies + 1);
            }
            ASSERT_EQ(gameBoard.sideToMove, (gameBoard.gamePly() - 1) % 2 == 0 ? kWhite : kBlack);
            keys.push_back(gameBoard.hashKey);
            ASSERT_EQ(int(keys.size()) - 1, gameBoard.gamePly());
        }
    }
    std::mt19937 random{20240611};
    std::vector<std::uint64_t> keys;
};

// The game goes on past what the Board holds, twice over: every move is
// played, the board never stands above kLastGamePly (the search keeps its
// headroom) and counts the game's plies whole.
TEST_F(LongGame, GoesOnPastTheBoardsCapacity) {
    playTo(2 * kLastGamePly + 100);
    EXPECT_EQ(gameBoard.gamePly(), 2 * kLastGamePly + 100);
    EXPECT_EQ(gameBoard.droppedPlies % 2, 0);
    char why[kVerifyTextSize] = "";
    EXPECT_TRUE(verifyBoard(gameBoard, why)) << why;
    EXPECT_EQ(capturedOutput(), "");
}

// Right after the record dropped its oldest plies, the game takes back the
// kKeptPlies moves it kept, each to the position the game had there, and
// refuses the next one without changing anything.
TEST_F(LongGame, TakesBackToTheStartOfTheKeptWindowAndNoFurther) {
    playTo(kLastGamePly + 1);
    ASSERT_EQ(gameBoard.ply, kKeptPlies + 1);
    for (int i = 0; i < kKeptPlies; ++i) {
        ASSERT_EQ(takeBack(), 0) << i;
        ASSERT_EQ(gameBoard.hashKey, keys[std::size_t(gameBoard.gamePly())]) << i;
    }
    const int first = gameBoard.gamePly();
    EXPECT_EQ(first, kLastGamePly + 1 - kKeptPlies);
    EXPECT_EQ(takeBack(), -1);
    EXPECT_EQ(gameBoard.gamePly(), first);
    EXPECT_EQ(gameBoard.hashKey, keys[std::size_t(first)]);
    char why[kVerifyTextSize] = "";
    EXPECT_TRUE(verifyBoard(gameBoard, why)) << why;
}

}  // namespace
