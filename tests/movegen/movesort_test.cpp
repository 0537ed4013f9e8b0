/*
 * Runs sortMovesByScore on small hand-written score lists and checks that moves and scores are
 * reordered together, highest score first, with equal scores keeping their original order.
 */
#include "movegen/movesort.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MoveSort, HighestFirstAndTiesKeepTheirOrder) {
    struct Case {
        std::vector<int> scores;
        std::vector<int> order;  // original indices after sorting
    } cases[] = {
        {{}, {}},
        {{5}, {0}},
        {{1, 2, 3}, {2, 1, 0}},
        {{3, 2, 1}, {0, 1, 2}},
        {{0, 7, 0, 7, -3}, {1, 3, 0, 2, 4}},
        {{-32000, 40, 40, 29990, -5}, {3, 1, 2, 4, 0}},
        {{2, 2, 2, 2}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<Move> moves;
        std::vector<int> scores = c.scores;
        // Each move encodes its starting index, so scores {0, 7, 0, 7, -3} must leave moves 101,
        // 103, 100, 102, 104.
        for (std::size_t i = 0; i < scores.size(); ++i) moves.push_back(Move(100 + i));
        sortMovesByScore(moves.data(), scores.data(), int(scores.size()));
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(moves[i], Move(100 + c.order[i])) << i;
            EXPECT_EQ(scores[i], c.scores[c.order[i]]) << i;
        }
    }
}

}  // namespace
