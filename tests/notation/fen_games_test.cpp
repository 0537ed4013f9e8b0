// Positions of random legal games, written as FEN the way GUIs write them
// (with and without promoted marks), must all be read back as the very
// position the moves reached.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "board/verify.h"
#include "notation/fen.h"
#include "core/settings.h"
#include "support/coords.h"
#include "support/legal.h"

namespace {

using qmtest::squareName;

// The FEN of b: hands in brackets, '~' after promoted pieces if `marks`.
std::string writeFen(const Board& b, bool marks) {
    static const char kLetters[] = " prnbqk";
    auto letter = [](PieceType t, Colour c) { return char(c == kWhite ? kLetters[t] - 'a' + 'A' : kLetters[t]); };
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square s = makeSquare(file, rank);
            if (!b.squares[s]) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            fen += letter(b.squares[s], (b.byColour[kWhite] & bitOf[s]) ? kWhite : kBlack);
            if (marks && (b.promoted & bitOf[s])) fen += '~';
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    fen += '[';
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kPawn; t <= kQueen; ++t) fen.append(b.holdings[c][t], letter(t, c));
    fen += b.sideToMove == kWhite ? "] w " : "] b ";
    const std::size_t before = fen.size();
    if (b.castling[kWhite][1]) fen += 'K';
    if (b.castling[kWhite][0]) fen += 'Q';
    if (b.castling[kBlack][1]) fen += 'k';
    if (b.castling[kBlack][0]) fen += 'q';
    if (fen.size() == before) fen += '-';
    fen += ' ';
    fen += b.epSquare == kNoEpSquare ? std::string("-") : squareName(b.epSquare);
    return fen + " 0 1";
}

int menOnBoard(const Board& b, Colour c) { return __builtin_popcountll(b.byColour[c]); }

// A type of which the board and both hands hold more than one set has.
bool beyondOneSet(const Board& b) {
    const int perSet[7] = {0, 16, 4, 4, 4, 2, 2};
    for (PieceType t = kPawn; t <= kQueen; ++t) {
        const int men = __builtin_popcountll(b.byType[t] & ~b.promoted) + b.holdings[kWhite][t] + b.holdings[kBlack][t];
        if (men > perSet[t]) return true;
    }
    return false;
}

class FenGames : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAttackTables(); }

    // Checks the FEN of the played position read into `read`: the same
    // position in everything but what a FEN cannot carry, the ply (a read
    // position starts the game) and, under crazyhouse rules, the material
    // balance, which depends on the path (a capture puts a piece into the
    // hand without counting it; see verifyBoard).
    void readBack(const Board& played, bool marks) {
        const std::string fen = writeFen(played, marks);
        ASSERT_STREQ(fenResultText(readFen(read, fen.c_str())), fenResultText(FenResult::Ok)) << fen;
        char why[kVerifyTextSize];
        ASSERT_TRUE(verifyBoard(read, why)) << why << ": " << fen;
        if (!marks) {
            ASSERT_EQ(read.promoted, 0u) << fen;
            read.promoted = played.promoted;
        }
        read.ply = played.ply;
        if (crazyRules) read.material = played.material;
        ASSERT_TRUE(sameBoard(played, read, why)) << why << ": " << fen;
    }

    // Random games, preferring captures and promotions now and then so that
    // promoted pieces and pieces beyond one set turn up.
    void playGames(int games, int plies, unsigned seed) {
        std::mt19937 rng(seed);
        int crowded = 0, promoted = 0, beyond = 0, enPassant = 0, castling = 0;
        for (int game = 0; game < games; ++game) {
            placeInitialPosition(played);
            if (crazyRules) {
                useCrazyhouseRules(played);
            } else {
                // A bughouse hand also holds what the partner passes.
                useBughouseRules(played);
                for (Colour c = kWhite; c <= kBlack; ++c)
                    for (PieceType t = kPawn; t <= kQueen; ++t) played.setHolding(c, t, int(rng() % 3));
            }
            played.copyBoard(read);
            for (int ply = 0; ply < plies; ++ply) {
                Move list[kMaxMoves];
                const int n = generateLegalMoves(played, list);
                if (n == 0) break;
                std::vector<Move> rare;
                for (int i = 0; i < n; ++i)
                    if (movePromotion(list[i]) || (!isDrop(list[i]) && played.squares[moveTo(list[i])]))
                        rare.push_back(list[i]);
                const bool pickRare = !rare.empty() && rng() % 3 == 0;
                played.makeMove(pickRare ? rare[rng() % rare.size()] : list[rng() % n]);

                crowded += menOnBoard(played, kWhite) > 16 || menOnBoard(played, kBlack) > 16;
                promoted += played.promoted != 0;
                beyond += beyondOneSet(played);
                enPassant += played.epSquare != kNoEpSquare;
                castling += played.castling[kWhite][0] | played.castling[kWhite][1] | played.castling[kBlack][0] |
                            played.castling[kBlack][1];
                ASSERT_NO_FATAL_FAILURE(readBack(played, true)) << "game " << game << " ply " << ply;
                if (played.promoted) {
                    ASSERT_NO_FATAL_FAILURE(readBack(played, false)) << "game " << game << " ply " << ply;
                }
            }
        }
        // The games reach the positions this is about.
        EXPECT_GT(crowded, 100) << "a side with more than 16 men";
        EXPECT_GT(enPassant, 100);
        EXPECT_GT(castling, 100);
        if (crazyRules) {
            EXPECT_GT(promoted, 100);
        } else {
            EXPECT_GT(beyond, 100) << "more than one set's men of a type";
        }
    }

    static Board played;
    static Board read;
    bool crazyRules = true;  // else bughouse
};
Board FenGames::played;
Board FenGames::read;

TEST_F(FenGames, CrazyhousePositionsReadBackAsPlayed) {
    crazyRules = true;
    playGames(150, 120, 11);
}

TEST_F(FenGames, BughousePositionsReadBackAsPlayed) {
    crazyRules = false;
    playGames(100, 120, 12);
}

}  // namespace
