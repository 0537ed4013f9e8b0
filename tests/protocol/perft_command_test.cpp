#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "movegen/legality.h"
#include "movegen/perft.h"
#include "notation/notation.h"

namespace qmtest {
namespace {

struct Row {
    std::string moves;
    std::vector<std::string> counts;  // perft 1, 2, 3 as text
};

std::vector<Row> referenceRows() {
    std::ifstream in(std::string(QM_TEST_DATA) + "/perft-crazyhouse.tsv");
    std::vector<Row> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        if (f.size() < 7) continue;
        rows.push_back({f[2], {f[4], f[5], f[6]}});
    }
    return rows;
}

class PerftCommandTest : public EngineTest {
protected:
    void playInForce(const std::string& moves) {
        run("variant crazyhouse");
        run("force");
        std::stringstream ss(moves);
        std::string m;
        // A move may end the game by mate ("1-0 {White Mates}"); none may be refused.
        while (ss >> m) {
            const std::string out = run(m);
            ASSERT_EQ(out.find("Illegal"), std::string::npos) << m;
            ASSERT_EQ(out.find("Tried"), std::string::npos) << m;
        }
    }
};

// "perft N" through the interpreter against the reference counts, after the
// row's moves were given in force mode as a GUI gives them.
TEST_F(PerftCommandTest, MatchesTheReferenceFile) {
    const std::vector<Row> rows = referenceRows();
    ASSERT_GT(rows.size(), 100u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.moves);
        resetEngine();
        playInForce(r.moves);
        for (int depth = 1; depth <= 2; ++depth)
            EXPECT_EQ(run("perft " + std::to_string(depth)),
                      "perft " + std::to_string(depth) + " " + r.counts[depth - 1] + "\n");
    }
}

TEST_F(PerftCommandTest, DepthBelowOne) {
    for (const char* line : {"perft 0", "perft -3", "perft", "perft x", "divide 0", "divide -1", "divide"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), "perft 0 1\n");
    }
}

// Outside a game, after start-up, on the initial position.
TEST_F(PerftCommandTest, WorksOutsideAGame) {
    ASSERT_EQ(mode().gameInProgress, 0);
    EXPECT_EQ(run("perft 3"), "perft 3 8902\n");
}

// The divide lines are the legal moves in legal-list order, each with its own
// count; the closing line is their sum.
TEST_F(PerftCommandTest, DivideListsEveryLegalMove) {
    playInForce("e2e4 d7d5 e4d5 d8d5");
    const std::string out = run("divide 2");
    Move list[512];
    const int n = generateLegalMoves(gameBoard, list);
    std::stringstream lines(out);
    std::string line;
    std::uint64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        char text[8];
        moveToText(list[i], text);
        gameBoard.makeMove(list[i]);
        const std::uint64_t count = perft(gameBoard, 1);
        gameBoard.unmakeMove();
        EXPECT_EQ(line, std::string(text) + " " + std::to_string(count));
        sum += count;
    }
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "perft 2 " + std::to_string(sum));
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(run("perft 2"), "perft 2 " + std::to_string(sum) + "\n");
}

TEST_F(PerftCommandTest, DivideAtDepthOne) {
    const std::string out = run("divide 1");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 21);
    EXPECT_NE(out.find("e2e4 1\n"), std::string::npos);
    EXPECT_NE(out.find("g1f3 1\n"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 11), "perft 1 20\n");
}

// Counting leaves the game as it was, also in the middle of a game.
TEST_F(PerftCommandTest, LeavesTheGameAsItWas) {
    playInForce("e2e4 d7d5 e4d5 g8f6");
    static Board before;
    gameBoard.copyBoard(before);
    run("divide 3");
    run("perft 3");
    EXPECT_EQ(gameBoard.hashKey, before.hashKey);
    EXPECT_EQ(gameBoard.ply, before.ply);
    EXPECT_EQ(gameBoard.sideToMove, before.sideToMove);
    EXPECT_EQ(gameBoard.material, before.material);
    EXPECT_EQ(std::memcmp(gameBoard.squares, before.squares, sizeof before.squares), 0);
    EXPECT_EQ(std::memcmp(gameBoard.attackCount, before.attackCount, sizeof before.attackCount), 0);
    EXPECT_EQ(std::memcmp(gameBoard.holdings, before.holdings, sizeof before.holdings), 0);
    EXPECT_EQ(run("g1f3"), "");  // the game goes on from the same position
}

// A line that arrives while counting ends the count without a total (perft
// 100 would never end) and is left for the polls, which carry it out next;
// the end of the input stands for "quit" and does the same.
TEST_F(PerftCommandTest, InputWhileCountingStopsTheCountAndIsCarriedOutNext) {
    playInForce("e2e4 d7d5 e4d5 g8f6");
    static Board before;
    gameBoard.copyBoard(before);
    setLineHandler(interpretCommand);
    for (const char* command : {"perft 100", "divide 100"}) {
        SCOPED_TRACE(command);
        feedInput("b1c3\n");
        EXPECT_EQ(run(command), "perft interrupted\n");
        EXPECT_EQ(queuedLineCount(), 1);
        EXPECT_EQ(gameBoard.hashKey, before.hashKey);
        EXPECT_EQ(std::memcmp(gameBoard.squares, before.squares, sizeof before.squares), 0);
        EXPECT_EQ(pollInput(), 1);
        EXPECT_EQ(gameBoard.squares[makeSquare(2, 2)], kKnight);  // the waiting move was played
        run("undo");
    }
    feedInput("quit\n");
    EXPECT_EQ(run("perft 100"), "perft interrupted\n");
    EXPECT_EQ(exitStatus, -1);
    pollInput();
    EXPECT_EQ(exitStatus, 0);

    resetEngine();
    feedEndOfInput();
    EXPECT_EQ(run("divide 100"), "perft interrupted\n");
    pollInput();
    EXPECT_EQ(exitStatus, 0);
}

// In bughouse the hands come from "holding": a pawn in White's hand adds a
// drop on each of the 32 empty squares of ranks 3 to 6.
TEST_F(PerftCommandTest, CountsInTheGamesVariant) {
    run("variant bughouse");
    run("holding [P] []");
    EXPECT_EQ(run("perft 1"), "perft 1 52\n");
    // A capture in bughouse puts nothing in hand: after e4 d5 exd5 White has
    // no drop among its replies, while crazyhouse gives it pawn drops.
    run("holding [] []");
    run("force");
    run("e2e4");
    run("d7d5");
    run("e4d5");
    const std::string bug = run("perft 2");
    run("variant crazyhouse");
    run("force");
    run("e2e4");
    run("d7d5");
    run("e4d5");
    const std::string zh = run("perft 2");
    EXPECT_NE(bug, zh);
}

}  // namespace
}  // namespace qmtest
