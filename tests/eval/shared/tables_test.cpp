// The start-up tables of the evaluation: piece-square values and king zones.
#include "eval/eval_fixture.h"

namespace evaltest {
namespace {

using Tables = EvalTest;

// Every expected value is a multiple of 3, the factor in force when the tables were filled: g2 for
// a White pawn is 8 x 3 = 24, d4 for a White king -35 x 3 = -105.
TEST_F(Tables, PieceSquareEntriesAreBaseValuesTimesThree) {
    struct Case {
        Colour colour;
        PieceType piece;
        const char* square;
        // Scored from the owner's side, so a good square is positive for Black too: White's g2 and
        // Black's g7 are both 24.
        int expected;
    };
    const Case cases[] = {
        {kWhite, kPawn, "g2", 24},   {kBlack, kPawn, "g7", 24},   {kWhite, kPawn, "e2", -18},
        {kBlack, kPawn, "e7", -18},  {kWhite, kPawn, "d5", 9},    {kBlack, kPawn, "d4", 9},
        {kWhite, kPawn, "b7", 12},   {kBlack, kPawn, "b2", 12},   {kWhite, kPawn, "a4", -6},
        {kWhite, kPawn, "h3", -6},   {kBlack, kPawn, "g6", -3},   {kWhite, kPawn, "a1", 0},
        {kWhite, kPawn, "h8", 0},    {kWhite, kQueen, "d1", -12}, {kWhite, kQueen, "e1", -24},
        {kBlack, kQueen, "d8", -12}, {kBlack, kQueen, "e8", -24}, {kWhite, kQueen, "a5", -60},
        {kWhite, kQueen, "h7", -30}, {kBlack, kQueen, "h2", -30}, {kWhite, kKing, "b3", -54},
        {kWhite, kKing, "g3", -75},  {kBlack, kKing, "b6", -54},  {kBlack, kKing, "g6", -75},
        {kWhite, kKing, "a1", 3},    {kWhite, kKing, "g1", 6},    {kBlack, kKing, "g8", 6},
        {kWhite, kKing, "e1", 3},    {kWhite, kKing, "a8", -30},  {kBlack, kKing, "a1", -30},
        {kWhite, kKing, "h2", -6},   {kWhite, kKing, "d4", -105},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieceSquareTable[c.colour][c.piece][sq(c.square)], c.expected)
            << "colour " << c.colour << " piece " << c.piece << " on " << c.square;
}

TEST_F(Tables, BlackSeesTheWhiteTableMirroredAndMinorPiecesHaveNone) {
    for (PieceType t = kEmpty; t <= kKing; ++t) {
        for (Square s = 0; s < 64; ++s) {
            // Same file, rank flipped: g2 (rank 1 counted from 0) pairs with g7 (rank 6). Pawn,
            // queen and king rows must match as well as the zero ones.
            const Square mirror = makeSquare(fileOf(s), 7 - rankOf(s));
            EXPECT_EQ(pieceSquareTable[kBlack][t][s], pieceSquareTable[kWhite][t][mirror]) << t << " " << s;
            if (t == kEmpty || t == kRook || t == kKnight || t == kBishop) {
                // Checking White's row is enough, since the comparison above carries the zero over
                // to Black's.
                EXPECT_EQ(pieceSquareTable[kWhite][t][s], 0) << t << " " << s;
            }
        }
    }
}

TEST_F(Tables, LaterDefactorChangesNeitherTablesNorEval) {
    ASSERT_TRUE(play(b, "e2e4"));
    const int before = classic::eval(b);
    // Set after the tables were filled with factor 3. If the entries followed it, g2 would read 80
    // instead of 24.
    editParams().defactor = 10;
    EXPECT_EQ(pieceSquareTable[kWhite][kPawn][sq("g2")], 24);
    EXPECT_EQ(pieceSquareTable[kBlack][kPawn][sq("g7")], 24);
    EXPECT_EQ(classic::eval(b), before);
    // The check above could pass merely because the board's running sum was already made. Playing
    // the move again builds that sum with the new factor in place; entries scaled by 10 would give
    // 80, not 24.
    b.resetBoard();
    useCrazyhouseRules(b);
    ASSERT_TRUE(play(b, "e2e4"));
    EXPECT_EQ(b.pieceSquare, 24);  // e2 -18 left, e4 +6 arrived, both at factor 3
    EXPECT_EQ(classic::eval(b), before);
}

// A zone is the king's step squares joined with those of the square in front of it, which is one
// rank up for White and one down for Black. The king's own square gets in only as a neighbour of
// that front square, so a king on its last rank is left out of its own zone. In mid-board this
// gives 12 squares, as for d4.
TEST_F(Tables, KingZonesCoverTheSquareInFrontAndStopAtTheEdge) {
    struct Case {
        const char* king;
        Colour colour;
        const char* zone;
    };
    const Case cases[] = {
        {"e1", kWhite, "d1 e1 f1 d2 e2 f2 d3 e3 f3"},
        {"e8", kBlack, "d8 e8 f8 d7 e7 f7 d6 e6 f6"},
        {"d4", kWhite, "c3 d3 e3 c4 d4 e4 c5 d5 e5 c6 d6 e6"},
        {"d4", kBlack, "c2 d2 e2 c3 d3 e3 c4 d4 e4 c5 d5 e5"},
        {"a1", kWhite, "a1 b1 a2 b2 a3 b3"},
        {"h4", kWhite, "g3 h3 g4 h4 g5 h5 g6 h6"},
        {"g1", kWhite, "f1 g1 h1 f2 g2 h2 f3 g3 h3"},
        // No square in front: the king's own step squares alone.
        {"h8", kWhite, "g8 g7 h7"},
        {"a8", kWhite, "b8 a7 b7"},
        {"e8", kWhite, "d8 f8 d7 e7 f7"},
        {"e1", kBlack, "d1 f1 d2 e2 f2"},
        {"a1", kBlack, "b1 a2 b2"},
        {"h1", kBlack, "g1 g2 h2"},
        {"a8", kBlack, "b8 a7 b7 a6 b6 a8"},
    };
    // Whole sets are compared, so a surplus square fails like a missing one. The square is the
    // first index here and the colour the second, unlike the piece-square table, where colour
    // comes first.
    for (const Case& c : cases)
        EXPECT_EQ(kingZone[sq(c.king)][c.colour], qmtest::squareSet(c.zone)) << c.king << " colour " << c.colour;
}

}  // namespace
}  // namespace evaltest
