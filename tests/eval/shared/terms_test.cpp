// eval and its terms: board control, hand factor, king danger, pieces missing
// in hand, and the text breakdown.
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval_fixture.h"

namespace evaltest {
namespace {

using Eval = EvalTest;

// Reached by moves; White to move. Black has taken a pawn on b3 and holds it.
// Worked by hand: material -100, pieceSquare +42, control +15; White's king
// zone has d3 (attacked as often as defended, empty: +2) and e3 (held once
// more than attacked, a bad king square: +1), total 3; Black's has d6, e6, f7
// (+1 each) and e8 (level, occupied: +1), total 4.
constexpr const char* kBothKingsTouched = "b2b3 c7c5 c2c4 d8b6 b1a3 f7f5 c1b2 b6b3";

TEST_F(Eval, InitialPositionIsZeroForEitherSideToMove) {
    EXPECT_EQ(classic::eval(b), 0);
    EXPECT_EQ(shared::boardControl(b), 0);
    EXPECT_EQ(shared::kingDanger(b, kWhite), 0);  // relief 7 from d3, e3, f3
    EXPECT_EQ(shared::kingDanger(b, kBlack), 0);
    b.setSideToMove(kBlack);
    EXPECT_EQ(classic::eval(b), 0);
}

TEST_F(Eval, MirrorImagePositionsScoreZero) {
    const char* lines[] = {
        "e2e4 e7e5",
        "g1f3 g8f6",
        "d2d4 d7d5 c1f4 c8f5",
        "e2e4 e7e5 g1f3 g8f6 f1c4 f8c5 e1g1 e8g8",
        "e2e4 e7e5 d2d4 d7d5 e4d5 e5d4 d1d4 d8d5",  // hands: two pawns each
    };
    for (const char* line : lines) {
        b.resetBoard();
        useCrazyhouseRules(b);
        ASSERT_TRUE(play(b, line));
        EXPECT_EQ(shared::boardControl(b), 0) << line;
        EXPECT_EQ(classic::eval(b), 0) << line;
        b.setSideToMove(opposite(b.sideToMove));
        EXPECT_EQ(classic::eval(b), 0) << line;
    }
}

TEST_F(Eval, SwappingOnlyTheSideToMoveNegates) {
    const char* lines[] = {
        "e2e4",
        "e2e4 d7d5 e4d5 d8d5",
        "b1c3 d7d5 c3d5 d8d5 P@b6 N@a6",
        kBothKingsTouched,
        "f2f4 e7e5 f4e5 d8h4 g2g3 h4e4 g1f3 f8c5",
    };
    for (const char* line : lines) {
        b.resetBoard();
        useCrazyhouseRules(b);
        ASSERT_TRUE(play(b, line));
        const int before = classic::eval(b);
        EXPECT_NE(before, 0) << line;
        b.setSideToMove(opposite(b.sideToMove));
        EXPECT_EQ(classic::eval(b), -before) << line;
    }
}

TEST_F(Eval, ScoresOfPositionsWorkedByHand) {
    struct Case {
        const char* moves;
        int expected;  // for the side to move
    };
    const Case cases[] = {
        // Black to move: pawn e2 -18 gone, e4 +6 arrived; c4 g4 d5 f5 gained.
        {"e2e4", -44},
        // White to move: Black's queen d8 (-12) to f6 (-60); control -10.
        {"e2e4 e7e5 g1f3 d8f6", 38},
        // -100 + 42 + 15 - 15 x 3 (Black holds a pawn) + 20 x 2.
        {kBothKingsTouched, -48},
    };
    for (const Case& c : cases) {
        b.resetBoard();
        useCrazyhouseRules(b);
        ASSERT_TRUE(play(b, c.moves));
        EXPECT_EQ(classic::eval(b), c.expected) << c.moves;
    }
}

TEST_F(Eval, TermsOfTheHandWorkedPosition) {
    ASSERT_TRUE(play(b, kBothKingsTouched));
    EXPECT_EQ(b.material, -100);
    EXPECT_EQ(b.pieceSquare, 42);
    EXPECT_EQ(shared::boardControl(b), 15);
    EXPECT_EQ(shared::kingDanger(b, kWhite), 15);
    EXPECT_EQ(shared::kingDanger(b, kBlack), 20);
    EXPECT_EQ(shared::handFactor(b, kWhite), 2);
    EXPECT_EQ(shared::handFactor(b, kBlack), 3);
}

TEST_F(Eval, ControlCountsOnlyFilesCToG) {
    ASSERT_TRUE(play(b, "e2e4"));
    // e4 adds c4 g4 d5 f5 (inside) and a6 b5 h5 (outside the c..g files).
    EXPECT_EQ(shared::boardControl(b), 4 * 5);
}

TEST_F(Eval, WeightsAreReadAtEveryCall) {
    ASSERT_TRUE(play(b, "e2e4"));
    editParams().bcfactor = 0;
    EXPECT_EQ(classic::eval(b), -24);
    editParams().bcfactor = 10;
    EXPECT_EQ(classic::eval(b), -64);
    editParams().bcfactor = 5;

    b.resetBoard();
    useCrazyhouseRules(b);
    ASSERT_TRUE(play(b, kBothKingsTouched));
    editParams().nkfactor = 0;
    EXPECT_EQ(classic::eval(b), -100 + 42 + 15);
    editParams().nkfactor = 10;
    EXPECT_EQ(classic::eval(b), -100 + 42 + 15 - 30 * 3 + 40 * 2);
}

TEST_F(Eval, HandFactorGrowsWithTheValueInHandUpToTwelve) {
    struct Case {
        int pawns, rooks, knights, bishops, queens;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 2},  {1, 0, 0, 0, 0, 3},  {0, 0, 0, 0, 1, 6},  {0, 0, 1, 0, 0, 4},
        {0, 1, 0, 0, 0, 4},  {0, 0, 0, 1, 0, 4},  {0, 0, 0, 0, 2, 11}, {7, 0, 0, 0, 0, 10},
        {8, 0, 0, 0, 0, 12}, {1, 0, 0, 0, 2, 12}, {8, 2, 2, 2, 2, 12}, {3, 1, 1, 1, 0, 12},
    };
    for (const Case& c : cases) {
        b.setHolding(kBlack, kPawn, c.pawns);
        b.setHolding(kBlack, kRook, c.rooks);
        b.setHolding(kBlack, kKnight, c.knights);
        b.setHolding(kBlack, kBishop, c.bishops);
        b.setHolding(kBlack, kQueen, c.queens);
        EXPECT_EQ(shared::handFactor(b, kBlack), c.expected)
            << c.pawns << "P " << c.rooks << "R " << c.knights << "N " << c.bishops << "B " << c.queens << "Q";
        EXPECT_EQ(shared::handFactor(b, kWhite), 2);  // the other hand stays empty
    }
}

TEST_F(Eval, HandFactorUsesTheCurrentPieceValues) {
    b.setHolding(kWhite, kRook, 1);
    const int values[][2] = {{79, 2}, {80, 3}, {159, 3}, {160, 4}, {1000, 12}};
    for (const auto& v : values) {
        editParams().pieceValue[kRook] = v[0];
        EXPECT_EQ(shared::handFactor(b, kWhite), v[1]) << "rook worth " << v[0];
    }
}

TEST_F(Eval, CapturesFillTheCapturersHand) {
    ASSERT_TRUE(play(b, "e2e4 d7d5 e4d5"));
    EXPECT_EQ(shared::handFactor(b, kWhite), 3);
    EXPECT_EQ(shared::handFactor(b, kBlack), 2);
    ASSERT_TRUE(play(b, "d8d5"));
    EXPECT_EQ(shared::handFactor(b, kBlack), 3);
}

// King danger on the White king in the initial position, with the attack
// counts of its zone set square by square. Every zone square starts
// neutral (attacked once, defended three times: no term, no relief), so each
// case shows exactly the squares it changes. Zone of e1 in ascending order:
// d1 (queen) d2 (pawn) d3 (empty) e1 (king) e2 (pawn) e3 (empty) f1 (bishop)
// f2 (pawn) f3 (empty).
struct ZoneCount {
    const char* square;
    int theirs;  // attackers of the king's opponent
    int mine;    // defenders of the king's side
};

void setZoneCounts(Board& b, Colour king, std::initializer_list<ZoneCount> counts) {
    for (Bitboard zone = kingZone[b.kingSquare[king]][king]; zone;) {
        const Square s = popLowest(zone);
        b.attackCount[opposite(king)][s] = 1;
        b.attackCount[king][s] = 3;
    }
    for (const ZoneCount& c : counts) {
        b.attackCount[opposite(king)][sq(c.square)] = std::int16_t(c.theirs);
        b.attackCount[king][sq(c.square)] = std::int16_t(c.mine);
    }
}

TEST_F(Eval, KingDangerRunningTotal) {
    struct Case {
        const char* what;
        std::initializer_list<ZoneCount> counts;
        int total;  // before nkfactor
    };
    const Case cases[] = {
        {"neutral zone", {}, 0},
        {"empty square attacked once, undefended", {{"d3", 1, 0}}, 3},
        {"occupied square attacked once, undefended", {{"d1", 1, 0}}, 2},
        {"empty square attacked as often as defended", {{"d3", 2, 2}}, 2},
        {"occupied square attacked as often as defended", {{"d1", 2, 2}}, 1},
        {"surplus of attackers counts in full", {{"d3", 4, 1}}, 5},
        {"running total 8, then the empty square adds 8/4 + 1 + 2",
         {{"d1", 5, 0}, {"d2", 3, 3}, {"d3", 1, 0}},
         13},
        {"the same without the last square", {{"d1", 5, 0}, {"d2", 3, 3}}, 8},
        {"ascending order: d1 before f3", {{"f3", 1, 0}, {"d1", 5, 0}}, 10},
        {"held once more, empty, worse king square", {{"d3", 1, 2}}, 1},
        {"held once more after a total of 6", {{"d1", 5, 0}, {"d3", 1, 2}}, 8},
        {"held once more but occupied", {{"d1", 1, 2}}, 0},
        {"held twice more", {{"d3", 1, 3}}, 0},
        {"relief from an empty square only we attack", {{"d3", 1, 0}, {"e3", 0, 2}}, 1},
        {"relief larger than the total gives 0", {{"d3", 1, 0}, {"e3", 0, 4}}, 0},
        {"relief equal to the total gives 0", {{"d3", 1, 0}, {"e3", 0, 3}}, 0},
        {"no relief from an occupied square", {{"d3", 1, 0}, {"e2", 0, 5}}, 3},
        {"no relief where the enemy attacks too", {{"d3", 1, 0}, {"f3", 1, 5}}, 3},
        {"no relief from a single defender, the square is a bad one", {{"d3", 1, 0}, {"e3", 0, 1}}, 4},
    };
    for (const Case& c : cases) {
        b.resetBoard();
        useCrazyhouseRules(b);
        setZoneCounts(b, kWhite, c.counts);
        EXPECT_EQ(shared::kingDanger(b, kWhite), c.total * 5) << c.what;
    }
}

TEST_F(Eval, KingDangerOfTheBlackKingUsesWhitesAttacks) {
    // Zone of e8 ascending: d6 (empty) d7 (pawn) d8 (queen) e6 ...
    struct Case {
        std::initializer_list<ZoneCount> counts;
        int total;
    };
    const Case cases[] = {
        {{{"d6", 1, 0}}, 3},
        {{{"d7", 5, 0}, {"d8", 3, 3}, {"e6", 1, 0}}, 13},
        {{{"f6", 1, 0}, {"f7", 0, 5}}, 3},
    };
    for (const Case& c : cases) {
        b.resetBoard();
        useCrazyhouseRules(b);
        setZoneCounts(b, kBlack, c.counts);
        EXPECT_EQ(shared::kingDanger(b, kBlack), c.total * 5);
        EXPECT_EQ(shared::kingDanger(b, kWhite), 0);
    }
}

TEST_F(Eval, KingDangerIgnoresAHeldSquareNoWorseForTheKing) {
    // King on g1 (6) after castling; h1 (3) is not worse by more than 10, h3
    // (-30) is.
    ASSERT_TRUE(play(b, "g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1g1 e8g8"));
    ASSERT_EQ(b.kingSquare[kWhite], sq("g1"));
    setZoneCounts(b, kWhite, {{"h1", 1, 2}});
    EXPECT_EQ(shared::kingDanger(b, kWhite), 0);
    setZoneCounts(b, kWhite, {{"h3", 1, 2}});
    EXPECT_EQ(shared::kingDanger(b, kWhite), 5);
    editParams().nkfactor = 7;
    EXPECT_EQ(shared::kingDanger(b, kWhite), 7);
}

TEST_F(Eval, MissingInHandOnlyInBughouseWithoutSitOrGo) {
    struct Case {
        int crazy, sitting, go;
        int rooks, knights, pawns, bishops, queens;
        int expected;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0},   {0, 0, 0, 0, 0, 0, 0, 0, 492}, {0, 0, 0, 1, 0, 0, 0, 0, 292},
        {0, 0, 0, 0, 1, 0, 0, 0, 300}, {0, 0, 0, 0, 0, 1, 0, 0, 392}, {0, 0, 0, 2, 3, 4, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 1, 1, 492}, {0, 1, 0, 0, 0, 0, 0, 0, 0},   {0, 0, 1, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        b.resetBoard();  // clears the partner flags
        useRules(b, c.crazy ? Rules::Crazyhouse : Rules::Bughouse);
        editPartner().sitting = c.sitting;
        editPartner().saidGo = c.go;
        b.setHolding(kWhite, kRook, c.rooks);
        b.setHolding(kWhite, kKnight, c.knights);
        b.setHolding(kWhite, kPawn, c.pawns);
        b.setHolding(kWhite, kBishop, c.bishops);
        b.setHolding(kWhite, kQueen, c.queens);
        EXPECT_EQ(shared::missingInHand(b, kWhite), c.expected)
            << "crazyhouse " << c.crazy << " sitting " << c.sitting << " go " << c.go << " hand " << c.rooks << "R "
            << c.knights << "N " << c.pawns << "P";
        EXPECT_EQ(shared::missingInHand(b, kBlack), c.crazy || c.sitting || c.go ? 0 : 492);
    }
    useBughouseRules(b);
    editPartner().sitting = editPartner().saidGo = false;
    b.setHolding(kWhite, kRook, 0);
    editParams().pieceValue[kRook] = 300;
    EXPECT_EQ(shared::missingInHand(b, kWhite), 300 + 192 + 100);
}

// A partner who is dead passes nothing: no piece is missed.
TEST_F(Eval, NothingIsMissedInHandOnceThePartnerIsDead) {
    b.resetBoard();
    useBughouseRules(b);
    editPartner().told.dead = 1;
    EXPECT_EQ(shared::missingInHand(b, kWhite), 0);
    EXPECT_EQ(shared::missingInHand(b, kBlack), 0);
    editPartner().told.dead = 0;
    EXPECT_EQ(shared::missingInHand(b, kWhite), 492);
}

TEST_F(Eval, MissingPiecesInHandCostTheirValueInBughouse) {
    struct Case {
        int crazy, sitting, go;
        int expected;  // White to move, White holds one knight
    };
    // Material +192; in bughouse Black misses R N P (492), White only R P (300).
    const Case cases[] = {{0, 0, 0, 384}, {1, 0, 0, 192}, {0, 1, 0, 192}, {0, 0, 1, 192}};
    for (const Case& c : cases) {
        b.resetBoard();
        useRules(b, c.crazy ? Rules::Crazyhouse : Rules::Bughouse);
        editPartner().sitting = c.sitting;
        editPartner().saidGo = c.go;
        EXPECT_EQ(classic::eval(b), 0);  // empty hands on both sides cancel
        b.setHolding(kWhite, kKnight, 1);
        EXPECT_EQ(classic::eval(b), c.expected);
        b.setSideToMove(kBlack);
        EXPECT_EQ(classic::eval(b), -c.expected);
    }
}

std::string breakdown(Board& b) {
    char text[shared::kEvalBreakdownSize];
    shared::evalBreakdown(b, text, sizeof text);
    return text;
}

TEST_F(Eval, BreakdownIsFromTheEnginesPointOfView) {
    struct Case {
        const char* moves;
        const char* asBlack;  // the engine's colour after a reset
        const char* asWhite;
    };
    const Case cases[] = {
        {"", "(M: +0 D: +0 C: +0 KW: +0 KB: +0 )", "(M: +0 D: +0 C: +0 KW: +0 KB: +0 )"},
        {"e2e4", "(M: +0 D: -24 C: -20 KW: +0 KB: +0 )", "(M: +0 D: +24 C: +20 KW: +0 KB: +0 )"},
        {kBothKingsTouched, "(M: +100 D: -42 C: -15 KW: +45 KB: -40 )", "(M: -100 D: +42 C: +15 KW: -45 KB: +40 )"},
    };
    for (const Case& c : cases) {
        b.resetBoard();
        useCrazyhouseRules(b);
        ASSERT_TRUE(play(b, c.moves));
        ASSERT_EQ(b.engineColour, kBlack);
        EXPECT_EQ(breakdown(b), c.asBlack) << c.moves;
        b.engineColour = kWhite;
        EXPECT_EQ(breakdown(b), c.asWhite) << c.moves;
    }
}

TEST_F(Eval, BreakdownLeavesOutMissingPieces) {
    useBughouseRules(b);
    b.setHolding(kWhite, kKnight, 1);
    ASSERT_EQ(classic::eval(b), 384);
    EXPECT_EQ(breakdown(b), "(M: -192 D: +0 C: +0 KW: +0 KB: +0 )");
}

TEST_F(Eval, BreakdownOfAMatedSideIsAHash) {
    const char* mates[] = {
        "f2f3 e7e5 g2g4 d8h4",                     // distant queen: mate in crazyhouse
        "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7",      // contact mate
    };
    for (const char* line : mates) {
        b.resetBoard();
        useCrazyhouseRules(b);
        ASSERT_TRUE(play(b, line));
        EXPECT_EQ(breakdown(b), "#") << line;
        b.engineColour = kWhite;
        EXPECT_EQ(breakdown(b), "#") << line;
    }
}

TEST_F(Eval, BreakdownInBughouseWhereABlockableCheckIsNoMate) {
    useBughouseRules(b);
    ASSERT_TRUE(play(b, "f2f3 e7e5 g2g4 d8h4"));
    const std::string text = breakdown(b);
    EXPECT_NE(text, "#");
    EXPECT_EQ(text.rfind("(M: +0 D: ", 0), 0u) << text;
}

TEST_F(Eval, BreakdownLeavesTheBoardAsItWas) {
    const char* lines[] = {"f2f3 e7e5 g2g4 d8h4", "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7", kBothKingsTouched};
    static Board before;
    for (const char* line : lines) {
        b.resetBoard();
        useCrazyhouseRules(b);
        ASSERT_TRUE(play(b, line));
        b.bestCaptureGain[b.ply] = 77;  // the search's record at this node
        b.copyBoard(before);
        breakdown(b);
        // The mate test makes and unmakes moves, which may leave scratch in the
        // slots above the current ply; everything up to it must be untouched.
        const int p = b.ply;
        EXPECT_EQ(std::memcmp(b.squares, before.squares, sizeof b.squares), 0) << line;
        EXPECT_EQ(std::memcmp(b.attackCount, before.attackCount, sizeof b.attackCount), 0) << line;
        EXPECT_EQ(std::memcmp(b.byColour, before.byColour, sizeof b.byColour), 0) << line;
        EXPECT_EQ(std::memcmp(b.byType, before.byType, sizeof b.byType), 0) << line;
        EXPECT_EQ(std::memcmp(b.holdings, before.holdings, sizeof b.holdings), 0) << line;
        EXPECT_EQ(std::memcmp(b.newAttacks, before.newAttacks, sizeof(Bitboard) * (p + 1)), 0) << line;
        EXPECT_EQ(std::memcmp(b.moves, before.moves, sizeof(Move) * p), 0) << line;
        EXPECT_EQ(std::memcmp(b.bestCaptureGain, before.bestCaptureGain, sizeof(int) * (p + 1)), 0) << line;
        EXPECT_EQ(b.ply, before.ply);
        EXPECT_EQ(b.sideToMove, before.sideToMove);
        EXPECT_EQ(b.hashKey, before.hashKey);
        EXPECT_EQ(b.material, before.material);
        EXPECT_EQ(b.pieceSquare, before.pieceSquare);
        EXPECT_EQ(b.epSquare, before.epSquare);
    }
}

TEST_F(Eval, BreakdownNeverWritesPastTheGivenSize) {
    ASSERT_TRUE(play(b, kBothKingsTouched));
    char text[32];
    std::memset(text, 'Z', sizeof text);
    shared::evalBreakdown(b, text, 10);
    EXPECT_STREQ(text, "(M: +100 ");
    for (std::size_t i = 10; i < sizeof text; ++i) EXPECT_EQ(text[i], 'Z') << i;
    // With huge king terms the whole text still fits the full-size buffer.
    editParams().nkfactor = 100000;
    char full[shared::kEvalBreakdownSize + 8];
    std::memset(full, 'Z', sizeof full);
    shared::evalBreakdown(b, full, shared::kEvalBreakdownSize);
    EXPECT_STREQ(full, "(M: +100 D: -42 C: -15 KW: +900000 KB: -800000 )");
    for (std::size_t i = shared::kEvalBreakdownSize; i < sizeof full; ++i) EXPECT_EQ(full[i], 'Z') << i;
}

}  // namespace
}  // namespace evaltest
