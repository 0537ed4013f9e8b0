// The strong search with a net: it evaluates with the net (the root's static
// evaluation is the net's score), keeps the accumulators move by move (one
// build from scratch per search, at the root, and none when the root's entry
// is still current), and leaves the net alone when UseNet is off or the
// profile is the classic one, searching exactly as without a net.
#include "eval/nnue/nnue_fixture.h"
#include "search/bench.h"
#include "search/strong/order.h"
#include "search/strong/search.h"
#include "search_fixture.h"

namespace searchtest {
namespace {

class StrongNet : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        chooseProfile(Profile::Strong);
        ctx().strong.accumulators.clear();
        zeroStackCounts();  // the counts outlive clear(): an earlier test's would show here
        setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] w KQkq", "");
    }
    void TearDown() override {
        nnue::unloadNetwork();
        SearchTest::TearDown();
    }
    nnue::AccumulatorStack& stack() { return ctx().strong.accumulators; }
    void zeroStackCounts() { stack().refreshes = stack().updates = 0; }
    long long nodes() const { return ctx().counters.searches + ctx().counters.quiesces; }
};

TEST_F(StrongNet, TheSearchEvaluatesWithTheNetMoveByMove) {
    const nnuetest::NetWeights w = nnuetest::randomWeights(5);
    nnuetest::installNet(w);
    int score = 0;
    ASSERT_TRUE(isLegalMove(gameBoard, searchToDepth(6, score)));
    EXPECT_EQ(ctx().strong.plies[0].staticEval, nnuetest::referenceEval(w, gameBoard));
    EXPECT_EQ(stack().refreshes, 1);
    EXPECT_GT(stack().updates, 100);

    // The same root again: its entry is current, nothing is built afresh.
    zeroStackCounts();
    searchToDepth(6, score);
    EXPECT_EQ(stack().refreshes, 0);
    EXPECT_GT(stack().updates, 0);

    // A root in check has no static evaluation, but its accumulator is still
    // the one built from scratch.
    setPosition("r1bqk2r/pppp1ppp/2n2n2/4p3/1bB1P3/2N2N2/PPPP1PPP/R1BQK2R[Pp] w KQkq", "c4f7");
    ASSERT_NE(kingAttackers(gameBoard, gameBoard.sideToMove), 0);
    zeroStackCounts();
    ASSERT_TRUE(isLegalMove(gameBoard, searchToDepth(6, score)));
    EXPECT_EQ(ctx().strong.plies[0].staticEval, kNoScore);
    EXPECT_EQ(stack().refreshes, 1);
    EXPECT_GT(stack().updates, 100);
}

TEST_F(StrongNet, WithoutTheNetTheSearchIsTheHandWrittenOne) {
    int score = 0;
    struct Run {
        Profile profile;
        bool netLoaded, useNet;
    };
    const Run runs[] = {{Profile::Strong, false, true}, {Profile::Strong, true, false},
                        {Profile::Classic, false, true}, {Profile::Classic, true, true}};
    long long handWritten[2] = {0, 0};
    Move moves[2] = {kNoMove, kNoMove};
    for (const Run& r : runs) {
        chooseProfile(r.profile);
        editMode().useNet = r.useNet;
        if (r.netLoaded)
            nnuetest::installNet(nnuetest::randomWeights(6));
        else
            nnue::unloadNetwork();
        ttClear();
        historyReset(ctx().history);
        resetStrongState(ctx().strong);
        zeroStackCounts();
        const Move best = searchToDepth(r.profile == Profile::Strong ? 6 : 4, score);
        const int k = r.profile == Profile::Strong ? 0 : 1;
        EXPECT_EQ(stack().refreshes + stack().updates, 0);
        if (!r.netLoaded) {
            handWritten[k] = nodes();
            moves[k] = best;
        } else {
            EXPECT_EQ(nodes(), handWritten[k]);
            EXPECT_EQ(best, moves[k]);
        }
    }
}

// A bughouse board is evaluated by hand even with a net loaded (the nets
// learn from crazyhouse games): the same nodes and move as without the net.
TEST_F(StrongNet, BughouseIsEvaluatedByHand) {
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[QPpp] w KQkq", "", false);
    int score = 0;
    long long nodesByHand = 0;
    Move moveByHand = kNoMove;
    for (bool netLoaded : {false, true}) {
        if (netLoaded) nnuetest::installNet(nnuetest::randomWeights(7));
        ttClear();
        historyReset(ctx().history);
        resetStrongState(ctx().strong);
        zeroStackCounts();
        const Move best = searchToDepth(6, score);
        EXPECT_EQ(stack().refreshes + stack().updates, 0) << netLoaded;
        if (!netLoaded) {
            nodesByHand = nodes();
            moveByHand = best;
        } else {
            EXPECT_EQ(nodes(), nodesByHand);
            EXPECT_EQ(best, moveByHand);
        }
    }
}

// The bench with a net names it and counts the same every time (the
// accumulators kept from one run do not change the next); with UseNet off it
// is the hand-written bench.
TEST_F(StrongNet, TheBenchNamesTheNetAndRepeatsItsCount) {
    const long long handWritten = runBench(ctx(), 3).nodes;
    nnuetest::installNet(nnuetest::randomWeights(10));
    captured.clear();
    const long long first = runBench(ctx(), 3).nodes;
    EXPECT_EQ(captured.rfind("bench: 8 positions, depth 3, 16 MiB table, strong profile, net test net\n", 0), 0u)
        << captured;
    EXPECT_EQ(runBench(ctx(), 3).nodes, first);
    EXPECT_NE(first, handWritten);
    editMode().useNet = false;
    EXPECT_EQ(runBench(ctx(), 3).nodes, handWritten);
}

}  // namespace
}  // namespace searchtest
