// The root search's several lines (MultiPV): the k best root moves, each
// with its exact score and a line of its own that starts with it, ranked
// best first, whatever the profile; with the selectivity off every line's
// score is its move's minimax score and the k scores are the k best of all.
#include <algorithm>
#include <functional>
#include <vector>

#include "search_fixture.h"

namespace searchtest {
namespace {

class MultiPv : public SearchTest {
protected:
    void TearDown() override {
        ctx().strong.selective = true;
        SearchTest::TearDown();
    }

    // A search of gameBoard's position to iteration depth - 1 for k lines.
    Move searchLines(int depth, int k, int& score) {
        resetCounters();
        gameBoard.copyBoard(ctx().board);
        editParams().sd = depth;
        ctx().signals.stopSearch = ctx().signals.searchAgain = ctx().signals.moveNow = false;
        RootOptions options;
        options.multiPv = k;
        Move best = kNoMove;
        rootSearch(ctx(), 32, best, score, options);
        ctx().signals.stopSearch = false;  // raised at the depth limit
        return best;
    }

    // Every line is legal from the root and the lines start with k
    // different moves, ranked by score.
    static void expectWellFormed(const RootLines& lines) {
        std::vector<Move> firsts;
        for (int j = 0; j < lines.count; ++j) {
            const RootLine& line = lines.line[j];
            ASSERT_GE(line.length, 1) << j;
            EXPECT_EQ(line.pv[0], line.move) << j;
            if (j > 0) {
                EXPECT_GE(lines.line[j - 1].score, line.score) << j;
            }
            firsts.push_back(line.move);
            Board b;
            gameBoard.copyBoard(b);
            for (int i = 0; i < line.length; ++i) {
                ASSERT_TRUE(isLegalMove(b, line.pv[i])) << "line " << j << " move " << i;
                b.makeMove(line.pv[i]);
            }
        }
        std::sort(firsts.begin(), firsts.end());
        EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());
    }
};

const struct Case {
    const char* what;
    const char* fen;
    int depth;  // the search's sd: its last iteration is depth - 1
    int lines;
} kCases[] = {
    {"drops in both hands", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] w KQkq - 0 5", 4, 3},
    {"a piece in hand against a rook", "4k3/8/8/3q4/8/8/3R4/4K3[N] w - - 0 1", 5, 4},
    {"a mate among the lines", "6k1/5ppp/8/8/8/8/5PPP/6K1[R] w - - 0 1", 4, 3},
    {"more lines than moves", "7k/8/6K1/8/8/8/6P1/8[] w - - 0 1", 5, 20},
};

TEST_F(MultiPv, TheLinesAreTheBestMovesWithTheirMinimaxScores) {
    chooseProfile(Profile::Strong);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        setPosition(c.fen);
        ctx().strong.selective = false;
        int score = 0;
        const Move best = searchLines(c.depth, c.lines, score);
        const RootLines& lines = ctx().root.lines;

        Move list[kMaxMoves];
        const int n = generateLegalMoves(ctx().board, list);
        ASSERT_EQ(lines.count, std::min(n, c.lines));
        expectWellFormed(lines);
        EXPECT_EQ(best, lines.line[0].move);
        EXPECT_EQ(score, lines.line[0].score);

        // The last iteration's depth at the root, in quarter plies.
        const int rootDepth = iterationDepthQuarterPlies(c.depth - 1);
        std::vector<int> all;
        for (int i = 0; i < n; ++i) {
            ctx().board.makeMove(list[i]);
            const int v = -minimax(ctx(), rootDepth - 4, 1);
            ctx().board.unmakeMove();
            all.push_back(v);
            for (int j = 0; j < lines.count; ++j) {
                if (lines.line[j].move == list[i]) {
                    EXPECT_EQ(lines.line[j].score, v) << j;
                }
            }
        }
        std::sort(all.begin(), all.end(), std::greater<int>());
        for (int j = 0; j < lines.count; ++j) EXPECT_EQ(lines.line[j].score, all[std::size_t(j)]) << j;
    }
}

// The selective searches of both profiles keep the same shape: k legal
// lines of k different moves, best first, the best line the search's answer.
TEST_F(MultiPv, BothProfilesGiveRankedLinesOfDifferentMoves) {
    for (Profile profile : {Profile::Classic, Profile::Strong}) {
        chooseProfile(profile);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.what) + " " + profileName(profile));
            setPosition(c.fen);
            int score = 0;
            const Move best = searchLines(c.depth + 1, c.lines, score);
            const RootLines& lines = ctx().root.lines;
            Move list[kMaxMoves];
            ASSERT_EQ(lines.count, std::min(generateLegalMoves(ctx().board, list), c.lines));
            expectWellFormed(lines);
            EXPECT_EQ(best, lines.line[0].move);
        }
    }
}

// Each completed iteration reports its k lines ranked from 1; one line is
// the search's own line.
TEST_F(MultiPv, EveryIterationReportsItsLinesInRank) {
    chooseProfile(Profile::Strong);
    editMode().analyzeMode = true;  // every thinking line goes out
    setPosition(kCases[0].fen);
    int score = 0;
    searchLines(4, 3, score);
    editMode().analyzeMode = false;
    // Iterations 1 to 3, three lines each, in the engine's own dialect.
    std::vector<int> depths;
    std::size_t at = 0;
    while (at < captured.size()) {
        const std::size_t end = captured.find_first_of("\r\n", at);
        const std::string line = captured.substr(at, end - at);
        int depth = 0;
        if (std::sscanf(line.c_str(), "%d", &depth) == 1) depths.push_back(depth);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    EXPECT_EQ(depths, (std::vector<int>{1, 1, 1, 2, 2, 2, 3, 3, 3})) << captured;
}

}  // namespace
}  // namespace searchtest
