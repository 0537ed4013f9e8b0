// Perft against the reference counts of tests/data/perft-crazyhouse.tsv, on
// which two independent rule implementations agree. Each row is reached by
// playing its moves from the initial position.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "helpers.h"
#include "board/verify.h"
#include "movegen/perft.h"

namespace mgtest {
namespace {

struct PerftRow {
    int id = 0;
    std::string moves;
    std::string fen;
    std::uint64_t counts[5] = {};  // counts[d] for d = 1..4; 0 when not given
    bool has[5] = {};
};

std::vector<PerftRow> loadRows() {
    std::vector<PerftRow> rows;
    std::ifstream in(std::string(QM_TEST_DATA) + "/perft-crazyhouse.tsv");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, '\t')) fields.push_back(f);
        if (fields.size() < 7) continue;
        PerftRow row;
        row.id = std::stoi(fields[0]);
        row.moves = fields[2];
        row.fen = fields[3];
        for (int d = 1; d <= 4 && 3 + d < int(fields.size()); ++d) {
            if (fields[3 + d].empty()) continue;
            row.counts[d] = std::stoull(fields[3 + d]);
            row.has[d] = true;
        }
        rows.push_back(row);
    }
    return rows;
}

class Perft : public BoardTest {
protected:
    // Sets up the row and checks every depth from 1 to maxDepth for which the
    // row gives a count and that the filter accepts.
    template <typename Filter>
    int check(int maxDepth, Filter accept) {
        std::vector<PerftRow> rows = loadRows();
        EXPECT_GE(rows.size(), 150u);
        int checked = 0;
        for (const PerftRow& row : rows) {
            placeInitialPosition(board);
            useCrazyhouseRules(board);
            if (!playLegalMoves(board, row.moves)) {
                ADD_FAILURE() << "row " << row.id << ": cannot play " << row.moves;
                continue;
            }
            for (int d = 1; d <= maxDepth; ++d) {
                if (!row.has[d] || !accept(row, d)) continue;
                EXPECT_EQ(perft(board, d), row.counts[d]) << "row " << row.id << " depth " << d << " " << row.fen;
                ++checked;
            }
        }
        return checked;
    }
};

TEST_F(Perft, DepthBelowOneCountsOne) {
    EXPECT_EQ(perft(board, 0), 1u);
    EXPECT_EQ(perft(board, -3), 1u);
    EXPECT_EQ(perft(board, 1), 20u);
}

int questions = 0;
bool neverStop() {
    ++questions;
    return false;
}
bool stopAtOnce() {
    ++questions;
    return true;
}

// The count that may be stopped: asked along the way, it counts as perft
// does while the answer is no, and ends at the first yes with the Board as
// it was.
TEST_F(Perft, AStopThatIsNeverGivenCountsAsPerft) {
    std::uint64_t leaves = 0;
    questions = 0;
    ASSERT_TRUE(perft(board, 4, neverStop, leaves));
    EXPECT_EQ(leaves, 197281u);
    EXPECT_GT(questions, 0);
    ASSERT_TRUE(perft(board, 0, neverStop, leaves));
    EXPECT_EQ(leaves, 1u);
}

TEST_F(Perft, AStopEndsTheCountAtOnceAndLeavesTheBoardAsItWas) {
    ASSERT_TRUE(playLegalMoves(board, "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 P@e6"));
    static Board before;
    board.copyBoard(before);
    std::uint64_t leaves = 0;
    questions = 0;
    EXPECT_FALSE(perft(board, 100, stopAtOnce, leaves));
    EXPECT_EQ(questions, 1);
    char why[kVerifyTextSize];
    EXPECT_TRUE(sameBoard(before, board, why)) << why;
}

// Every row at depths 1 and 2, and depth 3 on the rows with up to 500000 leaves
// there (91 of the 150 rows, all features represented).
TEST_F(Perft, ReferenceRows) {
    int checked = check(3, [](const PerftRow& row, int d) { return d < 3 || row.counts[3] <= 500000; });
    EXPECT_GT(checked, 300);
}

// Everything at depth 3 and 4; run through the "slow" test label.
TEST_F(Perft, DISABLED_SlowReferenceRowsToDepthFour) {
    auto start = std::chrono::steady_clock::now();
    std::uint64_t leaves = 0;
    int checked = check(4, [&](const PerftRow& row, int d) {
        if (d >= 3) leaves += row.counts[d];
        return d >= 3;
    });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("perft: %d counts at depth 3-4, %llu leaves in %.1f s (%.0f leaves/s)\n", checked,
                (unsigned long long)leaves, seconds, double(leaves) / seconds);
    EXPECT_GT(checked, 160);
}

}  // namespace
}  // namespace mgtest
