// Random legal games in both variants: after every make the Board agrees with
// a recomputation from scratch, and every unmake restores it exactly.
#include <cstring>
#include <random>

#include "board/verify.h"
#include "helpers.h"

namespace mgtest {
namespace {

// The position state a make may touch, small enough to copy at every ply.
struct Snapshot {
    int squares[64];
    Bitboard byColour[2], byType[7], occupiedR90, occupiedA1H8, occupiedH1A8, promoted;
    int kingSquare[2];
    std::int16_t attackCount[2][64];
    Holdings holdings;
    std::uint8_t castling[2][2];
    int epSquare, sideToMove, ply, material, pieceSquare;
    std::uint64_t hashKey;

    explicit Snapshot(const Board& b) {
        std::memset(this, 0, sizeof *this);
        std::memcpy(squares, b.squares, sizeof squares);
        std::memcpy(byColour, b.byColour, sizeof byColour);
        std::memcpy(byType, b.byType, sizeof byType);
        occupiedR90 = b.occupiedR90;
        occupiedA1H8 = b.occupiedA1H8;
        occupiedH1A8 = b.occupiedH1A8;
        promoted = b.promoted;
        std::memcpy(kingSquare, b.kingSquare, sizeof kingSquare);
        std::memcpy(attackCount, b.attackCount, sizeof attackCount);
        std::memcpy(holdings, b.holdings, sizeof holdings);
        std::memcpy(castling, b.castling, sizeof castling);
        epSquare = b.epSquare;
        sideToMove = b.sideToMove;
        ply = b.ply;
        material = b.material;
        pieceSquare = b.pieceSquare;
        hashKey = b.hashKey;
    }
    bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

enum Feature { kCapture, kPromotion, kEnPassant, kCastling, kDrop, kPromotedCapture, kFeatureCount };

class RandomPlay : public BoardTest {
protected:
    // Bughouse hands change only by drops and by what the partner passes, so
    // the bughouse games start with a few pieces in both hands.
    void start(Board& b, int game) {
        placeInitialPosition(b);
        if (crazyhouse) return;
        for (Colour c = kWhite; c <= kBlack; ++c)
            for (PieceType p = kPawn; p <= kQueen; ++p) b.setHolding(c, p, (game + c + p) % 3);
    }
    void playGames(int games, int plies, unsigned seed) {
        std::mt19937 rng(seed);
        int seen[kFeatureCount] = {};
        static Board full;
        char why[kVerifyTextSize];
        for (int game = 0; game < games; ++game) {
            start(board, game);
            for (int ply = 0; ply < plies; ++ply) {
                std::vector<Move> legal = legalMoves(board);
                if (legal.empty()) break;
                const Snapshot before(board);
                if (ply % 16 == 0) board.copyBoard(full);
                // Every legal move is made, checked and taken back; one of them,
                // preferring the rarer kinds, is then played on.
                std::vector<Move> rare;
                for (Move m : legal) {
                    const bool capture = !isDrop(m) && board.squares[moveTo(m)] != kEmpty;
                    const bool enPassant = movePieceType(m) == kPawn && !isDrop(m) && moveTo(m) == board.epSquare;
                    const bool castling = movePieceType(m) == kKing && (moveTo(m) - moveFrom(m) == 16 || moveFrom(m) - moveTo(m) == 16);
                    if (capture) ++seen[kCapture];
                    if (capture && (board.promoted & bitOf[moveTo(m)])) ++seen[kPromotedCapture];
                    if (movePromotion(m)) ++seen[kPromotion];
                    if (enPassant) ++seen[kEnPassant];
                    if (castling) ++seen[kCastling];
                    if (isDrop(m)) ++seen[kDrop];
                    if (capture || movePromotion(m) || enPassant || castling) rare.push_back(m);

                    board.makeMove(m);
                    ASSERT_TRUE(verifyBoard(board, why)) << why << " after " << coordinateText(m) << " at ply " << ply;
                    ASSERT_EQ(kingAttackers(board, opposite(board.sideToMove)), 0) << coordinateText(m);
                    board.unmakeMove();
                    ASSERT_TRUE(Snapshot(board) == before) << "unmake of " << coordinateText(m) << " at ply " << ply;
                }
                if (ply % 16 == 0) {
                    ASSERT_TRUE(sameBoard(full, board, why)) << why;
                }
                const bool pickRare = !rare.empty() && rng() % 3 == 0;
                board.makeMove(pickRare ? rare[rng() % rare.size()] : legal[rng() % legal.size()]);
            }
            // Unwinding the whole game leads back to the initial position.
            while (board.ply > 1) board.unmakeMove();
            static Board initial;
            start(initial, game);
            ASSERT_TRUE(sameBoard(initial, board, why)) << why;
        }
        const char* names[] = {"captures", "promotions", "en passant", "castling", "drops", "promoted captures"};
        // Bughouse keeps no record of promoted pieces: a captured piece leaves
        // the game whatever it was.
        const int features = crazyhouse ? kFeatureCount : kPromotedCapture;
        for (int f = 0; f < features; ++f) EXPECT_GT(seen[f], 10) << names[f];
    }
};

TEST_F(RandomPlay, Crazyhouse) { playGames(1000, 80, 1); }

TEST_F(RandomPlay, Bughouse) {
    bughouse();
    playGames(1000, 80, 2);
}

}  // namespace
}  // namespace mgtest
