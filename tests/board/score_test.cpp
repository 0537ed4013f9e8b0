// The shared scores: the mate distance written into a score and read back.
#include <gtest/gtest.h>

#include "board/score.h"

namespace {

TEST(ScoreTest, MateDistancesRoundTripAndStayMateScores) {
    // The search reaches far fewer than 1000 moves; every distance it can
    // score must read back as itself and stay beyond the mate bound.
    for (int moves = 0; moves < 1000; ++moves) {
        const int score = mateScore(moves);
        ASSERT_TRUE(isMateScore(score)) << moves;
        ASSERT_TRUE(isMateScore(-score)) << moves;
        EXPECT_EQ(mateInMoves(score), moves);
        EXPECT_EQ(mateInMoves(-score), -moves);
    }
    EXPECT_EQ(mateScore(0), -kMatedScore);
}

}  // namespace
