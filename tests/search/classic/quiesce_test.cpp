// The capture quiescence search: stand pat, good captures only, the ply bound.
#include "search/search_fixture.h"

namespace searchtest {
namespace {

using Quiescence = SearchTest;

TEST_F(Quiescence, QuietPositionIsItsEvalAndCountsNoNode) {
    setPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(classic::quiesce(ctx(), -32000, 32000, 1), classic::eval(ctx().board));
    EXPECT_EQ(ctx().counters.quiesces, 0);
}

TEST_F(Quiescence, OnlyALosingCaptureStandsPatButCountsTheNode) {
    // Qxd5 would give the queen for a pawn defended by e6.
    setPosition("4k3/8/4p3/3p4/8/8/8/3QK3 w - -");
    EXPECT_EQ(classic::quiesce(ctx(), -32000, 32000, 1), classic::eval(ctx().board));
    EXPECT_EQ(ctx().counters.quiesces, 1);
}

TEST_F(Quiescence, WinningCaptureIsTakenUnlessStandPatReachesBeta) {
    setPosition("4k3/8/8/3p4/8/8/8/3QK3 w - -");
    const int standPat = classic::eval(ctx().board);
    EXPECT_GT(classic::quiesce(ctx(), -32000, 32000, 1), standPat);
    ctx().counters.quiesces = 0;
    Board before;
    ctx().board.copyBoard(before);
    EXPECT_EQ(classic::quiesce(ctx(), -32000, standPat, 1), standPat);
    EXPECT_EQ(ctx().counters.quiesces, 1);  // only this node: no capture was made
    EXPECT_EQ(ctx().board.hashKey, before.hashKey);
}

TEST_F(Quiescence, LastPlyReturnsEvalWithoutGenerating) {
    setPosition("4k3/8/8/3p4/8/8/8/3QK3 w - -");
    EXPECT_EQ(classic::quiesce(ctx(), -32000, 32000, kSearchPlies), classic::eval(ctx().board));
    EXPECT_EQ(ctx().counters.quiesces, 0);
}

TEST_F(Quiescence, CaptureLeavingTheKingAttackedNeverRaisesBest) {
    // The pinned rook on e2 may not take on a2; the pawn capture d3 is the
    // only other choice and loses nothing.
    setPosition("4r1k1/8/8/8/8/8/r3R3/4K3 w - -");
    int v = classic::quiesce(ctx(), -32000, 32000, 1);
    EXPECT_GT(v, -20000);
    EXPECT_LT(v, 20000);
}

}  // namespace
}  // namespace searchtest
