// The strong search with a net on four threads: every helper evaluates with
// its own accumulators from the one shared net, and the answers are legal
// moves (the thread sanitizer's build runs this too).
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
    }
    void TearDown() override {
        editMode().threads = 1;
        followThreadCount(ctx());
        nnue::unloadNetwork();
        SearchTest::TearDown();
    }
};

TEST_F(StrongNetThreads, FourThreadsSearchWithTheNet) {
    editMode().threads = 4;
    followThreadCount(ctx());
    ASSERT_EQ(searchThreads(ctx()), 4);
    const char* positions[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] w KQkq",
        "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1[] w",
        "4k3/8/8/8/8/8/8/4K3[QRBNPqrbnp] w",
    };
    for (const char* p : positions) {
        setPosition(p);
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
