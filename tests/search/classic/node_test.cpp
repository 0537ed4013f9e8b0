// The node search on small positions: fixed scores, the mate ladder, the
// bughouse score without a mate, the extensions seen through the depths the
// children store, the null move and the per-ply guards.
#include "search/search_fixture.h"

namespace searchtest {
namespace {

class NodeSearch : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        ctx().root.iterationDepth = 0;  // far from the root unless a test says otherwise
    }
    int search(int alpha, int beta, int depth, int ply = 1, int nullChild = 0) {
        return classic::alphaBeta(ctx(), alpha, beta, depth, ply, nullChild);
    }
    // The entry a child position stored, after making `text` on ctx().board.
    std::optional<TTEntry> childEntry(const char* text) {
        Move m = findLegalMove(ctx().board, text);
        EXPECT_TRUE(isRealMove(m)) << text;
        ctx().board.makeMove(m);
        const std::optional<TTEntry> e = ttProbe(ctx().board);
        ctx().board.unmakeMove();
        return e;
    }
};

// Black is mated in crazyhouse: every depth, even below one ply, expands the
// node in check and finds no evasion.
TEST_F(NodeSearch, MatedNodeScoresMinus29990AtEveryDepthAndStoresIt) {
    struct Case {
        int depth, alpha, beta, storedDepth;
    } cases[] = {
        // Inside the window the score is exact at the node's depth (0 at least);
        // failing low it is stored as an exact mate for every depth.
        {-4, -32000, 32000, 0}, {0, -32000, 32000, 0}, {3, -32000, 32000, 3},
        {8, -32000, 32000, 8},  {16, -32000, 32000, 16}, {8, -100, 100, kMateDepth},
    };
    for (const Case& c : cases) {
        ttClear();
        setPosition("7k/6Q1/6K1/8/8/8/8/8 b - -");
        EXPECT_EQ(search(c.alpha, c.beta, c.depth), -29990) << c.depth;
        const std::optional<TTEntry> e = ttProbe(ctx().board);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->bound(), kBoundExact);
        EXPECT_EQ(e->depth, c.storedDepth) << c.depth;
        EXPECT_EQ(e->score, -29990);
    }
}

TEST_F(NodeSearch, MateScoresMoveTenTowardsZeroPerPly) {
    struct Case {
        const char* fen;
        int depth;
        int expected;
    } cases[] = {
        // White mates at once (Qg7 or Qh7): the parent of the mated node.
        {"7k/Q7/6K1/8/8/8/8/8 w - -", 4, 29990},
        // Black's only move Kb8 runs into Rh8 mate.
        {"k7/8/1K6/8/8/8/8/7R b - -", 24, -29980},
    };
    for (const Case& c : cases) {
        ttClear();
        setPosition(c.fen);
        EXPECT_EQ(search(-32000, 32000, c.depth), c.expected) << c.fen;
    }
}

TEST_F(NodeSearch, BughouseBlockableCheckWithoutMoveIsNotAMate) {
    // The rook's check along the back rank could be blocked by a dropped piece.
    const char* fen = "R6k/6pp/8/8/8/8/8/7K b - -";
    setPosition(fen, "", false);
    EXPECT_EQ(search(-32000, 32000, 8), -18000);
    ttClear();
    setPosition(fen, "", true);
    EXPECT_EQ(search(-32000, 32000, 8), -29990);
}

TEST_F(NodeSearch, BughouseSmotheredMateCountsThePiecesMissingInHand) {
    setPosition("6rk/5Npp/8/8/8/8/8/7K b - -", "", false);
    int missing = shared::missingInHand(ctx().board, kWhite);
    EXPECT_GT(missing, 0);
    EXPECT_EQ(search(-32000, 32000, 8), missing - 29990);
}

TEST_F(NodeSearch, KingLeftInCheckReturns32000BeforeTheTable) {
    setPosition("R6k/8/8/8/8/8/8/7K w - -");
    ttStore(ctx().board, 20, kNoMove, 5, -32000, 32000);
    EXPECT_EQ(search(-32000, 32000, 8), 32000);
    EXPECT_EQ(ctx().counters.searches, 1);
    EXPECT_EQ(ctx().counters.ttHits, 0);
    EXPECT_EQ(classic::quiesce(ctx(), -32000, 32000, 1), 32000);
}

TEST_F(NodeSearch, ExactEntryOfEnoughDepthAnswersTheNode) {
    setPosition("4k3/8/8/8/8/8/8/4K3 w - -");
    ttStore(ctx().board, 8, kNoMove, 123, -32000, 32000);
    EXPECT_EQ(search(-32000, 32000, 8), 123);
    EXPECT_EQ(ctx().counters.ttHits, 1);
    EXPECT_EQ(ctx().counters.searches, 1);
}

TEST_F(NodeSearch, HorizonAndDeepPliesGoToQuiescenceWithADepth3Entry) {
    struct Case {
        int depth, ply;
    } cases[] = {{3, 1}, {0, 1}, {-8, 1}, {16, 33}};
    for (const Case& c : cases) {
        ttClear();
        setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
        int expected = classic::quiesce(ctx(), -50, 50, c.ply);
        ttClear();
        EXPECT_EQ(search(-50, 50, c.depth, c.ply), expected) << c.depth << " " << c.ply;
        const std::optional<TTEntry> e = ttProbe(ctx().board);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->depth, 3);
    }
}

// White's only reply to the rook's check is Ng1. Its child stores the depth it
// was searched at, which shows the step, the check extension near the root and
// the single-reply extension.
TEST_F(NodeSearch, CheckAndSingleReplyExtensionsSetTheChildDepth) {
    struct Case {
        const char* fen;
        const char* reply;
        int iteration;
        bool hashFirst;
        int expectedDepth;
    } cases[] = {
        {"7k/8/8/8/8/7N/6PP/r6K w - -", "h3g1", 10, false, 8 - 4 + 3 + 2},
        {"7k/8/8/8/8/7N/6PP/r6K w - -", "h3g1", 0, false, 8 - 4 + 2},
        // The hash move in front of its own duplicate still counts as one reply.
        {"7k/8/8/8/8/7N/6PP/r6K w - -", "h3g1", 10, true, 8 - 4 + 3 + 2},
        // Two replies (Ng1, Kg2): the check extension only.
        {"7k/8/8/8/8/7N/7P/r6K w - -", "h1g2", 10, false, 8 - 4 + 3},
        {"7k/8/8/8/8/7N/7P/r6K w - -", "h1g2", 0, false, 8 - 4},
    };
    for (const Case& c : cases) {
        ttClear();
        setPosition(c.fen);
        ctx().root.iterationDepth = c.iteration;
        if (c.hashFirst) ttStore(ctx().board, 0, findLegalMove(ctx().board, c.reply), 0, -32000, 32000);
        search(-32000, 32000, 8);
        const std::optional<TTEntry> e = childEntry(c.reply);
        ASSERT_TRUE(e) << c.fen;
        EXPECT_EQ(e->depth, c.expectedDepth) << c.fen << " iteration " << c.iteration;
    }
}

// From the opening position with a window far below the score, the null move
// fails high at once: the node stores no move. Without the null move the node
// has to find a real move that reaches beta.
TEST_F(NodeSearch, NullMoveCutsAndNullreductZeroSwitchesItOff) {
    const char* fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    setPosition(fen);
    editParams().nullreduct = 2;
    int withNull = search(-1000, -999, 16);
    std::optional<TTEntry> e = ttProbe(ctx().board);
    ASSERT_TRUE(e);
    EXPECT_GE(withNull, -999);
    EXPECT_FALSE(isRealMove(e->move));
    EXPECT_EQ(e->bound(), kBoundLower);
    // The reply to the null move stood pat and stored its position.
    ctx().board.makeNullMove();
    EXPECT_TRUE(ttProbe(ctx().board));
    ctx().board.unmakeNullMove();

    ttClear();
    historyReset(ctx().history);
    resetCounters();
    setPosition(fen);
    editParams().nullreduct = 0;
    int without = search(-1000, -999, 16);
    e = ttProbe(ctx().board);
    ASSERT_TRUE(e);
    EXPECT_GE(without, -999);
    EXPECT_TRUE(isRealMove(e->move));
    ctx().board.makeNullMove();
    EXPECT_FALSE(ttProbe(ctx().board));
    ctx().board.unmakeNullMove();
}

// A selective node that may not stand pat: White has just lost a knight for a
// pawn on e5 (Nxe5 dxe5). The reply to a null move stands pat anyway.
TEST_F(NodeSearch, NullChildStandsPatWhereOthersMayNot) {
    setPosition("rnbqkbnr/ppp2ppp/3p4/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", "f3e5 d6e5");
    ASSERT_FALSE(classic::standPatAllowed(ctx().board));
    int e = classic::eval(ctx().board);
    EXPECT_EQ(search(e - 1, e, 8, 2, 1), e);
    EXPECT_EQ(ctx().counters.searches, 1);  // nothing searched below it
}

TEST_F(NodeSearch, InCheckAtTheLastPlyIsALeaf) {
    setPosition("7k/8/8/8/8/7N/6PP/r6K w - -");
    Board before;
    ctx().board.copyBoard(before);
    int q = classic::quiesce(ctx(), -32000, 32000, kSearchPlies - 1);
    resetCounters();
    EXPECT_EQ(search(-32000, 32000, 40, kSearchPlies - 1), q);
    EXPECT_EQ(ctx().stack.pvLength[kSearchPlies - 1], 0);
    EXPECT_EQ(ctx().board.hashKey, before.hashKey);
    EXPECT_EQ(ctx().board.ply, before.ply);
}

// A game that has used up the Board's move record: the search makes no move
// past the last slot.
TEST_F(NodeSearch, FullBoardRecordEndsTheSearchAsALeaf) {
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
    for (int spare : {0, 1, 2, 3}) {
        ttClear();
        ctx().board.ply = kMaxPly - 2 - spare;
        int v = search(-32000, 32000, 24);
        EXPECT_GT(v, -20000) << spare;
        EXPECT_LT(v, 20000) << spare;
        EXPECT_EQ(ctx().board.ply, kMaxPly - 2 - spare);
    }
    ctx().board.ply = kMaxPly - 1;
    EXPECT_EQ(classic::quiesce(ctx(), -32000, 32000, 1), classic::eval(ctx().board));
}

TEST_F(NodeSearch, StopSearchMakesANewNodeReturnZero) {
    setPosition("7k/6Q1/6K1/8/8/8/8/8 b - -");
    ctx().signals.stopSearch = true;
    EXPECT_EQ(search(-32000, 32000, 8), 0);
    EXPECT_FALSE(ttProbe(ctx().board));
    EXPECT_EQ(classic::quiesce(ctx(), -32000, 32000, 1), classic::eval(ctx().board));
}

TEST_F(NodeSearch, PrincipalVariationFollowsTheBestMoves) {
    setPosition("k7/8/1K6/8/8/8/8/7R b - -");
    search(-32000, 32000, 24);
    ASSERT_EQ(ctx().stack.pvLength[1], 2);
    EXPECT_EQ(ctx().stack.pv[1][0], findLegalMove(ctx().board, "a8b8"));
    ctx().board.makeMove(ctx().stack.pv[1][0]);
    EXPECT_EQ(ctx().stack.pv[1][1], findLegalMove(ctx().board, "h1h8"));
    ctx().board.unmakeMove();
}

}  // namespace
}  // namespace searchtest

namespace searchtest {
namespace {

// Checks answered by checks: with full hands every block of the rook's check
// can be a dropped piece that checks back, and a check extension of a full
// ply keeps the depth from running out. Started a few plies before the last
// per-ply list, the chain has to end there as a leaf.
TEST_F(NodeSearch, ChecksAnsweredByChecksEndAtTheLastPly) {
    for (int startPly : {40, 43, 46, 47}) {
        ttClear();
        setPosition("1k6/8/8/8/8/8/8/r6K[QQBBRRqqbbrr] w - -");
        ASSERT_TRUE(sideToMoveInCheck(ctx().board));
        editParams().checkext = 8;
        ctx().root.iterationDepth = 31;
        Board before;
        ctx().board.copyBoard(before);
        int v = search(-32000, 32000, 16, startPly);
        EXPECT_GT(v, -32000) << startPly;
        EXPECT_LT(v, 32000) << startPly;
        EXPECT_EQ(ctx().board.hashKey, before.hashKey);
        EXPECT_EQ(ctx().board.ply, before.ply);
        EXPECT_LE(ctx().stack.pvLength[startPly], kSearchPlies - startPly);
    }
}

}  // namespace
}  // namespace searchtest
