// The history heuristic: counters, the preferred-target sets that trade
// squares, aging, and the reset the board runs.
#include "search_fixture.h"

namespace searchtest {
namespace {

class History : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        setPosition("4k3/8/8/8/8/8/8/4K3[NPnp] w - -");
    }
    static Bitboard sq(const char* name) { return Bitboard(1) << makeSquare(name[0] - 'a', name[1] - '1'); }
    static int preferredCount(Colour c) {
        int n = 0;
        for (PieceType p = kPawn; p <= kQueen; ++p)
            n += popCount(ctx().history.targets.squares[c][p][0]) + popCount(ctx().history.targets.squares[c][p][1]);
        return n;
    }
};

TEST_F(History, ResetRestoresCentreMoveSetsEmptyDropSetsAndZeroCounters) {
    ctx().history.counters[10][kKnight][kWhite][1] = 99;
    ctx().history.targets.squares[kBlack][kQueen][1] = 0xFF;
    ctx().history.targets.squares[kWhite][kKing][0] = 0;
    historyReset(ctx().history);
    for (Colour c = kWhite; c <= kBlack; ++c) {
        for (PieceType p = kPawn; p <= kKing; ++p) {
            EXPECT_EQ(ctx().history.targets.squares[c][p][0], kCentreTargets);
            EXPECT_EQ(ctx().history.targets.squares[c][p][1], 0u);
            for (Square s = 0; s < 64; ++s)
                EXPECT_EQ(ctx().history.counters[s][p][c][0] + ctx().history.counters[s][p][c][1], 0u);
        }
    }
    EXPECT_EQ(kCentreTargets, sq("d3") | sq("d4") | sq("d5") | sq("d6") | sq("e3") | sq("e4") | sq("e5") | sq("e6"));
}

TEST_F(History, PreferredSquareOnlyRaisesTheCounter) {
    Move m = makeMoveWord(makeSquare(4, 0), makeSquare(3, 1 + 1), kKing);  // to d3, in the centre set
    historyAdd(ctx(), m, 8);
    historyAdd(ctx(), m, 4);
    EXPECT_EQ(ctx().history.counters[makeSquare(3, 2)][kKing][kWhite][0], 12u);
    for (PieceType p = kPawn; p <= kKing; ++p) EXPECT_EQ(ctx().history.targets.squares[kWhite][p][0], kCentreTargets);
}

TEST_F(History, NewSquareTakesThePlaceOfTheFirstWeakerOne) {
    struct Case {
        Move move;
        int kind;
    } cases[] = {
        {makeMoveWord(makeSquare(6, 0), makeSquare(5, 2), kKnight), 0},  // Ng1-f3
        {makeDropWord(kKnight, makeSquare(5, 4)), 1},                      // N@f5
        {makeMoveWord(makeSquare(4, 0), makeSquare(5, 1), kKing), 0},     // Ke1-f2
    };
    for (const Case& c : cases) {
        historyReset(ctx().history);
        const int before = preferredCount(kWhite);
        historyAdd(ctx(), c.move, 6);
        const PieceType p = movePieceType(c.move);
        EXPECT_TRUE(ctx().history.targets.squares[kWhite][p][c.kind] & (Bitboard(1) << moveTo(c.move)));
        // d3 is the lowest square of the pawn's move set, all counters 0.
        EXPECT_EQ(ctx().history.targets.squares[kWhite][kPawn][0], kCentreTargets & ~sq("d3"));
        EXPECT_EQ(preferredCount(kWhite), before - (p == kKing ? 1 : 0));
        EXPECT_EQ(ctx().history.targets.squares[kBlack][kPawn][0], kCentreTargets);
    }
}

TEST_F(History, WeakerSquareIsSoughtPieceByPieceMovesBeforeDrops) {
    // Every preferred square of pawn to queen is as strong as the new counter:
    // nothing gives up its place.
    for (Square s = 0; s < 64; ++s)
        for (PieceType p = kPawn; p <= kQueen; ++p)
            ctx().history.counters[s][p][kWhite][0] = ctx().history.counters[s][p][kWhite][1] = 6;
    ctx().history.counters[makeSquare(1, 1)][kBishop][kWhite][1] = 0;
    ctx().history.targets.squares[kWhite][kPawn][1] = sq("a2");
    historyAdd(ctx(), makeDropWord(kBishop, makeSquare(1, 1)), 5);  // B@b2, counter 5 < 6
    EXPECT_EQ(ctx().history.targets.squares[kWhite][kBishop][1], 0u);
    for (PieceType p = kPawn; p <= kQueen; ++p) EXPECT_EQ(ctx().history.targets.squares[kWhite][p][0], kCentreTargets);
    // The knight's d4 weakens: the pawn's drop square a2 comes before the
    // knight in the search but is not weaker, so d4 is the one given up.
    ctx().history.counters[makeSquare(3, 3)][kKnight][kWhite][0] = 0;
    historyAdd(ctx(), makeDropWord(kBishop, makeSquare(1, 1)), 1);  // now 6
    EXPECT_EQ(ctx().history.targets.squares[kWhite][kBishop][1], sq("b2"));
    EXPECT_EQ(ctx().history.targets.squares[kWhite][kKnight][0], kCentreTargets & ~sq("d4"));
    EXPECT_EQ(ctx().history.targets.squares[kWhite][kPawn][1], sq("a2"));
    EXPECT_EQ(ctx().history.targets.squares[kWhite][kPawn][0], kCentreTargets);
}

TEST_F(History, AgingDividesEveryCounterByFive) {
    struct Case {
        std::uint64_t before, after;
    } cases[] = {{7, 1}, {4, 0}, {5, 1}, {0, 0}, {1000000000000ull, 200000000000ull}};
    for (const Case& c : cases) {
        ctx().history.counters[17][kQueen][kBlack][1] = c.before;
        ctx().history.counters[63][kKing][kWhite][0] = c.before;
        Bitboard set = ctx().history.targets.squares[kBlack][kQueen][1] = sq("c2");
        historyAge(ctx().history);
        EXPECT_EQ(ctx().history.counters[17][kQueen][kBlack][1], c.after);
        EXPECT_EQ(ctx().history.counters[63][kKing][kWhite][0], c.after);
        EXPECT_EQ(ctx().history.targets.squares[kBlack][kQueen][1], set);
    }
}

TEST_F(History, NewGameClearsHistoryAndSearchTotals) {
    ctx().history.counters[3][kPawn][kBlack][0] = 42;
    ctx().history.targets.squares[kWhite][kRook][1] = sq("h7");
    ctx().times.total = 777;
    resetForNewGame(ctx());
    EXPECT_EQ(ctx().history.counters[3][kPawn][kBlack][0], 0u);
    EXPECT_EQ(ctx().history.targets.squares[kWhite][kRook][1], 0u);
    EXPECT_EQ(ctx().times.total, 0);
}

TEST_F(History, QuietBestMoveOfANodeFeedsTheHistory) {
    // Black's only move Kb8 is a quiet best move at the node below the root.
    setPosition("k7/8/1K6/8/8/8/8/7R b - -");
    classic::alphaBeta(ctx(), -32000, 32000, 24, 1, 0);
    EXPECT_GE(ctx().history.counters[makeSquare(1, 7)][kKing][kBlack][0], 24u);
}

}  // namespace
}  // namespace searchtest
