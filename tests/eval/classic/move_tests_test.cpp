// The four static tests of the last move (threat, answer to a threat,
// recapture extension, stand-pat permission), on positions reached by moves.
#include "eval/eval_fixture.h"

namespace evaltest {
namespace {

using MoveTests = EvalTest;

struct Case {
    const char* moves;
    bool threatens, answers, recaptures, standPat;
    const char* why;
};

const Case kCases[] = {
    {"e2e4 e7e5", false, false, false, true, "quiet opening moves"},
    {"e2e4 d7d5 e4d5 d8d5", true, false, true, true,
     "recapture on d5 by an undefended queen; pawn for pawn"},
    {"b1c3 d7d5 c3d5 d8d5", true, false, true, false,
     "White gave a knight on d5 for a pawn: no stand-pat for White"},
    {"e2e4 e7e5 g1f3 d7d5 f3e5 d5e4", true, false, false, true, "captures on two different squares"},
    {"e2e4 g8f6 e4e5", true, true, false, true,
     "the pawn attacks a knight worth more than itself, and it left e4 where the knight had hit it"},
    {"e2e4 e7e5 d1h5", true, false, false, true, "the queen hits the undefended pawn e5"},
    {"e2e4 e7e5 f1a6", false, false, false, true, "the bishop lands where it is attacked twice, defended never"},
    {"e2e4 d7d5 h2h3 b8c6 d1g4", false, false, false, true, "a queen on an attacked square threatens nothing"},
    {"e2e4 d7d5 h2h3 b8c6 d1h5", false, false, false, true, "the queen only hits defended pawns"},
    {"e2e4 d7d5 c2c4 d5d4", false, true, false, true, "the attacked pawn steps to a square no worse off"},
    {"e2e4 d7d5 c2c4 a7a6", false, false, false, true, "an unrelated pawn move"},
    {"e2e4 e7e5 g1f3 b8c6", false, true, false, true, "the knight defends the pawn the knight f3 attacks"},
    {"e2e4 e7e5 g1f3 d8f6", false, true, false, true, "the queen defends e5 from an unattacked square"},
    {"e2e4 e7e5 g1f3 d8g5", false, false, false, true, "the queen defends e5 from a square the knight attacks"},
    {"e2e4 e7e5 g1f3 d7d6", false, false, false, true, "a pawn defender is not worth 20 more than the pawn"},
    {"b1c3 d7d5 c3d5 d8d5 P@b6 N@a6", false, true, false, true,
     "a dropped knight defends the pawn c7 that the dropped pawn attacks"},
    {"g2g4 f7f5", false, false, false, true, "the pawn hits g4 but stands en prise itself"},
    {"e2e4 d7d5 f1b5 d8d7", false, false, false, true,
     "a queen that blocks on an attacked square threatens nothing, not even the loose bishop"},
    {"a2a3 b7b5 e2e4 d7d6 g1e2 c8b7 e2c3", false, true, false, true,
     "the knight hits b5, which the bishop f1 already hits, and defends e4 against the bishop b7"},
    {"b2b4 c7c5 b4c5", true, true, true, false,
     "the pawn takes the pawn that attacked it; Black gave a pawn on c5 for nothing"},
};

TEST_F(MoveTests, PositionsReachedByMoves) {
    for (const Case& c : kCases) {
        b.resetBoard();
        useCrazyhouseRules(b);
        ASSERT_TRUE(play(b, c.moves));
        const Square from = lastFrom(c.moves), to = lastTo(c.moves);
        EXPECT_EQ(classic::moveThreatens(b, to), c.threatens) << c.moves << ": " << c.why;
        EXPECT_EQ(classic::moveAnswersThreat(b, from, to), c.answers) << c.moves << ": " << c.why;
        EXPECT_EQ(classic::recaptureExtends(b), c.recaptures) << c.moves << ": " << c.why;
        EXPECT_EQ(classic::standPatAllowed(b), c.standPat) << c.moves << ": " << c.why;
    }
}

// Plays all but the last move, records the check flag of the side about to
// move as the search would, then plays the last move.
void playWithCheckFlag(Board& b, const char* prefix, const char* last, int inCheck) {
    ASSERT_TRUE(play(b, prefix));
    b.inCheck[b.ply] = inCheck;
    ASSERT_TRUE(play(b, last));
}

TEST_F(MoveTests, DefendedRecaptureExtendsOnlyOutOfACheckingCapture) {
    struct CheckCase {
        const char* prefix;
        const char* last;
        int inCheck;
        bool expected;
    };
    const CheckCase cases[] = {
        // 5...Bxc3+ 6.bxc3: the pawn on c3 is defended by the knight b1 and the queen.
        {"e2e4 e7e5 d2d4 e5d4 d1d4 b8c6 d4e3 f8b4 c2c3 b4c3", "b2c3", 1, true},
        {"e2e4 e7e5 d2d4 e5d4 d1d4 b8c6 d4e3 f8b4 c2c3 b4c3", "b2c3", 0, false},
        // A checking knight drop is no capture: taking it earns nothing.
        {"b1c3 d7d5 c3d5 d8d5 a2a3 n@f3", "g2f3", 1, false},
    };
    for (const CheckCase& c : cases) {
        b.resetBoard();
        useCrazyhouseRules(b);
        playWithCheckFlag(b, c.prefix, c.last, c.inCheck);
        EXPECT_EQ(classic::recaptureExtends(b), c.expected) << c.prefix << " " << c.last << " in check " << c.inCheck;
    }
}

TEST_F(MoveTests, StandPatThresholdIsFiftyAboveWhatWasTaken) {
    // White took a pawn on d5 with the knight and lost the knight there.
    ASSERT_TRUE(play(b, "b1c3 d7d5 c3d5 d8d5"));
    const int knightValues[][2] = {{149, 1}, {150, 0}, {192, 0}, {100, 1}};
    for (const auto& v : knightValues) {
        editParams().pieceValue[kKnight] = v[0];
        EXPECT_EQ(classic::standPatAllowed(b), v[1] == 1) << "knight worth " << v[0];
    }
}

TEST_F(MoveTests, ThreatMustBeatTheBestCaptureOfThePreviousNode) {
    // 3.Qh5 hits the undefended pawn e5 (100): a threat only when the capture
    // ordering at the node before found less than 80.
    ASSERT_TRUE(play(b, "e2e4 e7e5 d1h5"));
    const int gains[][2] = {{0, 1}, {79, 1}, {80, 0}, {300, 0}};
    for (const auto& g : gains) {
        b.bestCaptureGain[b.ply - 1] = g[0];
        EXPECT_EQ(classic::moveThreatens(b, sq("h5")), g[1] == 1) << "best gain " << g[0];
    }
}

TEST_F(MoveTests, PieceAttackedThroughItsValue) {
    // 3.e5 attacks the knight f6 (192), defended twice: a threat while the
    // knight is worth more than pawn + 20 above the previous best capture.
    ASSERT_TRUE(play(b, "e2e4 g8f6 e4e5"));
    const int knightValues[][2] = {{121, 1}, {120, 0}};
    for (const auto& v : knightValues) {
        editParams().pieceValue[kKnight] = v[0];
        EXPECT_EQ(classic::moveThreatens(b, sq("e5")), v[1] == 1) << "knight worth " << v[0];
    }
}

TEST_F(MoveTests, DefenderMustBeWorthTwentyMoreThanTheDefended) {
    // The dropped knight on a6 is the only defender of c7, attacked once.
    ASSERT_TRUE(play(b, "b1c3 d7d5 c3d5 d8d5 P@b6 N@a6"));
    const int knightValues[][2] = {{121, 1}, {120, 0}};
    for (const auto& v : knightValues) {
        editParams().pieceValue[kKnight] = v[0];
        EXPECT_EQ(classic::moveAnswersThreat(b, kDropFrom, sq("a6")), v[1] == 1) << "knight worth " << v[0];
    }
}

}  // namespace
}  // namespace evaltest
