// Pieces that arrive from the partner's board while the engine searches its
// bughouse move or ponders: a "holding" that changes either hand restarts the
// search on the new hands (both profiles), a repeat of the hands searched
// does not, the restarts are bounded, and a restart keeps the move's budget.
#include "arrivals_fixture.h"

#include "movegen/legality.h"

namespace arrivals {
namespace {

using qmtest::ctx;

// The rook that reaches Black's hand during White's search must change
// White's move away from Rxb7; hands that change nothing leave it.
TEST_F(ArrivalsTest, ThePieceThatArrivesChangesTheMove) {
    const struct {
        const char* name;
        const char* before;
        std::vector<Timed> lines;
        int grabs;  // White still plays Rxb7: 1, 0, or -1 for either
        int restarts;
    } cases[] = {
        {"nothing arrives", "", {}, true, 0},
        {"the rook in hand before the search", "holding [] [r]", {}, false, 0},
        {"the same hands again", "", {{1, "holding [] []"}}, true, 0},
        {"a rook for Black", "", {{1, "holding [] [r]"}}, false, 1},
        {"a queen for Black", "", {{1, "holding [] [q] bQ"}}, false, 1},
        {"the rook, then the same hands again", "", {{1, "holding [] [r]"}, {3, "holding [] [r]"}}, false, 1},
        {"a pawn for White, then the rook for Black", "", {{1, "holding [P] []"}, {3, "holding [P] [r]"}}, false, 2},
        // The fourth change in a turn waits for the next search.
        {"four changes", "",
         {{1, "holding [P] []"}, {3, "holding [PP] []"}, {5, "holding [PPP] []"}, {7, "holding [PPP] [r]"}}, -1, 3},
    };
    for (Profile profile : {Profile::Classic, Profile::Strong}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(profileName(profile)) + ": " + c.name);
            start(kBackRank, profile, {"sd 5", c.before});
            const Decided d = decide(c.lines);
            EXPECT_TRUE(script.empty());
            ASSERT_TRUE(isLegalMove(gameBoard, d.move)) << text(d.move);
            if (c.grabs >= 0) {
                EXPECT_EQ(text(d.move) == "b2b7", c.grabs == 1) << text(d.move) << "\n" << d.text;
            }
            EXPECT_EQ(ctx().arrivals.restarts, c.restarts) << d.text;
        }
    }
}

// No restart where no move search of the game runs: in analysis, in force
// mode (the hands are set, the search goes on), or when "?" has already
// stopped the search.
TEST_F(ArrivalsTest, OnlyAMoveSearchOfTheGameRestarts) {
    const struct {
        const char* name;
        std::vector<Timed> lines;
    } cases[] = {
        {"move now, then the rook", {{1, "?"}, {1, "holding [] [r]"}}},
        {"force, then the rook", {{1, "force"}, {1, "holding [] [r]"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(kBackRank, Profile::Classic, {"sd 5"});
        decide(c.lines);
        EXPECT_TRUE(script.empty());
        EXPECT_EQ(ctx().arrivals.restarts, 0);
        EXPECT_EQ(gameBoard.holdings[kBlack][kRook], 1);  // the game has the new hand all the same
    }
}

// The time already used counts: a restart early in the move ends the move
// when it would have ended without one (st 1: 970 ms, not 100 + 970), a late
// one leaves the restarted search a quarter of the budget. The move still
// sees the rook.
TEST_F(ArrivalsTest, ARestartKeepsTheMovesBudget) {
    constexpr int kBudgetMs = 1000 - 30;
    const struct {
        const char* name;
        std::vector<Timed> lines;
        int tookMs;
        bool grabs;
    } cases[] = {
        {"nothing arrives", {}, kBudgetMs, true},
        {"the rook early", {{100, "holding [] [r]"}}, kBudgetMs, false},
        {"the rook late", {{900, "holding [] [r]"}}, 900 + kBudgetMs / 4, false},
    };
    for (Profile profile : {Profile::Classic, Profile::Strong}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(profileName(profile)) + ": " + c.name);
            start(kBackRank, profile, {"st 1"});
            clockRuns = true;
            const Decided d = decide(c.lines);
            EXPECT_TRUE(script.empty());
            EXPECT_NEAR(d.tookMs, c.tookMs, 15) << d.text;  // the polls after the time is up
            EXPECT_EQ(text(d.move) == "b2b7", c.grabs) << text(d.move);
        }
    }
}

// The strong profile on the bughouse clock: the restarted search aims at the
// move's aim counted from the restart, never past the move's cap, and deepens
// far enough to see the rook's mate.
TEST_F(ArrivalsTest, TheStrongAimCountsFromTheRestart) {
    start(kBackRank, Profile::Strong, {});
    clockRuns = true;
    const Decided plain = decide({});
    const double cap = ctx().times.allotted;
    ASSERT_GT(plain.tookMs, 20);
    for (int at : {plain.tookMs / 4, plain.tookMs / 2}) {
        SCOPED_TRACE(at);
        start(kBackRank, Profile::Strong, {});
        clockRuns = true;
        const Decided d = decide({{at, "holding [] [r]"}});
        EXPECT_NE(text(d.move), "b2b7") << d.text;
        EXPECT_GT(d.tookMs, at + plain.tookMs / 2) << d.text;
        EXPECT_LE(d.tookMs, cap + 2) << d.text;
    }
}

// The pondering, too, starts again on the new hands (and only on a change);
// the opponent's move ends it.
TEST_F(ArrivalsTest, ThePonderingStartsAgainOnNewHands) {
    const struct {
        const char* name;
        const char* hands;
        int restarts;
        int blackRooks;  // in the hand the pondering searched last
    } cases[] = {
        {"a rook for Black", "holding [] [r]", 1, 1},
        {"the same hands", "holding [] []", 0, 0},
    };
    for (Profile profile : {Profile::Classic, Profile::Strong}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(profileName(profile)) + ": " + c.name);
            // White (the engine) has played; Black thinks.
            start("6k1/1r3ppp/8/2b5/8/8/1R4PP/7K b - -", profile, {}, kWhite);
            script = {{5, c.hands}, {400, "g7g6"}};
            passes = 0;
            ponder(ctx());
            EXPECT_TRUE(script.empty());
            EXPECT_EQ(gameBoard.sideToMove, kWhite);  // the move ended it
            EXPECT_EQ(ctx().arrivals.restarts, c.restarts);
            EXPECT_EQ(ctx().board.holdings[kBlack][kRook], c.blackRooks);
            EXPECT_EQ(ctx().signals.pondering, false);
        }
    }
}

}  // namespace
}  // namespace arrivals
