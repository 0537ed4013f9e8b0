// The strong profile's move order: the hash-move test against the legal
// move lists of positions along random games.
#include <random>
#include <vector>

#include "search/strong/order.h"
#include "search/search_fixture.h"

namespace searchtest {
namespace {

class HashMoveTest : public SearchTest {};

// Every legal move of a position fits it; a word taken from any other
// position fits only if it is a move of this one that at most leaves the
// mover's king attacked (the search rejects those when it makes them).
TEST_F(HashMoveTest, FitsExactlyTheMovesOfThePosition) {
    std::mt19937 random(20260314);
    std::vector<Move> pool;  // the legal moves of every position seen so far
    int foreignFits = 0, foreignRefused = 0;
    for (int game = 0; game < 8; ++game) {
        const bool crazy = game % 2 == 0;
        setPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", crazy);
        for (int ply = 0; ply < 60; ++ply) {
            Board& b = gameBoard;
            Move list[kMaxMoves];
            const int n = generateLegalMoves(b, list);
            if (n == 0) break;
            for (int i = 0; i < n; ++i) EXPECT_TRUE(hashMoveFits(b, list[i])) << "game " << game << " ply " << ply;
            for (std::size_t k = 0; k < pool.size(); k += 7) {
                const Move m = pool[k];
                if (!hashMoveFits(b, m)) {
                    ++foreignRefused;
                    continue;
                }
                ++foreignFits;
                if (isLegalMove(b, m)) continue;
                b.makeMove(m);
                EXPECT_NE(kingAttackers(b, b.otherSide()), 0) << "game " << game << " ply " << ply << " word " << m;
                b.unmakeMove();
            }
            pool.insert(pool.end(), list, list + n);
            b.makeMove(list[random() % n]);
        }
    }
    // The pool held words of both kinds for the positions met.
    EXPECT_GT(foreignFits, 1000);
    EXPECT_GT(foreignRefused, 1000);
}

// Words no position's generator makes.
TEST_F(HashMoveTest, RefusesMalformedWords) {
    setPosition("r3k2r/pPp2ppp/8/3pP3/8/8/P1PP1PPP/R3K2R[NPn] w KQkq d6 0 1");
    const Board& b = gameBoard;
    ASSERT_TRUE(hashMoveFits(b, findLegalMove(gameBoard, "e5d6")));  // en passant
    struct Case {
        const char* name;
        Move m;
    } cases[] = {
        {"no move", kNoMove},
        {"rook through its own pawn", makeMoveWord(kA1, kA1 + 3, kRook)},
        {"pawn step backwards", makeMoveWord(kE1 + 4, kE1 + 3, kPawn)},
        {"pawn double step from the fifth rank", makeMoveWord(kE1 + 4, kE1 + 6, kPawn)},
        {"pawn capture onto an empty square", makeMoveWord(kC1 + 1, kB1 + 2, kPawn)},
        {"pawn onto the last rank without promotion", makeMoveWord(kB1 + 6, kA8, kPawn)},
        {"promotion to a king", makeMoveWord(kB1 + 6, kA8, kPawn, kKing)},
        {"promotion off the last rank", makeMoveWord(kA1 + 1, kA1 + 2, kPawn, kQueen)},
        {"rook that promotes", makeMoveWord(kA1, kB1, kRook, kQueen)},
        {"king two squares off castling", makeMoveWord(kE1, kE1 + 2, kKing)},
        {"drop of a piece not in hand", makeDropWord(kBishop, kE1 + 3)},
        {"drop onto a piece", makeDropWord(kKnight, kE1 + 4)},
        {"drop that promotes", makeMoveWord(kDropFrom, kE1 + 3, kKnight, kQueen)},
        {"pawn drop on the last rank", makeDropWord(kPawn, kC8)},
    };
    for (const Case& c : cases) EXPECT_FALSE(hashMoveFits(b, c.m)) << c.name;
    setPosition("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/RN2K2R[] w KQkq - 0 1");
    EXPECT_FALSE(hashMoveFits(gameBoard, makeMoveWord(kE1, kC1, kKing))) << "castling through an occupied square";
    EXPECT_TRUE(hashMoveFits(gameBoard, makeMoveWord(kE1, kG1, kKing)));
}

}  // namespace
}  // namespace searchtest
