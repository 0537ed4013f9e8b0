// The strong search with the nets on four threads: every helper evaluates
// with its own accumulators from the shared net of its board's slot
// (crazyhouse boards and a bughouse board, each slot with a net of its own),
// and the answers are legal moves (the thread sanitizer's build runs this
// too).
#include "eval/nnue/nnue_fixture.h"
#include "search/strong/order.h"
#include "search/threads.h"
#include "search_fixture.h"

namespace searchtest {
namespace {

class StrongNetThreads : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        chooseProfile(Profile::Strong);
        nnuetest::installNet(nnuetest::randomWeights(9));
        nnuetest::installNet(nnuetest::randomWeights(10), nnue::NetSlot::Bughouse);
    }
    void TearDown() override {
        editMode().threads = 1;
        followThreadCount(ctx());
        nnuetest::unloadNets();
        SearchTest::TearDown();
    }
};

TEST_F(StrongNetThreads, FourThreadsSearchWithTheNet) {
    editMode().threads = 4;
    followThreadCount(ctx());
    ASSERT_EQ(searchThreads(ctx()), 4);
    const struct {
        const char* fen;
        bool crazy;
    } positions[] = {
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] w KQkq", true},
        {"r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1[] w", true},
        {"r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1[QRNPbpp] w", false},
        {"4k3/8/8/8/8/8/8/4K3[QRBNPqrbnp] w", true},
    };
    for (const auto& [p, crazy] : positions) {
        setPosition(p, "", crazy);
        ctx().strong.accumulators.refreshes = ctx().strong.accumulators.updates = 0;
        int score = 0;
        const Move best = searchToDepth(7, score);
        EXPECT_TRUE(isLegalMove(gameBoard, best)) << p;
        EXPECT_EQ(ctx().strong.accumulators.refreshes, 1) << p;
        EXPECT_GT(ctx().strong.accumulators.updates, 0) << p;
    }
}

}  // namespace
}  // namespace searchtest
