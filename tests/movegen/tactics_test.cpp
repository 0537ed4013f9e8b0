// Exchange evaluation, capture ordering, evasions and quiet checks.
#include <algorithm>
#include <cstring>
#include <random>

#include "helpers.h"
#include "movegen/tactics.h"

namespace mgtest {
namespace {

using Texts = std::vector<std::string>;

class Tactics : public BoardTest {
protected:
    Move find(const std::string& text) {
        for (Move m : pseudoLegalMoves(board))
            if (coordinateText(m) == text) return m;
        ADD_FAILURE() << "no move " << text;
        return kNoMove;
    }
    Texts evasionCaptures() {
        int n = generateEvasionCaptures(board, list);
        EXPECT_FALSE(isRealMove(list[n]));
        return texts(list, n);
    }
    Texts evasionNonCaptures() {
        int n = generateEvasionNonCaptures(board, list);
        EXPECT_FALSE(isRealMove(list[n]));
        return texts(list, n);
    }
    Texts quietChecks() {
        int n = generateQuietChecks(board, list);
        EXPECT_FALSE(isRealMove(list[n]));
        return texts(list, n);
    }
    Move list[kMaxMoves];
};

struct ExchangeCase {
    const char* position;
    const char* move;
    int score;
};

TEST_F(Tactics, ExchangeScore) {
    const ExchangeCase cases[] = {
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4d5", 192},             // pawn takes a free knight
        {"4k3/2p5/3p4/8/8/8/3Q4/4K3 w - -", "d2d6", -290},          // queen takes a guarded pawn
        {"3rk3/8/8/3r4/8/8/3R4/3RK3 w - -", "d2d5", 200},           // the rook behind joins in
        {"3rk3/8/8/3r4/8/8/3R4/4K3 w - -", "d2d5", 0},              // without it: rook for rook
        {"4k3/8/2p5/3n4/8/8/6B1/4K3 w - -", "g2d5", -3},            // bishop for knight
        {"4k3/8/8/8/1b6/8/3p4/4K3 w - -", "e1d2", 100},             // a king capture risks nothing
        {"4k3/8/8/3p4/4P3/5B2/8/4K3 w - -", "e4d5", 100},           // undefended pawn
        {"4k3/4n3/8/3p4/4P3/5B2/8/4K3 w - -", "e4d5", 100},         // P x P, N x P, B x N: 100
        {"4k3/4n3/8/3p4/4P3/8/8/4K3 w - -", "e4d5", 0},             // P x P, N x P
        {"3qk3/8/8/3p4/8/8/8/3QK3 w - -", "d1d5", -290},            // queen for pawn
        {"4k3/8/8/3q4/8/5B2/8/3QK3 w - -", "d1d5", 390},            // queen x queen, then B x nothing left
        {"1q2k3/8/8/3r4/8/5B2/8/3RK3 b - -", "d5d1", 0},            // black's turn, R x R, B x R
        {"3qk3/8/8/3r4/8/5B2/8/3RK3 b - -", "d5d1", 195},           // the queen behind takes the bishop
        {"3qk3/3r4/8/3n4/8/8/3R4/3RK3 w - -", "d2d5", -8},          // x-rays on both sides
        {"7k/8/8/8/8/2b5/8/B3K3 w - -", "a1c3", 195},               // bishop through an empty b2
        {"7k/8/8/3r4/8/8/3R4/3Q2K1 w - -", "d2d5", 200},            // queen behind the rook
    };
    for (const ExchangeCase& c : cases) {
        setup(c.position);
        Move m = find(c.move);
        EXPECT_EQ(exchangeScore(board, board.sideToMove, m), c.score) << c.position << " " << c.move;
    }
}

TEST_F(Tactics, OrderCapturesEmptyList) {
    placeInitialPosition(board);
    int n = generateCaptures(board, list);
    ASSERT_EQ(n, 0);
    board.bestCaptureGain[board.ply] = 777;
    EXPECT_EQ(orderCaptures(board, list), list);
    EXPECT_EQ(board.bestCaptureGain[board.ply], 0);
}

TEST_F(Tactics, OrderCapturesBestBelowGood) {
    // With the bishop worth 19 the only capture wins 19: recorded, but not good.
    const int saved = params().pieceValue[kBishop];
    editParams().pieceValue[kBishop] = 19;
    setup("4k3/8/8/3b4/4P3/8/8/4K3 w - -");
    int n = generateCaptures(board, list);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(orderCaptures(board, list), list);
    EXPECT_EQ(board.bestCaptureGain[board.ply], 19);
    editParams().pieceValue[kBishop] = saved;
}

TEST_F(Tactics, OrderCapturesSortsStably) {
    // Queen takes a guarded pawn (-290), a7a8 promotions and the en-passant
    // capture score a knight (192), a2xb3 wins a rook (200).
    setup("4k3/P5p1/7p/3pP3/8/1r6/P6Q/4K3 w - d6");
    int n = generateCaptures(board, list);
    ASSERT_EQ(texts(list, n), (Texts{"h2h6", "a7a8q", "e5d6", "a2b3", "a7a8n"}));
    Move* good = orderCaptures(board, list);
    EXPECT_EQ(texts(list, n), (Texts{"a2b3", "a7a8q", "e5d6", "a7a8n", "h2h6"}));
    EXPECT_EQ(good, list + 4);
    EXPECT_EQ(board.bestCaptureGain[board.ply], 200);
    EXPECT_FALSE(isRealMove(list[n]));
}

TEST_F(Tactics, OrderCapturesAllLosing) {
    setup("3qk3/8/8/3p4/8/8/8/3QK3 w - -");
    int n = generateCaptures(board, list);
    ASSERT_EQ(texts(list, n), Texts{"d1d5"});
    EXPECT_EQ(orderCaptures(board, list), list);
    EXPECT_EQ(board.bestCaptureGain[board.ply], 0);
}

struct EvasionCase {
    const char* position;
    Texts captures;
    Texts nonCaptures;
};

TEST_F(Tactics, Evasions) {
    const EvasionCase cases[] = {
        // The bishop on c3 may not take the rook: it shields the king from a5.
        {"4k3/8/8/b3r3/8/2B2N2/8/4K3 w - -", {"f3e5"}, {"e1d1", "e1d2", "e1f1", "e1f2"}},
        {"4k3/8/8/4r3/8/2B2N2/8/4K3 w - -", {"c3e5", "f3e5"}, {"e1d1", "e1d2", "e1f1", "e1f2"}},
        // Pawn captures onto the last rank promote to queen, then knight.
        {"R4n2/4P1P1/6K1/8/8/8/8/7k w - -", {"a8f8", "e7f8q", "e7f8n", "g7f8q", "g7f8n"}, {"g6f5", "g6f6", "g6f7", "g6g5", "g6h5", "g6h6"}},
        // Double check: king moves only.
        {"4r2k/3Q4/8/2N5/8/3n4/3r4/4K3 w - -", {"e1d2"}, {"e1f1"}},
        // The same with one checker: captures and blocks.
        {"4r2k/3Q4/8/2N5/8/8/3r4/4K3 w - -", {"d7e8", "e1d2"}, {"c5e4", "c5e6", "d7e6", "d7e7", "e1f1"}},
        // The checking pawn could be taken en passant; that is no evasion here.
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6", {"e4d5"}, {"e4d3", "e4d4", "e4e3", "e4f3", "e4f4", "e4f5"}},
        // Rank check: blocks by knight, promoting pawns and drops.
        {"r6K/2P2P2/4N3/8/8/8/8/k7[PR] w - -", {},
         {"e6d8", "e6f8", "c7c8q", "f7f8q", "c7c8n", "f7f8n", "R@b8", "R@c8", "R@d8", "R@e8", "R@f8", "R@g8", "h8g7", "h8h7"}},
        // File check: pawn drops on ranks 2-7, then piece drops.
        {"4r2k/8/8/8/8/8/8/4K3[PN] w - -", {},
         {"P@e2", "P@e3", "P@e4", "P@e5", "P@e6", "P@e7", "N@e2", "N@e3", "N@e4", "N@e5", "N@e6", "N@e7", "e1d1", "e1d2", "e1f1", "e1f2"}},
        // Knight check: nothing can be put between.
        {"4k3/8/8/8/8/3n4/8/4K3[QRBNP] w - -", {}, {"e1d1", "e1d2", "e1e2", "e1f1"}},
        // Black in check; a king capture is kept only when the piece is unguarded.
        {"4k3/3Q4/8/8/8/8/8/4K3 b - -", {"e8d7"}, {"e8f8"}},
        {"4k3/3Q4/8/8/8/8/8/3RK3 b - -", {}, {"e8f8"}},
    };
    for (const EvasionCase& c : cases) {
        setup(c.position);
        ASSERT_NE(kingAttackers(board, board.sideToMove), 0) << c.position;
        EXPECT_EQ(evasionCaptures(), c.captures) << c.position;
        EXPECT_EQ(evasionNonCaptures(), c.nonCaptures) << c.position;
    }
}

TEST_F(Tactics, DoublePushBlockIsNoEvasion) {
    setup("4K3/2p5/8/k6R/8/8/8/8 b - -");
    EXPECT_EQ(evasionCaptures(), Texts{});
    EXPECT_EQ(evasionNonCaptures(), (Texts{"a5a4", "a5a6", "a5b4", "a5b6"}));
    EXPECT_TRUE(isRealMove(findLegalMove(board, "c7c5")));
}

TEST_F(Tactics, EvasionCaptureLeavesTheBoardUnchanged) {
    setup("4k3/8/8/b3r3/8/2B2N2/8/4K3 w - -");
    static Board before;
    board.copyBoard(before);
    evasionCaptures();
    EXPECT_EQ(std::memcmp(before.byColour, board.byColour, sizeof board.byColour), 0);
    EXPECT_EQ(std::memcmp(before.byType, board.byType, sizeof board.byType), 0);
    EXPECT_EQ(before.occupiedR90, board.occupiedR90);
    EXPECT_EQ(before.occupiedA1H8, board.occupiedA1H8);
    EXPECT_EQ(before.occupiedH1A8, board.occupiedH1A8);
}

struct QuietCheckCase {
    const char* position;
    Texts checks;
};

TEST_F(Tactics, QuietChecks) {
    const QuietCheckCase cases[] = {
        // Knight drops only on jump squares no enemy piece attacks.
        {"4k3/4p3/8/8/8/8/8/4K3[N] w - -", {"N@c7", "N@g7"}},
        {"4k3/8/8/8/8/8/8/4K3[N] w - -", {"N@c7", "N@d6", "N@f6", "N@g7"}},
        // Contact squares that only the king guards and a piece of ours supports;
        // no rook check from afar, no unsupported queen drop.
        {"4k3/8/8/8/8/8/8/K3R3[QRB] w - -", {"e1e7", "Q@e7", "R@e7"}},
        {"4k3/8/2n5/8/8/8/8/K3R3[QRB] w - -", {}},
        {"4k3/8/8/8/8/8/8/K7[Q] w - -", {}},
        // Queen steps next to the king, knight jumps onto unattacked squares,
        // bishop onto a diagonal neighbour; pawn drops from where a pawn attacks.
        {"4k3/8/8/1N6/8/8/4Q3/K6B[P] w - -", {"e2e7", "b5c7", "b5d6"}},
        {"4k3/8/8/8/8/1B6/8/K3R3[P] w - -", {"e1e7", "b3f7", "P@f7"}},
        {"k3r3/8/1b6/8/8/8/8/4K3[p] b - -", {"e8e2", "b6f2", "P@f2"}},
    };
    for (const QuietCheckCase& c : cases) {
        setup(c.position);
        EXPECT_EQ(quietChecks(), c.checks) << c.position;
    }
}

// Random positions in check, reached by random play in both variants: the
// evasion generators find every legal move except en-passant captures and
// rook or bishop promotions, and each evasion that leaves the king safe is
// legal.
TEST_F(Tactics, EvasionsMatchLegalMovesInCheck) {
    std::mt19937 rng(2024);
    int positionsInCheck = 0;
    for (int game = 0; game < 400; ++game) {
        if (game % 2) {
            bughouse();
        } else {
            useCrazyhouseRules(board);
        }
        placeInitialPosition(board);
        for (int ply = 0; ply < 120; ++ply) {
            std::vector<Move> legal = legalMoves(board);
            if (kingAttackers(board, board.sideToMove)) {
                ++positionsInCheck;
                int n = generateEvasionCaptures(board, list);
                n += generateEvasionNonCaptures(board, list + n);
                std::vector<Move> evasions(list, list + n);
                std::set<Move> evasionSet(evasions.begin(), evasions.end());
                ASSERT_EQ(evasionSet.size(), evasions.size());
                std::set<Move> legalSet(legal.begin(), legal.end());
                for (Move m : legal) {
                    const bool enPassant = movePieceType(m) == kPawn && moveTo(m) == board.epSquare;
                    const bool minorPromotion = movePromotion(m) == kRook || movePromotion(m) == kBishop;
                    // A block by a double pawn push is not an evasion either:
                    // the pawn's first step must itself lie between king and
                    // checker (see DoublePushBlockIsNoEvasion).
                    const bool doublePush =
                        movePieceType(m) == kPawn && !isDrop(m) && (moveTo(m) - moveFrom(m) == 2 || moveFrom(m) - moveTo(m) == 2);
                    if (enPassant || minorPromotion || doublePush) continue;
                    ASSERT_TRUE(evasionSet.count(m)) << "missed " << coordinateText(m) << " at ply " << ply;
                }
                const Colour side = board.sideToMove;
                for (Move m : evasions) {
                    board.makeMove(m);
                    const bool safe = kingAttackers(board, side) == 0;
                    board.unmakeMove();
                    if (safe) {
                        ASSERT_TRUE(legalSet.count(m)) << "not legal " << coordinateText(m);
                    }
                }
            }
            if (legal.empty()) break;
            // Prefer checking moves so that checks come often.
            Move chosen = legal[rng() % legal.size()];
            for (int tries = 0; tries < 6; ++tries) {
                Move m = legal[rng() % legal.size()];
                board.makeMove(m);
                const bool gives = kingAttackers(board, board.sideToMove) != 0;
                board.unmakeMove();
                if (gives) {
                    chosen = m;
                    break;
                }
            }
            board.makeMove(chosen);
        }
    }
    EXPECT_GT(positionsInCheck, 2000);
}

}  // namespace
}  // namespace mgtest
