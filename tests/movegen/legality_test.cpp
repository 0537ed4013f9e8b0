// Legal moves, check and mate in both variants.
#include "board/verify.h"
#include "helpers.h"

namespace mgtest {
namespace {

using Texts = std::vector<std::string>;

class Legality : public BoardTest {
protected:
    Texts legalTexts() {
        std::vector<Move> moves = legalMoves(board);
        return texts(moves.data(), int(moves.size()));
    }
    // isMate under each rule set, the position set up afresh each time.
    void expectMate(const char* position, bool crazyhouseMate, bool bughouseMate) {
        setup(position);
        EXPECT_EQ(isMate(board), crazyhouseMate) << "crazyhouse " << position;
        bughouse();
        setup(position);
        EXPECT_EQ(isMate(board), bughouseMate) << "bughouse " << position;
        useCrazyhouseRules(board);
    }
};

TEST_F(Legality, OrderOfTheLegalList) {
    setup("7r/6P1/8/8/8/8/8/K6k w - -");
    EXPECT_EQ(legalTexts(), (Texts{"g7h8q", "g7h8n", "g7g8q", "g7g8n", "a1a2", "a1b1", "a1b2", "g7g8r", "g7h8r",
                                   "g7g8b", "g7h8b"}));
    placeInitialPosition(board);
    EXPECT_EQ(legalMoves(board).size(), 20u);
}

TEST_F(Legality, MovesLeavingTheKingAttackedAreDropped) {
    // The e-file pin: the bishop may not move; the king may not step onto
    // attacked squares; a capture of the pinner is fine.
    setup("4r2k/8/8/8/8/8/4B3/4K3 w - -");
    for (const std::string& m : legalTexts()) EXPECT_NE(m.substr(0, 2), "e2") << m;
    setup("4r2k/8/8/8/8/8/4R3/4K3 w - -");
    Texts moves = legalTexts();
    EXPECT_EQ(moves.front(), "e2e8");
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "e2d2"), 0);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "e2e5"), 1);
}

TEST_F(Legality, IsLegalMove) {
    setup("r3k2r/8/8/8/1r6/8/8/R3K2R w KQkq -");
    const Move castle = makeMoveWord(32, 16, kKing);
    EXPECT_TRUE(isLegalMove(board, castle));
    EXPECT_FALSE(isLegalMove(board, castle | invalidMoveBit));
    EXPECT_FALSE(isLegalMove(board, castle | 0x01000000u));
    EXPECT_FALSE(isLegalMove(board, kNoMove));
    EXPECT_FALSE(isLegalMove(board, makeMoveWord(32, 16, kRook)));  // wrong piece field
    EXPECT_FALSE(isLegalMove(board, makeMoveWord(32, 16, kKing, kQueen)));
    // Castling out of check or through an attacked square is never legal.
    setup("r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq -");
    EXPECT_FALSE(isLegalMove(board, castle));
    EXPECT_FALSE(isLegalMove(board, makeMoveWord(32, 48, kKing)));
    setup("r3k2r/8/8/8/2r5/8/8/R3K2R w KQkq -");
    EXPECT_FALSE(isLegalMove(board, castle));
    EXPECT_TRUE(isLegalMove(board, makeMoveWord(32, 48, kKing)));
    // A promotion must carry its promotion piece.
    setup("7r/6P1/8/8/8/8/8/K6k w - -");
    EXPECT_TRUE(isLegalMove(board, makeMoveWord(54, 63, kPawn, kBishop)));
    EXPECT_FALSE(isLegalMove(board, makeMoveWord(54, 63, kPawn)));
    EXPECT_FALSE(isLegalMove(board, makeMoveWord(54, 63, kPawn, kKing)));
    // Drops: a pawn never on the last rank, a king never.
    setup("4k3/8/8/8/8/8/8/4K3[PN] w - -");
    EXPECT_TRUE(isLegalMove(board, makeDropWord(kPawn, 35)));
    EXPECT_FALSE(isLegalMove(board, makeDropWord(kPawn, 39)));
    EXPECT_TRUE(isLegalMove(board, makeDropWord(kKnight, 39 - 8)));
    EXPECT_FALSE(isLegalMove(board, makeDropWord(kKing, 35)));
    EXPECT_FALSE(isLegalMove(board, makeDropWord(kQueen, 35)));  // none in hand
}

struct CheckCase {
    const char* position;
    int attackers;
    bool unblockable;
};

TEST_F(Legality, CheckQueries) {
    const CheckCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, false},
        {"6rk/8/8/8/8/8/1B6/K6R b - -", 2, true},      // double check
        {"6rk/5Npp/8/8/8/8/8/6K1 b - -", 1, true},     // knight
        {"7k/4N1P1/6K1/8/8/8/8/8 b - -", 1, true},     // pawn
        {"7k/6Q1/6K1/8/8/8/8/8 b - -", 1, true},       // queen next to the king
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", 1, false},   // rook from afar
        {"6bk/7p/8/8/8/8/8/B3K3 b - -", 1, false},     // bishop from afar
        {"4k3/8/8/8/8/8/4q3/4K3 w - -", 1, true},      // queen next to the white king
    };
    for (const CheckCase& c : cases) {
        setup(c.position);
        EXPECT_EQ(kingAttackers(board, board.sideToMove), c.attackers) << c.position;
        EXPECT_EQ(isUnblockableCheck(board), c.unblockable) << c.position;
        EXPECT_EQ(kingAttackers(board, opposite(board.sideToMove)), 0) << c.position;
    }
}

struct MateCase {
    const char* position;
    bool crazyhouseMate;
    bool bughouseMate;
};

TEST_F(Legality, Mate) {
    const MateCase cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", false, false},      // stalemate: the game goes on
        {"6rk/8/8/8/8/8/1B6/K6R b - -", true, true},       // double check
        {"6rk/8/8/8/8/8/1B6/K6R[n] b - -", true, true},    // ... a piece in hand cannot help
        {"6rk/5Npp/8/8/8/8/8/6K1[q] b - -", true, true},   // smothered by a knight
        {"7k/4N1P1/6K1/8/8/8/8/8[r] b - -", true, true},   // pawn check
        {"7k/6Q1/6K1/8/8/8/8/8 b - -", true, true},        // guarded queen next to the king
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", true, false},    // rook from afar: the partner may help
        {"6bk/7p/8/8/8/8/8/B3K3 b - -", true, false},      // bishop from afar
        {"1k6/ppp5/8/8/8/8/8/K3Q3[] b - -", false, false}, // not in check
        {"R5k1/5ppp/8/8/8/8/8/6K1[n] b - -", false, false},  // a knight can be dropped between
        {"4k3/8/8/8/8/8/3PPP2/r3K3 w - -", true, false},   // White mated on the back rank
        {"rnb1kbnr/pppp1ppp/4p3/8/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", true, false},
    };
    for (const MateCase& c : cases) expectMate(c.position, c.crazyhouseMate, c.bughouseMate);
}

TEST_F(Legality, DropsBetweenKingAndDistantChecker) {
    setup("R5k1/5ppp/8/8/8/8/8/6K1[n] b - -");
    EXPECT_EQ(legalTexts(), (Texts{"N@b8", "N@c8", "N@d8", "N@e8", "N@f8"}));
    bughouse();
    setup("R5k1/5ppp/8/8/8/8/8/6K1[p] b - -");  // a pawn cannot go on the last rank
    EXPECT_EQ(legalTexts(), Texts{});
    EXPECT_FALSE(isMate(board));
}

TEST_F(Legality, QueriesLeaveTheBoardAsTheyFoundIt) {
    static Board before;
    const char* positions[] = {"r3k2r/pPp5/8/3pP3/8/8/8/R3K2R[QRBNPqrbnp] w KQkq d6",
                               "R5k1/5ppp/8/8/8/8/8/6K1[n] b - -"};
    for (const char* pos : positions) {
        setup(pos);
        board.copyBoard(before);
        legalMoves(board);
        isMate(board);
        isLegalMove(board, makeMoveWord(32, 16, kKing));
        char why[kVerifyTextSize] = "";
        EXPECT_TRUE(sameBoard(before, board, why)) << pos << ": " << why;
    }
}

}  // namespace
}  // namespace mgtest
