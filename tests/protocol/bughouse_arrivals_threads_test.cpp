// A search on several threads that new hands restart: the helpers stop with
// the main search and search again from the new root (they copy its board as
// each search starts), and the move sees the piece that came.
#include "arrivals_fixture.h"

#include "movegen/legality.h"
#include "search/root.h"
#include "search/threads.h"

namespace arrivals {
namespace {

using qmtest::ctx;

class ArrivalsOnThreads : public ArrivalsTest {
protected:
    void TearDown() override {
        run("threads 1");
        ArrivalsTest::TearDown();
    }
};

TEST_F(ArrivalsOnThreads, HelpersSearchTheNewHands) {
    const struct {
        const char* name;
        std::vector<Timed> lines;
        bool grabs;
        int restarts;
    } cases[] = {
        {"nothing arrives", {}, true, 0},
        {"a rook for Black", {{1, "holding [] [r]"}}, false, 1},
        {"a pawn for White, then the rook for Black", {{1, "holding [P] []"}, {3, "holding [P] [r]"}}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(kBackRank, Profile::Strong, {"threads 3", "sd 7"});
        const Decided d = decide(c.lines);
        EXPECT_EQ(searchThreads(ctx()), 3);
        EXPECT_TRUE(script.empty());
        ASSERT_TRUE(isLegalMove(gameBoard, d.move)) << text(d.move);
        EXPECT_EQ(text(d.move) == "b2b7", c.grabs) << d.text;
        EXPECT_EQ(ctx().arrivals.restarts, c.restarts);
        // The helpers searched in the last search, the one on the new hands.
        EXPECT_GT(helperNodes(ctx()), 0);
        EXPECT_TRUE(helpersIdle(ctx()));
    }
}

}  // namespace
}  // namespace arrivals
