// The FEN reader: both hand forms, promoted marks, castling, en passant,
// counters, and the positions it must refuse (leaving the Board untouched).
#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "movegen/legality.h"
#include "notation/fen.h"
#include "notation/notation.h"

namespace {

// Feeds position texts to readFen and checks the FenResult it returns and the Board it fills in or
// leaves alone. The tests share the static board, which SetUp puts back to the initial position
// under crazyhouse rules; loops that need a fresh start call SetUp again for each text. The second
// static Board, other, is set up only where a position reached by moves is compared with one that
// was read.
Square at(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

class FenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAttackTables(); }
    // A test that calls useBughouseRules leaves them in the static board, so the rules are
    // restored along with the position. The other board is not reset here.
    void SetUp() override {
        placeInitialPosition(board);
        useCrazyhouseRules(board);
    }
    static Board board;
    static Board other;
};
Board FenTest::board;
Board FenTest::other;

struct HandCase {
    const char* fen;
    // Indexed by piece type: slot 0 is unused, and six initialisers leave the king's slot at zero.
    int white[7];  // counts by piece type: -, P, R, N, B, Q
    int black[7];
};

TEST_F(FenTest, HandsInBracketsOrAsANinthRankGiveTheSameCounts) {
    // Upper case goes to White's hand and lower case to Black's in both forms. [QRbnp] gives White
    // a rook in slot 2 and a queen in slot 5, and Black one man each in slots 1, 3 and 4. Empty
    // brackets, a dash and a bare trailing slash all mean empty hands.
    const HandCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[-] w KQkq - 0 1", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"1nb1kbnr/pppppppp/8/8/8/8/PPPP1PPP/RN1QKB1R[QRbnp] w Kk - 0 1", {0, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 1, 0}},
        {"1nb1kbnr/pppppppp/8/8/8/8/PPPP1PPP/RN1QKB1R/QRbnp w Kk - 0 1", {0, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 1, 0}},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"4k3/8/8/8/8/8/8/4K3[PPPNNq] b - -", {0, 3, 0, 2, 0, 0}, {0, 0, 0, 0, 0, 1}},
        {"4k3/8/8/8/8/8/8/4K3/PPPNNq b - -", {0, 3, 0, 2, 0, 0}, {0, 0, 0, 0, 0, 1}},
    };
    for (const HandCase& c : cases) {
        SetUp();
        ASSERT_EQ(readFen(board, c.fen), FenResult::Ok) << c.fen;
        for (PieceType t = kPawn; t <= kQueen; ++t) {
            EXPECT_EQ(board.holdings[kWhite][t], c.white[t]) << c.fen << " white piece " << t;
            EXPECT_EQ(board.holdings[kBlack][t], c.black[t]) << c.fen << " black piece " << t;
        }
    }
}

TEST_F(FenTest, PlacementSideCastlingAndEnPassantAreRead) {
    ASSERT_EQ(readFen(board, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR[] b Kq e3 0 3"), FenResult::Ok);
    EXPECT_EQ(board.sideToMove, kBlack);
    // squares holds a piece type without its colour, so e4 and d4 both read kPawn and the byColour
    // masks tell them apart.
    EXPECT_EQ(board.squares[at("e4")], kPawn);
    EXPECT_TRUE(board.byColour[kWhite] & bitOf[at("e4")]);
    EXPECT_EQ(board.squares[at("d4")], kPawn);
    EXPECT_TRUE(board.byColour[kBlack] & bitOf[at("d4")]);
    EXPECT_EQ(board.squares[at("e2")], kEmpty);
    EXPECT_EQ(board.epSquare, at("e3"));
    // The second index is 1 for the king side and 0 for the queen side, so Kq sets [kWhite][1] and
    // [kBlack][0].
    EXPECT_EQ(board.castling[kWhite][1], 1);
    EXPECT_EQ(board.castling[kWhite][0], 0);
    EXPECT_EQ(board.castling[kBlack][1], 0);
    EXPECT_EQ(board.castling[kBlack][0], 1);
    // Neither the move number 3 nor Black's turn sets ply: a position that was read starts at 1.
    EXPECT_EQ(board.ply, 1);
    // The en-passant capture is among the legal moves.
    EXPECT_TRUE(isLegalMove(board, textToMove(board, "d4e3")));
}

TEST_F(FenTest, PartsAfterTheBoardAreOptional) {
    // Each text goes one field further than the one before; the last also has blanks at both ends
    // and a newline. Where no side is named, White is to move.
    const char* texts[] = {"4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3[]", "4k3/8/8/8/8/8/8/4K3[] w",
                           "4k3/8/8/8/8/8/8/4K3[] w -", "4k3/8/8/8/8/8/8/4K3[] w - -",
                           "4k3/8/8/8/8/8/8/4K3[] w - - 12", "  4k3/8/8/8/8/8/8/4K3[] w - - 0 1  \n"};
    for (const char* t : texts) {
        SetUp();
        EXPECT_EQ(readFen(board, t), FenResult::Ok) << t;
        EXPECT_EQ(board.sideToMove, kWhite) << t;
        EXPECT_EQ(board.kingSquare[kWhite], at("e1")) << t;
        EXPECT_EQ(board.kingSquare[kBlack], at("e8")) << t;
    }
}

TEST_F(FenTest, PromotedMarksAreKeptAndCaptureBackAsPawns) {
    // A tilde marks the piece before it. The queen on d8 checks the king on e8, which is accepted
    // because Black is to move.
    ASSERT_EQ(readFen(board, "3Q~k3/8/8/8/8/8/7r~/4K3[] b - - 0 1"), FenResult::Ok);
    EXPECT_TRUE(board.promoted & bitOf[at("d8")]);
    EXPECT_TRUE(board.promoted & bitOf[at("h2")]);
    EXPECT_FALSE(board.promoted & bitOf[at("e1")]);
    // Black takes the promoted queen: a pawn goes into Black's hand.
    const Move capture = textToMove(board, "e8d8");
    ASSERT_TRUE(isLegalMove(board, capture));
    board.makeMove(capture);
    EXPECT_EQ(board.holdings[kBlack][kPawn], 1);
    EXPECT_EQ(board.holdings[kBlack][kQueen], 0);
}

TEST_F(FenTest, TheKeyAgreesWithTheSamePositionReachedByMoves) {
    // 1. e4 d5 2. exd5 Qxd5: White holds a pawn, Black a pawn.
    placeInitialPosition(other);
    useCrazyhouseRules(other);
    for (const char* m : {"e2e4", "d7d5", "e4d5", "d8d5"}) {
        const Move mv = textToMove(other, m);
        ASSERT_TRUE(isLegalMove(other, mv)) << m;
        other.makeMove(mv);
    }
    ASSERT_EQ(readFen(board, "rnb1kbnr/ppp1pppp/8/3q4/8/8/PPPP1PPP/RNBQKBNR[Pp] w KQkq - 0 3"), FenResult::Ok);
    // other has four moves behind it and board none, so equal keys mean the key follows from the
    // position, not from the way it was reached.
    EXPECT_EQ(board.hashKey, other.hashKey);
    EXPECT_EQ(board.material, other.material);
    // And stays in step for the moves after it.
    for (const char* m : {"b1c3", "d5a5", "P@e6"}) {
        // Each text is read against its own board before either moves. The last one drops White's
        // pawn, which came from [Pp] on one board and from e4d5 on the other.
        const Move a = textToMove(board, m), b = textToMove(other, m);
        ASSERT_TRUE(isLegalMove(board, a)) << m;
        board.makeMove(a);
        other.makeMove(b);
        EXPECT_EQ(board.hashKey, other.hashKey) << m;
        EXPECT_EQ(board.material, other.material) << m;
    }
}

TEST_F(FenTest, CastlingRightsThePlacementCannotHaveAreDropped) {
    // White has a rook only on h1 and Black only on a8, so of KQkq just K and q survive. An
    // impossible right is dropped and the text still accepted.
    ASSERT_EQ(readFen(board, "r3k3/8/8/8/8/8/8/4K2R[] w KQkq - 0 1"), FenResult::Ok);
    EXPECT_EQ(board.castling[kWhite][1], 1);
    EXPECT_EQ(board.castling[kWhite][0], 0);  // no rook on a1
    EXPECT_EQ(board.castling[kBlack][1], 0);  // no rook on h8
    EXPECT_EQ(board.castling[kBlack][0], 1);
    // Here every rook is at home, so only the king on d1 costs White its rights.
    SetUp();
    ASSERT_EQ(readFen(board, "r3k2r/8/8/8/8/8/8/R2K3R[] w KQkq - 0 1"), FenResult::Ok);
    EXPECT_EQ(board.castling[kWhite][0] + board.castling[kWhite][1], 0);  // king not on e1
    // A castling move with a dropped right is not legal.
    EXPECT_FALSE(isLegalMove(board, textToMove(board, "d1b1")));
}

struct BadCase {
    const char* fen;
    FenResult expected;
};

TEST_F(FenTest, ImpossibleOrUnreadablePositionsAreRefusedAndChangeNothing) {
    // A rank must describe eight squares: 4K4 gives nine and 4K2 seven. A hand may be given once,
    // so a ninth rank followed by brackets or by a tenth rank is refused. In the last row 8 + 8 +
    // 1 = 17 black pawns exceed the 16 of one set.
    const BadCase cases[] = {
        {"", FenResult::Malformed},
        {"8/8/8/8/8/8/8/8 w - - 0 1", FenResult::BadKings},
        {"4k3/8/8/8/8/8/8/8 w - -", FenResult::BadKings},
        {"4k3/8/8/8/8/8/8/3KK3 w - -", FenResult::BadKings},
        {"4k3/8/8/8/8/8/8/4K3[K] w - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3[Px] w - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3[P w - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3/P[p] w - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3/P/p w - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/4K3 w - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K4 w - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K2 w - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3 x - -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3 w KX -", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3 w - e9", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3 w - - x 1", FenResult::Malformed},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", FenResult::Malformed},
        {"~4k3/8/8/8/8/8/8/4K3 w - -", FenResult::Malformed},
        {"P3k3/8/8/8/8/8/8/4K3 w - -", FenResult::PawnOnBackRank},
        {"4k3/8/8/8/8/8/8/p3K3 b - -", FenResult::PawnOnBackRank},
        {"4k3/8/8/8/8/8/P~7/4K3 w - -", FenResult::BadPromotedMark},
        {"4k~3/8/8/8/8/8/8/4K3 w - -", FenResult::BadPromotedMark},
        {"4k3/8/8/8/8/8/8/4K2r b - -", FenResult::OpponentInCheck},
        {"4k2R/8/8/8/8/8/8/4K3 w - -", FenResult::OpponentInCheck},
        {"4k3/8/8/8/8/8/8/4K3 w - e6", FenResult::BadEnPassant},       // no black pawn on e5
        {"4k3/8/8/4p3/8/8/8/4K3 w - e3", FenResult::BadEnPassant},     // wrong rank for White to move
        {"4k3/4p3/8/4p3/8/8/8/4K3 w - e6", FenResult::BadEnPassant},   // the pawn's start square is taken
        {"4k3/8/8/8/8/8/8/4K3[PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP] w - -", FenResult::TooManyPieces},
        {"4k3/pppppppp/pppppppp/p7/8/8/8/4K3 w - -", FenResult::TooManyPieces},
    };
    // Differs from the initial position, so a refusal that reset the board would show too.
    ASSERT_EQ(readFen(board, "r3k2r/8/8/8/8/8/8/R3K2R[Nn] w KQkq - 0 1"), FenResult::Ok);
    const std::uint64_t key = board.hashKey;
    // No SetUp between cases: one position has to survive the whole list.
    for (const BadCase& c : cases) {
        EXPECT_EQ(readFen(board, c.fen), c.expected) << c.fen;
        EXPECT_EQ(board.hashKey, key) << c.fen;
        // The key alone would not reveal a field written without updating it, so a square and a
        // hand are read directly.
        EXPECT_EQ(board.squares[at("a1")], kRook) << c.fen;
        EXPECT_EQ(board.holdings[kWhite][kKnight], 1) << c.fen;
    }
    EXPECT_EQ(readFen(board, nullptr), FenResult::Malformed);
}

TEST_F(FenTest, BughouseAllowsHandsOfTwoSetsCrazyhouseDoesNot) {
    // With 32 men on the board and 12 in hand there are 44, too many for one set but within the 64
    // of two. Queens come to 2 + 2 = 4 and pawns to 16 + 4 = 20 of 32.
    const char* fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[QQRRNNBBPPPP] w KQkq - 0 1";
    EXPECT_EQ(readFen(board, fen), FenResult::TooManyPieces);
    useBughouseRules(board);
    EXPECT_EQ(readFen(board, fen), FenResult::Ok);
    EXPECT_EQ(board.holdings[kWhite][kQueen], 2);
    EXPECT_TRUE(board.makeHook == makeBughouse);  // the rules in force are kept
}

struct SetCase {
    const char* fen;
    FenResult crazyhouse;  // one set of men
    FenResult bughouse;    // two sets between the two boards
    const char* why;
};

// Drops put any number of a side's men on the board; what no game can reach
// is more men of a type than the sets hold (a promoted piece, marked or
// beyond its type's count, being a pawn).
TEST_F(FenTest, TheLimitsAreOnTheWholeSetNotOnASide) {
    constexpr FenResult ok = FenResult::Ok, many = FenResult::TooManyPieces;
    // One set has 16 pawns, 4 each of rooks, knights and bishops, and 2 queens, counted over both
    // colours, board and hands; two sets have double. With 5 queens and 16 pawns, one set gives 16
    // + 3 = 19 pawns and is exceeded, while two sets give 16 + 1 = 17 of 32. With 15 pawns, a
    // marked rook and 5 bishops, one set gives 15 + 1 + 1 = 17.
    const SetCase cases[] = {
        {"rnbqkb1r/ppp2ppp/8/8/3PP3/2P5/PPP2PPP/RNBQKBNR[Np] b KQkq - 0 5", ok, ok, "9 white pawns, 17 men"},
        {"1nb1kbnr/r4ppp/8/8/7Q/8/PPPPPPPP/RNBQKBNR[Pppp] b Kk - 0 14", ok, ok, "two white queens, 8 pawns"},
        {"r1bqkb1r/ppp2ppp/8/8/2N2N2/8/PPPPPPPP/RNBQKBNR[PP] b KQkq - 0 12", ok, ok, "four white knights"},
        {"rnbqkbnr/4pppp/8/8/2PPPP2/8/PPPPPPPP/RNBQKBNR[] b KQkq - 0 20", ok, ok, "20 white men"},
        {"4k3/PPPPPPPP/PPPPPPPP/8/8/8/8/4K3 b - - 0 40", ok, ok, "all 16 pawns White's"},
        {"4k3/8/8/8/8/8/8/4K3[QRRBBNNPPPPPPPPqrrbbnnpppppppp] w - - 0 40", ok, ok, "both hands full"},
        {"4k3/8/8/8/8/8/8/4K3[QQRRRRBBBBNNNNPPPPPPPPPPPPPPPP] b - - 0 60", ok, ok, "one hand holds the set"},
        {"4k3/8/8/8/8/8/8/Q~Q~Q~Q~K3[QRRBBNNqrrbbnn] b - - 0 80", ok, ok, "four marked promoted queens"},
        {"rnbqkbnr/ppp2ppp/8/8/7Q/8/PPPPPPPP/RNBQKBNR[P] b KQkq - 0 9", ok, ok,
         "an unmarked third queen: the 16th pawn"},
        {"4k3/ppppppp1/8/8/8/8/PPPPPPPP/4K3[BBBBB] w - - 0 50", ok, ok, "an unmarked fifth bishop: the 16th pawn"},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3[P] w - - 0 30", many, ok, "17 pawns"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[N] w KQkq - 0 1", many, ok, "33 men"},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3[NNNNN] w - - 0 50", many, ok, "5 knights and 16 pawns"},
        {"3qk3/pppppppp/8/8/8/8/PPPPPPPP/3QK3[Q] w - - 0 50", many, ok, "3 queens and 16 pawns"},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4KN~2 b - - 0 50", many, ok, "a marked knight and 16 pawns"},
        {"4k3/ppppppp1/8/8/8/8/PPPPPPPP/4KR~2[BBBBB] b - - 0 50", many, ok, "15 pawns, a marked rook, 5 bishops"},
        {"rnbqkbnr/pppppppp/1nn5/8/8/2NN4/PPPPPPPP/RNBQKBNR[] w KQkq - 0 10", many, ok, "8 knights on one board"},
        {"rnbqkbnr/pppppppp/8/8/2QQQ3/8/PPPPPPPP/RNBQKBNR[] b KQkq - 0 10", many, ok, "5 queens: the 17th pawn"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[QRRBBNNPPPPPPPPqrrbbnnpppppppp] w KQkq - 0 1", many, ok,
         "both sets but the other board's kings"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[QRRBBNNPPPPPPPPqrrbbnnppppppppp] w KQkq - 0 1", many, many,
         "a 33rd pawn, 63 men"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[QQQPPPPPPPPpppppppp] w KQkq - 0 1", many, many,
         "5 queens and 32 pawns"},
    };
    for (const SetCase& c : cases) {
        // Also brings back crazyhouse rules, which the previous round replaced with bughouse
        // rules.
        SetUp();
        EXPECT_STREQ(fenResultText(readFen(board, c.fen)), fenResultText(c.crazyhouse))
            << "crazyhouse, " << c.why << ": " << c.fen;
        useBughouseRules(board);
        EXPECT_STREQ(fenResultText(readFen(board, c.fen)), fenResultText(c.bughouse))
            << "bughouse, " << c.why << ": " << c.fen;
    }
}

TEST_F(FenTest, APieceBeyondItsCountStaysAsGivenUnmarked) {
    ASSERT_EQ(readFen(board, "rnbqkbnr/ppp2ppp/8/8/7Q/8/PPPPPPPP/RNBQKBNR[P] b KQkq - 0 9"), FenResult::Ok);
    EXPECT_EQ(board.squares[at("h4")], kQueen);
    EXPECT_EQ(board.squares[at("d1")], kQueen);
    // Queens on d1, h4 and d8 are one more than a set has, but the text does not say which was a
    // pawn, so no mark is made up.
    EXPECT_EQ(board.promoted, 0u);
}

TEST_F(FenTest, ClocksAndEngineColourAreKept) {
    // Two different times would show up a swap, and an engine colour opposite to the side to move
    // would show up a copy of it.
    board.clockMs[kWhite] = 1234;
    board.clockMs[kBlack] = 5678;
    board.engineColour = kWhite;
    ASSERT_EQ(readFen(board, "4k3/8/8/8/8/8/8/4K3[] b - - 0 1"), FenResult::Ok);
    EXPECT_EQ(board.clockMs[kWhite], 1234);
    EXPECT_EQ(board.clockMs[kBlack], 5678);
    EXPECT_EQ(board.engineColour, kWhite);
}

}  // namespace

namespace {

TEST_F(FenTest, TheSideToMoveMayStandInCheck) {
    // The same placements are refused as OpponentInCheck when the other side is to move; only the
    // side that has just moved cannot be in check.
    ASSERT_EQ(readFen(board, "4k3/8/8/8/8/8/8/4K2r w - -"), FenResult::Ok);
    EXPECT_TRUE(sideToMoveInCheck(board));
    ASSERT_EQ(readFen(board, "4k2R/8/8/8/8/8/8/4K3 b - -"), FenResult::Ok);
    EXPECT_TRUE(sideToMoveInCheck(board));
}

}  // namespace
