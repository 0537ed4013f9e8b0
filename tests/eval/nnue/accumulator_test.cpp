// The net's evaluation against the reference computed from the position
// alone, and the accumulators kept move by move against ones built from
// scratch: over search-like walks (make, unmake, null moves, evaluations
// skipped for several plies) in both rule sets, bughouse with large hands,
// and over lines that hold every special move. Each walk builds from scratch
// at its root only.
#include "eval/nnue/accumulator.h"

#include <cstring>
#include <random>
#include <string>

#include "board/setup.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "nnue_fixture.h"
#include "support/legal.h"

namespace nnuetest {
namespace {

class Accumulators : public NnueTest {
protected:
    // Evaluates b through the stack and checks it three ways: the score
    // against the reference, both perspectives' sums against a fresh build
    // and against the reference sums.
    void check(const std::string& where) {
        const nnue::Network& net = *nnue::activeNetwork();
        const nnue::Accumulator& a = nnue::currentAccumulator(net, b, stack, rootPly);
        nnue::Accumulator fresh;
        nnue::refreshAccumulator(net, b, fresh);
        for (Colour v = kWhite; v <= kBlack; ++v) {
            ASSERT_EQ(std::memcmp(a.values[v], fresh.values[v], sizeof fresh.values[v]), 0)
                << where << ": perspective " << v;
            const std::vector<int> reference = referenceAccumulator(weights, b, v);
            for (int i = 0; i < kHidden; ++i) ASSERT_EQ(a.values[v][i], reference[i]) << where << " at " << i;
        }
        ASSERT_EQ(nnue::outputOf(net, a, b.sideToMove), referenceEval(weights, b)) << where;
        ++checked;
    }

    // A search evaluates its root first (in check too): its entry is the one
    // built from scratch, unless it is current already.
    void startWalk(const std::string& where) {
        rootPly = b.ply;
        stack.refreshes = stack.updates = 0;
        check(where + " (the root)");
    }

    // A small search tree of random legal moves and null moves; most nodes
    // are evaluated, some not, so that an evaluation may catch up several
    // plies at once.
    void walk(std::mt19937& rng, int depth, std::string line) {
        if (rng() % 4 != 0) check(line);
        if (depth == 0) return;
        Move list[kMaxMoves];
        const int n = generateLegalMoves(b, list);
        const int children = 1 + int(rng() % 3);
        for (int k = 0; k < children && n > 0; ++k) {
            if (rng() % 8 == 0 && !isSideInCheck()) {
                b.makeNullMove();
                walk(rng, depth - 1, line + " null");
                b.unmakeNullMove();
                continue;
            }
            const Move m = list[rng() % n];
            b.makeMove(m);
            walk(rng, depth - 1, line + " " + qmtest::coordinateText(m));
            b.unmakeMove();
        }
        if (rng() % 2 == 0) check(line + " (after its children)");
    }

    bool isSideInCheck() const { return sideToMoveInCheck(b); }

    NetWeights weights = randomWeights(11);
    nnue::AccumulatorStack stack;
    int rootPly = 0;
    int checked = 0;
    void SetUp() override {
        NnueTest::SetUp();
        installNet(weights);
    }
};

TEST_F(Accumulators, RandomWalksInBothRuleSetsMatchAFreshBuildAtEveryPly) {
    std::mt19937 rng(2027);
    for (Rules rules : {Rules::Crazyhouse, Rules::Bughouse}) {
        for (int game = 0; game < 12; ++game) {
            b.resetBoard();
            useRules(b, rules);
            if (rules == Rules::Bughouse)
                for (Colour c = kWhite; c <= kBlack; ++c)
                    for (PieceType t = kPawn; t <= kQueen; ++t) b.setHolding(c, t, int(rng() % (t == kPawn ? 20 : 6)));
            // Down a random game, with a small search tree at every few plies.
            for (int ply = 0; ply < 60; ++ply) {
                Move list[kMaxMoves];
                const int n = generateLegalMoves(b, list);
                if (n == 0) break;
                if (ply % 6 == 0) {
                    const std::string where = "game " + std::to_string(game) + " ply " + std::to_string(ply);
                    startWalk(where);
                    walk(rng, 4, where);
                    if (HasFatalFailure()) return;
                    EXPECT_LE(stack.refreshes, 1) << "only the root is built from scratch";
                    EXPECT_GT(stack.updates, 0);
                }
                b.makeMove(list[rng() % n]);
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

// Every special move, with both colours: castling on both wings, en passant,
// promotions (with a capture, and under), a promoted piece captured into the
// hand as a pawn, drops, and captures that fill the hand. Each line is
// checked after every move, then after every take-back.
TEST_F(Accumulators, LinesWithEverySpecialMove) {
    struct Case {
        const char* position;
        const char* moves;
    };
    const Case cases[] = {
        {"r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R[] w KQkq", "e1g1 e8c8 g1h1 c8b8"},
        {"r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R[] w KQkq", "e1c1 e8g8"},
        {"4k3/8/8/3pP3/8/8/8/4K3[] w - d6", "e5d6 e8d7 e1e2 d7d6"},
        {"4k3/8/8/8/4pP2/8/8/4K3[] b - f3", "e4f3 e1f2 e8e7 f2f3"},
        {"1r2k3/P7/8/8/8/8/8/4K3[] w", "a7b8q e8e7 b8d8 e7d8 R@d1 d8e7 e1e2 P@d6"},
        {"4k3/8/8/8/8/8/p7/4K2R[] b K", "a2a1n e1g1 a1b3 g1g2"},
        {"3qk3/4P3/8/8/8/8/8/4K3[] w", "e7d8r e8d8 Q@d1 d8e7"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq", "e2e4 d7d5 e4d5 d8d5 P@c4 d5c4 f1c4 P@e3 d2e3"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[QQRRBBNNPPPPPPPPPPPPPPPPPPqqrrbbnnpppppppppppppppppp] w KQkq", "P@e3 P@e6 Q@h5 N@f6 h5f7 e8f7"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setupPosition(b, c.position)) << c.position;
        useCrazyhouseRules(b);
        std::string line = c.position;
        stack.clear();
        startWalk(line);
        std::istringstream in(c.moves);
        std::string text;
        int made = 0;
        while (in >> text) {
            const Move m = qmtest::findLegalMove(b, text);
            ASSERT_TRUE(isRealMove(m)) << "illegal " << text << " in " << line;
            b.makeMove(m);
            ++made;
            line += " " + text;
            check(line);
            if (HasFatalFailure()) return;
        }
        for (; made > 0; --made) {
            b.unmakeMove();
            check(line + " taken back to ply " + std::to_string(b.ply));
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(stack.refreshes, 1) << c.position;
    }
}

// A hand set between two plies of the game (bughouse: the partner's capture)
// is not in the moves. A walk across it finds the hands wrong at its end,
// builds afresh, and leaves none of the entries it made on the way: the
// position before the drop (with the knight in hand) is built right too.
TEST_F(Accumulators, AHandSetBetweenMovesIsNotMissed) {
    useBughouseRules(b);
    ASSERT_TRUE(qmtest::playLegalMoves(b, "e2e4"));
    startWalk("after e2e4");
    ASSERT_TRUE(qmtest::playLegalMoves(b, "e7e5"));
    b.setHolding(kWhite, kKnight, 1);
    ASSERT_TRUE(qmtest::playLegalMoves(b, "N@f3"));
    check("the knight passed and dropped");
    b.unmakeMove();
    check("the knight back in hand");
}

}  // namespace
}  // namespace nnuetest
