// A weakened root search: it plays a legal move from its lines within its
// node budget, never one that gives a piece away or misses a mate in one,
// the same move for the same seed, and the best line at full strength.
#include <set>
#include <string>

#include "board/attacks.h"
#include "eval/nnue/nnue_fixture.h"
#include "notation/notation.h"
#include "search/skill.h"
#include "search_fixture.h"

namespace searchtest {
namespace {

class SkillSearch : public SearchTest {
protected:
    // A standalone search of gameBoard at `level` with the seed fixed, from
    // a new game's state (empty table, fresh histories); `lines` asks for
    // that many lines (0: the level's own). A weakened search ends at its
    // budget; full strength at its iterations.
    Move play(double level, std::uint64_t seed, int lines = 0, int iterations = 40) {
        resetCounters();
        gameBoard.copyBoard(ctx().board);
        ttClear();
        resetForNewGame(ctx());
        editMode().skillSeed = seed;
        ctx().signals.stopSearch = ctx().signals.searchAgain = ctx().signals.moveNow = false;
        RootOptions options;
        options.standalone = true;
        options.skillLevel = level;
        options.multiPv = lines;
        Move best = kNoMove;
        int score = 0;
        rootSearch(ctx(), iterations, best, score, options);
        ctx().signals.stopSearch = false;
        return best;
    }
    static std::string text(Move m) {
        char t[16];
        moveToText(m, t);
        return t;
    }
    static long long nodes() { return ctx().counters.searches + ctx().counters.quiesces; }
    // The score of the line that starts with m; kNoScore for none.
    static int lineScore(Move m) {
        const RootLines& lines = ctx().root.lines;
        for (int j = 0; j < lines.count; ++j)
            if (lines.line[j].move == m) return lines.line[j].score;
        return kNoScore;
    }
};

const struct Position {
    const char* what;
    const char* fen;
} kPositions[] = {
    {"the start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1"},
    {"drops in both hands", "r1bqkb1r/pppp1ppp/2n2n2/8/2B1P3/5N2/PPP2PPP/RNBQK2R[Pp] w KQkq - 0 5"},
    {"a piece in hand against a rook", "4k3/8/8/3q4/8/8/3R4/4K3[N] w - - 0 1"},
    {"pins and a pawn in each hand", "r2qk2r/ppp2ppp/2n5/3p4/1b1P2b1/2N2N2/PPP2PPP/R1BQKB1R[Pp] b KQkq - 0 7"},
};

TEST_F(SkillSearch, EveryLevelPlaysALegalMoveOfItsLinesWithinItsBudget) {
    chooseProfile(Profile::Strong);
    for (const Position& p : kPositions)
        for (double level : {0.0, 3.0, 7.5, 10.0, 14.0}) {
            SCOPED_TRACE(std::string(p.what) + " level " + std::to_string(level));
            setPosition(p.fen);
            const Move m = play(level, 7);
            Move list[kMaxMoves];
            const int n = generateLegalMoves(ctx().board, list);
            EXPECT_TRUE(isLegalMove(ctx().board, m));
            EXPECT_EQ(ctx().root.lines.count, std::min(n, kSkillLines));
            EXPECT_NE(lineScore(m), kNoScore);
            // The first iteration is always searched whole; the budget ends
            // the search soon after it is spent.
            if (level >= 7.5) {
                EXPECT_GE(nodes(), skillNodeBudget(level));
                EXPECT_LE(nodes(), skillNodeBudget(level) + 64);
            }
        }
}

// The Scandinavian's queen, attacked by the knight: every move but a queen
// move leaves it to be taken. With every legal move a line of its own, the
// weakened levels still move the queen, and to no square where it falls.
TEST_F(SkillSearch, NoMiddleLevelLeavesTheQueenEnPrise) {
    chooseProfile(Profile::Strong);
    setPosition("rnb1kbnr/ppp1pppp/8/3q4/8/2N5/PPPP1PPP/R1BQKBNR[Pp] b KQkq - 1 3");
    const Square queen = qmtest::sq("d5");
    for (double level : {0.0, 5.0, 10.0, 15.0})
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed));
            const Move m = play(level, seed, kMaxMultiPv);
            ASSERT_GT(ctx().root.lines.count, 20);  // every move, the blunders among them
            EXPECT_EQ(moveFrom(m), queen) << text(m);
            EXPECT_GE(lineScore(m), ctx().root.lines.line[0].score - 160);
            Board after;
            ctx().board.copyBoard(after);
            after.makeMove(m);
            EXPECT_EQ(attackersOf(after, moveTo(m)) & after.byColour[kWhite], 0u) << "the queen falls on " << text(m);
        }
}

TEST_F(SkillSearch, EveryLevelPlaysAMateInOne) {
    chooseProfile(Profile::Strong);
    setPosition("6k1/5ppp/8/8/8/8/5PPP/6K1[R] w - - 0 1");
    for (int level = kMinSkillLevel; level <= kFullSkillLevel; level += 4)
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed));
            const Move m = play(level, seed);
            Board after;
            ctx().board.copyBoard(after);
            ASSERT_TRUE(isLegalMove(after, m));
            after.makeMove(m);
            Move replies[kMaxMoves];
            EXPECT_EQ(generateLegalMoves(after, replies), 0) << text(m);
        }
}

TEST_F(SkillSearch, TheSameSeedPlaysTheSameMoveAndOtherSeedsVary) {
    chooseProfile(Profile::Strong);
    // The start: its best lines are close, so every level has a choice.
    setPosition(kPositions[0].fen);
    for (double level : {3.0, 8.0}) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::set<Move> played;
        for (std::uint64_t seed = 1; seed <= 16; ++seed) {
            const Move m = play(level, seed);
            const long long n = nodes();
            EXPECT_EQ(play(level, seed), m) << seed;
            EXPECT_EQ(nodes(), n) << seed;
            played.insert(m);
        }
        EXPECT_GE(played.size(), 2u);
    }
}

// At full strength the lines are searched as asked and the best is played,
// whatever the seed; below it, the same lines do not always give the best.
TEST_F(SkillSearch, FullStrengthPlaysTheBestLine) {
    chooseProfile(Profile::Strong);
    setPosition(kPositions[0].fen);
    int notBest = 0;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        const Move full = play(kFullSkillLevel, seed, kSkillLines, 7);
        EXPECT_EQ(full, ctx().root.lines.line[0].move) << seed;
        const Move weak = play(2, seed, kSkillLines, 7);
        if (weak != ctx().root.lines.line[0].move) ++notBest;
    }
    EXPECT_GT(notBest, 0);
}

// The levels were measured with the hand-written evaluation, so a weakened
// search evaluates by hand even with a net loaded for its board (crazyhouse,
// or bughouse with the bughouse slot's net): the same move and nodes as
// without the net, and no accumulator built. Full strength uses the net.
TEST_F(SkillSearch, WeakenedLevelsEvaluateByHandWithANetLoaded) {
    chooseProfile(Profile::Strong);
    for (const nnue::NetSlot slot : {nnue::NetSlot::Crazyhouse, nnue::NetSlot::Bughouse}) {
        const bool crazy = slot == nnue::NetSlot::Crazyhouse;
        SCOPED_TRACE(crazy ? "crazyhouse" : "bughouse");
        setPosition(kPositions[1].fen, "", crazy);
        const Move byHand = play(10.0, 7);
        const long long nodesByHand = nodes();
        nnuetest::installNet(nnuetest::randomWeights(11), slot);
        ctx().strong.accumulators.clear();
        ctx().strong.accumulators.refreshes = ctx().strong.accumulators.updates = 0;
        EXPECT_EQ(play(10.0, 7), byHand);
        EXPECT_EQ(nodes(), nodesByHand);
        EXPECT_EQ(ctx().strong.accumulators.refreshes + ctx().strong.accumulators.updates, 0);
        play(kFullSkillLevel, 7, 0, 5);
        EXPECT_GT(ctx().strong.accumulators.updates, 0);
        nnuetest::unloadNets();
    }
}

}  // namespace
}  // namespace searchtest
