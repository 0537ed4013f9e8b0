// The scores that cross layers: centipawns for the side to move, the fixed
// values the search returns, the mate bound and the mate distances.
//
// A mated node scores kMatedScore (in bughouse plus the material the mated
// side misses in hand) and every node of the losing side moves its score
// kMateStep towards 0 on the way up, so at the root a mate in N moves scores
// mateScore(N) = 30000 - 10 N and being mated in N scores -mateScore(N).
// Every score at or beyond +-kMateScoreBound is a mate score.
#pragma once

constexpr int kIllegalScore = 32000;     // the side not to move is in check
constexpr int kNoScore = -32000;         // start value of best: no move played yet
constexpr int kMateScore = 30000;        // mate on the board, seen by the mating side
constexpr int kMatedScore = -kMateScore;  // mated here (plus material missing in hand)
constexpr int kMateScoreBound = 20000;   // |score| >= this is a mate score
// Only the losing side's nodes step a mate score towards 0, so a mate one
// move (two plies) further is 10 closer to 0.
constexpr int kMateStep = 10;

// No real score reaches the fixed ones: the first legal move searched always
// raises kNoScore, and an illegal move (-kIllegalScore for its mover) never
// beats a legal one.
static_assert(kNoScore < kMatedScore && kIllegalScore > kMateScore);

constexpr bool isMateScore(int score) { return score >= kMateScoreBound || score <= -kMateScoreBound; }

// The score of a mate in `moves` moves, for the mating side.
constexpr int mateScore(int moves) { return kMateScore - kMateStep * moves; }

// Moves to mate of a mate score: N for mate in N, -N for mated in N (rounded
// to the nearest count: a bughouse mate is pulled towards 0 by the pieces the
// mated side lacks in hand). Only for isMateScore(score).
constexpr int mateInMoves(int score) {
    const int magnitude = score < 0 ? -score : score;
    int moves = (-kMatedScore - magnitude + kMateStep / 2) / kMateStep;
    if (moves < 0) moves = 0;
    return score < 0 ? -moves : moves;
}
