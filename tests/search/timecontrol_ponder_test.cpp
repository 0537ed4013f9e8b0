// Thinking on the opponent's time in crazyhouse.
#include <sstream>

#include "search/timecontrol_fixture.h"

namespace timetest {
namespace {

bool atFirstPoll() { return true; }
bool pastIterationSix() { return ctx().root.iterationDepth >= 7; }

class PonderTest : public TimeControlTest {
protected:
    // The engine plays White and has just played 1.e4: Black is to move.
    void SetUp() override {
        TimeControlTest::SetUp();
        useCrazyhouseRules(gameBoard);
        gameBoard.engineColour = kWhite;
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
    ponder(ctx());
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(ctx().signals.pondering, 0);
    EXPECT_EQ(ctx().signals.stopSearch, 1);
    EXPECT_LT(ctx().root.iterationDepth, 32);
    // The move went onto the game board; the engine is to move now.
    EXPECT_EQ(gameBoard.ply, 3);
    EXPECT_EQ(gameBoard.sideToMove, gameBoard.engineColour);
    // The ponder output closes with a newline.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    EXPECT_DOUBLE_EQ(ctx().times.allotted, kNoTimeLimit);
}

TEST_F(PonderTest, PonderingNeverChangesTheGameOrPlaysAMove) {
    Board before;
    gameBoard.copyBoard(before);
    holdLine("nothing\n", pastIterationSix);
    // Without the opponent's move the ponder search would go on; a command
    // that is no move does not end it, so end it through the flag as a move
    // would once the test has seen enough.
    holdLine("move e7e5\n", pastIterationSix);
    ponder(ctx());
    EXPECT_EQ(countOf(out, "move "), 0) << out;
    EXPECT_EQ(before.hashKey, ctx().board.hashKey);
    EXPECT_EQ(before.ply, ctx().board.ply);
}

// "pondering MOVE SCORE [II-RR]": the score in a field of six, the iteration
// in a field of two, then the depth reached.
struct PonderLine {
    std::string move, score;
    int iteration = 0, reached = 0;
};

bool isNumberField(const std::string& field) {
    std::size_t i = field.find_first_not_of(' ');
    if (i != std::string::npos && field[i] == '-') ++i;
    return i < field.size() && field.find_first_not_of("0123456789", i) == std::string::npos;
}

bool readPonderLine(const std::string& l, PonderLine& p) {
    const std::string prefix = "pondering ";
    if (l.rfind(prefix, 0) != 0 || l.size() < prefix.size() + 9 || l.back() != ']') return false;
    const std::size_t moveEnd = l.find(' ', prefix.size());
    const std::size_t open = l.rfind(" [");
    if (moveEnd == std::string::npos || open == std::string::npos || open <= moveEnd) return false;
    p.move = l.substr(prefix.size(), moveEnd - prefix.size());
    p.score = l.substr(moveEnd + 1, open - moveEnd - 1);
    const std::string depths = l.substr(open + 2, l.size() - open - 3);
    if (depths.size() < 4 || depths[2] != '-') return false;
    const std::string iteration = depths.substr(0, 2), reached = depths.substr(3);
    if (!isNumberField(p.score) || !isNumberField(iteration) || !isNumberField(reached)) return false;
    p.iteration = std::stoi(iteration);
    p.reached = std::stoi(reached);
    return true;
}

TEST_F(PonderTest, ProgressLinesFromIterationSix) {
    holdLine("move e7e5\n", pastIterationSix);
    ponder(ctx());
    auto lines = ponderLines();
    ASSERT_GE(lines.size(), 2u) << out;
    Board afterE4;
    ctx().board.copyBoard(afterE4);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PonderLine p;
        ASSERT_TRUE(readPonderLine(lines[i], p)) << lines[i];
        EXPECT_EQ(p.score.size(), 6u) << lines[i];  // score in a field of six
        EXPECT_EQ(p.iteration, int(6 + i)) << lines[i];
        // The second number is the iteration less the deepest reduction of
        // the pass before, in plies.
        EXPECT_LE(p.reached, p.iteration) << lines[i];
        // The first move of the list is one of Black's replies to 1.e4.
        EXPECT_TRUE(isLegalMove(afterE4, textToMove(afterE4, p.move.c_str()))) << lines[i];
    }
}

TEST_F(PonderTest, NextDecisionStartsFromWhatPonderingFound) {
    holdLine("move e7e5\n", pastIterationSix);
    ponder(ctx());
    ASSERT_EQ(gameBoard.ply, 3);
    out.clear();
    editParams().sd = 9;
    Move m = kNoMove;
    chooseMove(ctx(), m);
    EXPECT_EQ(countOf(out, " <already searched>\n"), 1) << out;
    EXPECT_TRUE(isLegalMove(gameBoard, m));
}

TEST_F(PonderTest, FinishedPonderingWaitsUntilTheEngineIsToMove) {
    // Black is stalemated: there is nothing to search, so every iteration
    // passes at once, and the ponder ends by waiting for the engine's turn.
    ASSERT_TRUE(setupPosition(gameBoard, "k7/8/1Q6/8/8/8/8/K7 b - -"));
    gameBoard.engineColour = kWhite;
    holdLine("nothing\n", atFirstPoll);
    holdLine("turn\n", atFirstPoll);
    ponder(ctx());
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[1], "turn");
    EXPECT_EQ(ctx().root.iterationDepth, 32);
    EXPECT_EQ(ctx().signals.pondering, 0);
    EXPECT_EQ(out, "\n");
}

TEST_F(PonderTest, WithoutPonderingTheDecisionSearchesFromScratch) {
    ASSERT_EQ(playMove(textToMove(gameBoard, "e7e5"), 0), 0);
    editParams().sd = 4;
    Move m = kNoMove;
    chooseMove(ctx(), m);
    EXPECT_EQ(countOf(out, "<already searched>"), 0) << out;
}

}  // namespace
}  // namespace timetest
