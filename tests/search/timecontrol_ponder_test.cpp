// Thinking on the opponent's time in crazyhouse.
#include <regex>
#include <sstream>

#include "search/timecontrol_fixture.h"

namespace timetest {
namespace {

bool atFirstPoll() { return true; }
bool pastIterationSix() { return iterationDepth >= 7; }

class PonderTest : public TimeControlTest {
protected:
    // The engine plays White and has just played 1.e4: Black is to move.
    void SetUp() override {
        TimeControlTest::SetUp();
        crazyhouse = 1;
        gameBoard.setEngineColour(kWhite);
        ASSERT_EQ(playMove(textToMove(gameBoard, "e2e4"), 0), 0);
        out.clear();
    }

    std::vector<std::string> ponderLines() const {
        std::vector<std::string> lines;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("pondering ", 0) == 0) lines.push_back(line);
        return lines;
    }
};

TEST_F(PonderTest, OpponentMoveEndsPondering) {
    holdLine("move e7e5\n", atFirstPoll);
    ponder();
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(pondering, 0);
    EXPECT_EQ(stopSearch, 1);
    EXPECT_LT(iterationDepth, 32);
    // The move went onto the game board; the engine is to move now.
    EXPECT_EQ(gameBoard.getPly(), 3);
    EXPECT_EQ(gameBoard.getSideToMove(), gameBoard.getEngineColour());
    // The ponder output closes with a newline.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    EXPECT_DOUBLE_EQ(allottedTime, kNoTimeLimit);
}

TEST_F(PonderTest, PonderingNeverChangesTheGameOrPlaysAMove) {
    Board before;
    gameBoard.copyBoard(before);
    holdLine("nothing\n", pastIterationSix);
    // Without the opponent's move the ponder search would go on; a command
    // that is no move does not end it, so end it through the flag as a move
    // would once the test has seen enough.
    holdLine("move e7e5\n", pastIterationSix);
    ponder();
    EXPECT_EQ(countOf(out, "move "), 0) << out;
    EXPECT_EQ(before.hashKey, searchBoard.hashKey);
    EXPECT_EQ(before.getPly(), searchBoard.getPly());
}

TEST_F(PonderTest, ProgressLinesFromIterationSix) {
    holdLine("move e7e5\n", pastIterationSix);
    ponder();
    auto lines = ponderLines();
    ASSERT_GE(lines.size(), 2u) << out;
    const std::regex format(R"(pondering (\S+) ([ -]*-?\d+) \[([ \d]\d)-( *-?\d+)\])");
    Board afterE4;
    searchBoard.copyBoard(afterE4);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, format)) << lines[i];
        EXPECT_EQ(m[2].str().size(), 6u) << lines[i];  // score in a field of six
        int iteration = std::stoi(m[3].str());
        int reached = std::stoi(m[4].str());
        EXPECT_EQ(iteration, int(6 + i)) << lines[i];
        // The second number is the iteration less the deepest reduction of
        // the pass before, in plies.
        EXPECT_LE(reached, iteration) << lines[i];
        // The first move of the list is one of Black's replies to 1.e4.
        EXPECT_TRUE(isLegalMove(afterE4, textToMove(afterE4, m[1].str().c_str()))) << lines[i];
    }
}

TEST_F(PonderTest, NextDecisionStartsFromWhatPonderingFound) {
    holdLine("move e7e5\n", pastIterationSix);
    ponder();
    ASSERT_EQ(gameBoard.getPly(), 3);
    out.clear();
    sd = 9;
    Move m = kNoMove;
    chooseMove(m);
    EXPECT_EQ(countOf(out, " <already searched>\n"), 1) << out;
    EXPECT_TRUE(isLegalMove(gameBoard, m));
}

TEST_F(PonderTest, FinishedPonderingWaitsUntilTheEngineIsToMove) {
    // Black is stalemated: there is nothing to search, so every iteration
    // passes at once, and the ponder ends by waiting for the engine's turn.
    ASSERT_TRUE(setupPosition(gameBoard, "k7/8/1Q6/8/8/8/8/K7 b - -"));
    gameBoard.setEngineColour(kWhite);
    holdLine("nothing\n", atFirstPoll);
    holdLine("turn\n", atFirstPoll);
    ponder();
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[1], "turn");
    EXPECT_EQ(iterationDepth, 32);
    EXPECT_EQ(pondering, 0);
    EXPECT_EQ(out, "\n");
}

TEST_F(PonderTest, WithoutPonderingTheDecisionSearchesFromScratch) {
    ASSERT_EQ(playMove(textToMove(gameBoard, "e7e5"), 0), 0);
    sd = 4;
    Move m = kNoMove;
    chooseMove(m);
    EXPECT_EQ(countOf(out, "<already searched>"), 0) << out;
}

}  // namespace
}  // namespace timetest
