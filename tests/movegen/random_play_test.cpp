// Random games in both rule sets. At every ply every pseudo-legal move (what
// the search makes, moves that leave the own king attacked included) and
// every castling the rights allow (also out of or through an attacked square,
// which the generator refuses) is made, checked against a recomputation from
// scratch and taken back exactly. The game goes on with a legal move, now
// and then takes a few moves back, and at its end unwinds to its start.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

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

enum Feature {
    kCapture,
    kPromotion,
    kEnPassant,
    kCastling,
    kCastlingTheGeneratorRefuses,
    kDrop,
    kPromotedCapture,
    kFeatureCount
};
const char* const kFeatureNames[] = {"captures",         "promotions", "en passant", "castling",
                                     "refused castling", "drops",      "promoted captures"};

bool isCastling(Move m) {
    return movePieceType(m) == kKing && !isDrop(m) && (moveTo(m) == moveFrom(m) + 16 || moveTo(m) + 16 == moveFrom(m));
}

class RandomPlay : public BoardTest {
protected:
    // Castling by the rights, the rook and the empty squares alone, appended
    // to moves unless already there (squares run file by file: +8 is the next
    // file).
    static void addEveryCastling(const Board& b, std::vector<Move>& moves, int seen[]) {
        const Colour side = b.sideToMove;
        const Square king = b.kingSquare[side];
        const Bitboard own = b.byColour[side], empty = ~b.occupied();
        const bool kingSide = b.castling[side][1] && b.squares[king + 24] == kRook && (own & bitOf[king + 24]) &&
                              (empty & bitOf[king + 8]) && (empty & bitOf[king + 16]);
        const bool queenSide = b.castling[side][0] && b.squares[king - 32] == kRook && (own & bitOf[king - 32]) &&
                               (empty & bitOf[king - 8]) && (empty & bitOf[king - 16]) && (empty & bitOf[king - 24]);
        for (const auto& [allowed, to] : {std::pair{kingSide, king + 16}, std::pair{queenSide, king - 16}}) {
            const Move m = makeMoveWord(king, to, kKing);
            if (!allowed || std::find(moves.begin(), moves.end(), m) != moves.end()) continue;
            moves.push_back(m);
            ++seen[kCastlingTheGeneratorRefuses];
        }
    }

    // Bughouse hands change only by drops and by what the partner passes, so
    // the bughouse games start with a few pieces in both hands.
    void start(std::mt19937& rng) {
        placeInitialPosition(board);
        if (board.isCrazyhouse()) return;
        for (Colour c = kWhite; c <= kBlack; ++c)
            for (PieceType p = kPawn; p <= kQueen; ++p) board.setHolding(c, p, rng() % 3);
    }

    // Makes m, checks the Board, takes m back and checks that it is restored.
    void makeAndTakeBack(Move m, bool legal, const Snapshot& before, int ply, int seen[]) {
        const bool capture = !isDrop(m) && board.squares[moveTo(m)] != kEmpty;
        const bool enPassant = movePieceType(m) == kPawn && !isDrop(m) && moveTo(m) == board.epSquare;
        if (capture) ++seen[kCapture];
        if (capture && (board.promoted & bitOf[moveTo(m)])) ++seen[kPromotedCapture];
        if (movePromotion(m)) ++seen[kPromotion];
        if (enPassant) ++seen[kEnPassant];
        if (isCastling(m)) ++seen[kCastling];
        if (isDrop(m)) ++seen[kDrop];
        // A quiet move or a drop adds the attacks of the piece on its new
        // square that it did not have on the old one.
        const bool addsAttacks = isDrop(m) || (!capture && !movePromotion(m) && !isCastling(m) && !enPassant);
        const PieceType t = movePieceType(m);
        const Bitboard fromSet = isDrop(m)    ? 0
                                 : t == kPawn ? pawnAttacks[board.sideToMove][moveFrom(m)]
                                              : pieceAttacks(board, t, moveFrom(m));
        char why[kVerifyTextSize];
        board.makeMove(m);
        ASSERT_TRUE(verifyBoard(board, why)) << why << " after " << coordinateText(m) << " at ply " << ply;
        if (legal) {
            ASSERT_EQ(kingAttackers(board, opposite(board.sideToMove)), 0) << coordinateText(m);
        }
        if (addsAttacks) {
            const Square to = moveTo(m);
            const Bitboard toSet = t == kPawn ? pawnAttacks[board.otherSide()][to] : pieceAttacks(board, t, to);
            ASSERT_EQ(board.newAttacks[board.ply], toSet & ~fromSet) << coordinateText(m);
        }
        board.unmakeMove();
        ASSERT_TRUE(Snapshot(board) == before) << "unmake of " << coordinateText(m) << " at ply " << ply;
    }

    using Least = int[kFeatureCount];

    // least: how many moves of each kind at least are made and taken back.
    void playGames(int games, int plies, unsigned seed, const Least& least) {
        std::mt19937 rng(seed);
        int seen[kFeatureCount] = {};
        static Board full, initial;
        char why[kVerifyTextSize];
        std::vector<Snapshot> played;  // the position before each move of the game, and the last
        for (int game = 0; game < games; ++game) {
            start(rng);
            board.copyBoard(initial);
            played.assign(1, Snapshot(board));
            for (int ply = 0; ply < plies; ++ply) {
                const std::vector<Move> legal = legalMoves(board);
                if (legal.empty()) break;
                std::vector<Move> tried = pseudoLegalMoves(board);
                addEveryCastling(board, tried, seen);
                for (Move m : legal) {
                    ASSERT_NE(std::find(tried.begin(), tried.end(), m), tried.end()) << coordinateText(m);
                }
                const Snapshot& before = played.back();
                if (ply % 16 == 0) board.copyBoard(full);
                std::vector<Move> rare;  // legal captures, promotions, en passant, castling
                for (Move m : tried) {
                    const bool isLegal = std::find(legal.begin(), legal.end(), m) != legal.end();
                    if (isLegal && ((!isDrop(m) && board.squares[moveTo(m)] != kEmpty) || movePromotion(m) ||
                                    isCastling(m) || (movePieceType(m) == kPawn && moveTo(m) == board.epSquare)))
                        rare.push_back(m);
                    makeAndTakeBack(m, isLegal, before, ply, seen);
                    if (HasFatalFailure()) return;
                }
                if (ply % 16 == 0) {
                    ASSERT_TRUE(sameBoard(full, board, why)) << why;
                }
                // One of the legal moves, preferring the rarer kinds, is played on.
                const bool pickRare = !rare.empty() && rng() % 3 == 0;
                board.makeMove(pickRare ? rare[rng() % rare.size()] : legal[rng() % legal.size()]);
                played.emplace_back(board);
                // Now and then a few moves are taken back.
                if (rng() % 8 == 0) {
                    const int back = 1 + int(rng() % std::min<std::size_t>(played.size() - 1, 4));
                    for (int i = 0; i < back; ++i) {
                        board.unmakeMove();
                        played.pop_back();
                        ASSERT_TRUE(Snapshot(board) == played.back()) << "take-back at ply " << ply;
                    }
                }
            }
            // Unwinding the whole game passes every position again and ends at its start.
            while (played.size() > 1) {
                board.unmakeMove();
                played.pop_back();
                ASSERT_TRUE(Snapshot(board) == played.back()) << "unwinding game " << game;
            }
            ASSERT_TRUE(sameBoard(initial, board, why)) << why;
        }
        // Bughouse keeps no record of promoted pieces: a captured piece leaves
        // the game whatever it was.
        for (int f = 0; f < kFeatureCount; ++f) {
            if (board.isCrazyhouse() || f != kPromotedCapture) {
                EXPECT_GT(seen[f], least[f]) << kFeatureNames[f];
            }
        }
    }

    void playInBothRuleSets(int games, int plies, const Least& least) {
        playGames(games, plies, 1, least);
        if (HasFatalFailure()) return;
        bughouse();
        playGames(games, plies, 2, least);
    }
};

// About a second. In the order of kFeatureCount: captures, promotions, en
// passant, castling, refused castling, drops, promoted captures.
TEST_F(RandomPlay, MakeAndUnmakeRestoreEverythingInBothRuleSets) {
    playInBothRuleSets(80, 80, {100, 10, 3, 5, 3, 100, 10});
}

// The long run, about ten seconds: a disabled case run only under the CTest
// label "slow" (ctest -L slow).
TEST_F(RandomPlay, DISABLED_SlowLongWalksInBothRuleSets) {
    playInBothRuleSets(1000, 80, {100, 10, 10, 10, 10, 100, 10});
}

}  // namespace
}  // namespace mgtest
