// The strong search with a net: it evaluates with the net (the root's static
// evaluation is the net's score), keeps the accumulators move by move (one
// build from scratch per search, at the root, and none when the root's entry
// is still current), and leaves the net alone when UseNet is off or the
// profile is the classic one, searching exactly as without a net. A bughouse
// board takes the bughouse slot's net, and is evaluated by hand while that
// slot is empty; searches that switch between the slots, or follow a net
// loaded since, never read another net's accumulators.
#include "eval/nnue/nnue_fixture.h"
#include "eval/strong/eval.h"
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
        nnuetest::unloadNets();
        SearchTest::TearDown();
    }
    // A search of gameBoard as a new game's: no table, histories or killers
    // from the searches before it (the accumulators stay as they were).
    Move searchAfresh(int depth, int& score) {
        ttClear();
        historyReset(ctx().history);
        resetStrongState(ctx().strong);
        zeroStackCounts();
        return searchToDepth(depth, score);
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

// A bughouse board is evaluated by hand while the bughouse slot is empty,
// whatever the crazyhouse slot holds (those nets learn from crazyhouse
// games), and with UseNet off whatever either slot holds: the same nodes and
// move as with no net at all, and the root's static evaluation evalStrong's.
TEST_F(StrongNet, BughouseIsEvaluatedByHandWithoutABughouseNet) {
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[QPpp] w KQkq", "", false);
    struct Run {
        const char* what;
        bool crazyhouseNet, bughouseNet, useNet;
    };
    const Run runs[] = {{"no net", false, false, true},
                        {"a crazyhouse net", true, false, true},
                        {"both nets, UseNet off", true, true, false}};
    int score = 0;
    long long nodesByHand = 0;
    Move moveByHand = kNoMove;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        nnuetest::unloadNets();
        if (r.crazyhouseNet) nnuetest::installNet(nnuetest::randomWeights(7));
        if (r.bughouseNet) nnuetest::installNet(nnuetest::randomWeights(8), nnue::NetSlot::Bughouse);
        editMode().useNet = r.useNet;
        const Move best = searchAfresh(6, score);
        EXPECT_EQ(stack().refreshes + stack().updates, 0);
        EXPECT_EQ(ctx().strong.plies[0].staticEval, evalStrong(gameBoard));
        if (&r == runs) {
            nodesByHand = nodes();
            moveByHand = best;
        } else {
            EXPECT_EQ(nodes(), nodesByHand);
            EXPECT_EQ(best, moveByHand);
        }
    }
}

// With both slots filled, a bughouse board is evaluated with the bughouse
// net and a crazyhouse board of the same position with the crazyhouse one:
// each root's static evaluation is its own net's score.
TEST_F(StrongNet, EachBoardTakesTheNetOfItsSlot) {
    const nnuetest::NetWeights crazyhouse = nnuetest::randomWeights(13), bughouse = nnuetest::randomWeights(14);
    nnuetest::installNet(crazyhouse);
    nnuetest::installNet(bughouse, nnue::NetSlot::Bughouse);
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[QPpp] w KQkq";
    int score = 0;
    for (bool crazy : {false, true}) {
        setPosition(fen, "", crazy);
        ASSERT_TRUE(isLegalMove(gameBoard, searchAfresh(6, score))) << crazy;
        const nnuetest::NetWeights& expected = crazy ? crazyhouse : bughouse;
        EXPECT_EQ(ctx().strong.plies[0].staticEval, nnuetest::referenceEval(expected, gameBoard)) << crazy;
        EXPECT_EQ(stack().refreshes, 1) << crazy;
        EXPECT_GT(stack().updates, 100) << crazy;
    }
    EXPECT_NE(nnuetest::referenceEval(crazyhouse, gameBoard), nnuetest::referenceEval(bughouse, gameBoard));
}

// A sequence of searches that switch between a crazyhouse and a bughouse
// board of the same positions (the same keys at the same plies: only the
// net tells the entries apart), with nets loaded into the slots between
// them. Each search, made with the accumulators the searches before it
// left, must search exactly as the same search from an emptied stack (the
// same move, score and nodes: every evaluation of the tree the same), and
// its root's static evaluation must be the score of its board's net.
TEST_F(StrongNet, SwitchingSlotsOrLoadingNetsLeavesNoStaleAccumulators) {
    using nnuetest::NetWeights;
    const NetWeights crazyhouse = nnuetest::randomWeights(15), bughouse = nnuetest::randomWeights(16),
                     later = nnuetest::randomWeights(17), laterCrazyhouse = nnuetest::randomWeights(18);
    nnuetest::installNet(crazyhouse);
    nnuetest::installNet(bughouse, nnue::NetSlot::Bughouse);
    struct Step {
        bool crazy;
        const char* moves;
        const NetWeights* load;      // into the board's slot before the search, if any
        const NetWeights* expected;  // the net the root is evaluated with
    };
    const Step steps[] = {
        {true, "", nullptr, &crazyhouse},
        {false, "", nullptr, &bughouse},
        {true, "", nullptr, &crazyhouse},
        {true, "e1g1", nullptr, &crazyhouse},
        {false, "e1g1", nullptr, &bughouse},
        {false, "e1g1", &later, &later},
        {true, "e1g1 f6e4", nullptr, &crazyhouse},
        {false, "e1g1 f6e4", nullptr, &later},
        {true, "e1g1 f6e4", &laterCrazyhouse, &laterCrazyhouse},
        {false, "e1g1", nullptr, &later},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << step++ << (s.crazy ? " crazyhouse " : " bughouse ") << s.moves);
        setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] w KQkq", s.moves, s.crazy);
        if (s.load)
            nnuetest::installNet(*s.load, s.crazy ? nnue::NetSlot::Crazyhouse : nnue::NetSlot::Bughouse);
        int score = 0;
        const Move best = searchAfresh(6, score);
        const long long searched = nodes();
        EXPECT_EQ(ctx().strong.plies[0].staticEval, nnuetest::referenceEval(*s.expected, gameBoard));

        stack().clear();
        int freshScore = 0;
        EXPECT_EQ(searchAfresh(6, freshScore), best);
        EXPECT_EQ(freshScore, score);
        EXPECT_EQ(nodes(), searched);
        EXPECT_EQ(stack().refreshes, 1);
    }
}

// The bench with a net names it and counts the same every time (the
// accumulators kept from one run do not change the next); a bughouse net is
// named after it and changes the count (the bench has bughouse positions);
// with UseNet off it is the hand-written bench.
TEST_F(StrongNet, TheBenchNamesTheNetAndRepeatsItsCount) {
    const long long handWritten = runBench(ctx(), 3).nodes;
    nnuetest::installNet(nnuetest::randomWeights(10));
    captured.clear();
    const long long first = runBench(ctx(), 3).nodes;
    EXPECT_EQ(captured.rfind("bench: 8 positions, depth 3, 16 MiB table, strong profile, net test net\n", 0), 0u)
        << captured;
    EXPECT_EQ(runBench(ctx(), 3).nodes, first);
    EXPECT_NE(first, handWritten);
    nnuetest::installNet(nnuetest::randomWeights(19), nnue::NetSlot::Bughouse, "bughouse test net");
    captured.clear();
    const long long both = runBench(ctx(), 3).nodes;
    EXPECT_EQ(captured.rfind("bench: 8 positions, depth 3, 16 MiB table, strong profile, net test net, bughouse net "
                             "bughouse test net\n",
                             0),
              0u)
        << captured;
    EXPECT_NE(both, first);
    EXPECT_EQ(runBench(ctx(), 3).nodes, both);
    editMode().useNet = false;
    EXPECT_EQ(runBench(ctx(), 3).nodes, handWritten);
}

}  // namespace
}  // namespace searchtest
