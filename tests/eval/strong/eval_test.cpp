// evalStrong and its king-danger terms: the safer king preferred when the
// opponent holds pieces, the value of a held piece growing with the exposure
// of the king it aims at, colour symmetry, and the score bounds.
#include "eval/strong/eval.h"

#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "board/score.h"
#include "board/setup.h"
#include "eval/eval_fixture.h"

namespace evaltest {
namespace {

using StrongEval = EvalTest;

// The position as setupPosition reads it; mirrored, with colours swapped and
// ranks mirrored: Black's pieces where White's stood, and so on.
std::string positionText(const Board& b, bool mirrored) {
    static const char kLetters[] = " PRNBQK";
    auto letter = [&](Colour c, PieceType t) {
        const bool white = (c == kWhite) != mirrored;
        return white ? kLetters[t] : char(kLetters[t] | 0x20);
    };
    std::string text;
    for (int row = 0; row < 8; ++row) {
        const int rank = mirrored ? row : 7 - row;
        int gap = 0;
        for (int file = 0; file < 8; ++file) {
            const Square s = makeSquare(file, rank);
            const PieceType t = b.squares[s];
            if (t == kEmpty) {
                ++gap;
                continue;
            }
            if (gap) text += char('0' + gap);
            gap = 0;
            text += letter((b.byColour[kWhite] >> s) & 1 ? kWhite : kBlack, t);
            if ((b.promoted >> s) & 1) text += '~';
        }
        if (gap) text += char('0' + gap);
        if (row < 7) text += '/';
    }
    text += '[';
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kPawn; t <= kQueen; ++t)
            for (int i = 0; i < b.holdings[c][t]; ++i) text += letter(c, t);
    text += (b.sideToMove == kWhite) != mirrored ? "] w " : "] b ";
    std::string rights;
    const Colour first = mirrored ? kBlack : kWhite;
    if (b.castling[first][kKingSide]) rights += 'K';
    if (b.castling[first][kQueenSide]) rights += 'Q';
    if (b.castling[opposite(first)][kKingSide]) rights += 'k';
    if (b.castling[opposite(first)][kQueenSide]) rights += 'q';
    text += rights.empty() ? "-" : rights;
    text += " -";
    return text;
}

Board& mirrorBoard() {
    static Board m;
    return m;
}

// An Italian-style position with both sides castled short; the slots hold
// White's g-pawn square ("g2" intact, "g3" pushed) and Black's hand.
std::string castledShort(const char* gFile, const char* hand) {
    const std::string rank3 = std::string(gFile) == "g3" ? "2NP1NP1" : "2NP1N2";
    const std::string rank2 = std::string(gFile) == "g3" ? "PPP2P1P" : "PPP2PPP";
    return "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/" + rank3 + "/" + rank2 + "/R1BQ1RK1[" + hand + "] w - -";
}

TEST_F(StrongEval, TheSaferKingIsPreferredWhenTheOpponentHoldsPieces) {
    // Each pair: the same material and side to move (White); White's king is
    // safer in the first.
    struct Case {
        std::string safer, weaker;
        const char* why;
    };
    const Case cases[] = {
        {castledShort("g2", "nb"), castledShort("g3", "nb"), "g-pawn pushed: holes on f3 and h3 for N and B drops"},
        {castledShort("g2", "q"), castledShort("g3", "q"), "g-pawn pushed against a queen in hand"},
        // The king walked to e2 and lost castling, minors at home, against
        // the same king castled.
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQ1RK1[nn] w kq -",
         "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPPKPPP/R1BQ1B1R[nn] w kq -", "king in the centre"},
        // The h-pawn pushed instead of the a-pawn (the same piece-square
        // value): h2 becomes a hole next to the king, with a bishop in hand.
        {"r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/P1NP1N2/1PP2PPP/R1BQ1RK1[b] w - -",
         "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N1P/PPP2PP1/R1BQ1RK1[b] w - -", "hole on h2"},
        // Knight checks: f3 is held by a knight, h3 guarded by the g-pawn and
        // e2 by the queen in the first; the g-pawn on g4 leaves h3 open.
        {"r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQ1RK1[n] w - -",
         "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P1P1/3P4/PPPN1P1P/R1BQ1RK1[n] w - -", "knight check on h3"},
    };
    Board& other = mirrorBoard();
    for (const Case& c : cases) {
        ASSERT_TRUE(setupPosition(b, c.safer.c_str())) << c.safer;
        ASSERT_TRUE(setupPosition(other, c.weaker.c_str())) << c.weaker;
        EXPECT_LT(kingPenalty(b, kWhite), kingPenalty(other, kWhite)) << c.why;
        EXPECT_GT(evalStrong(b), evalStrong(other)) << c.why;
    }
}

TEST_F(StrongEval, AHeldPieceIsWorthMoreAgainstAnExposedKing) {
    // What one piece in Black's hand costs White, against White's castled
    // king with its g-pawn at home and pushed: the pushed pawn leaves holes,
    // so every piece type must cost more there.
    for (const char* held : {"p", "n", "b", "r", "q"}) {
        auto cost = [&](const char* gFile) {
            EXPECT_TRUE(setupPosition(b, castledShort(gFile, "").c_str()));
            const int without = evalStrong(b);
            EXPECT_TRUE(setupPosition(b, castledShort(gFile, held).c_str()));
            return without - evalStrong(b);
        };
        EXPECT_GT(cost("g3"), cost("g2")) << held;
    }
}

TEST_F(StrongEval, ColoursSwappedGiveTheSameScoreForTheSideToMove) {
    // Positions from a fixed pseudo-random walk in crazyhouse (captures fill
    // the hands, kings get exposed), each compared with its mirror image and
    // with itself set up from scratch: the score may depend neither on the
    // colours nor on the moves that led to the position.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    static Move list[kMaxMoves];
    Board& mirror = mirrorBoard();
    int compared = 0;
    for (int game = 0; game < 24; ++game) {
        b.resetBoard();
        useCrazyhouseRules(b);
        for (int ply = 0; ply < 90; ++ply) {
            const int n = generateLegalMoves(b, list);
            if (n == 0) break;
            b.makeMove(list[next() % n]);
            const std::string same = positionText(b, false);
            ASSERT_TRUE(setupPosition(mirror, same.c_str())) << same;
            ASSERT_EQ(evalStrong(b), evalStrong(mirror)) << same;
            const std::string text = positionText(b, true);
            ASSERT_TRUE(setupPosition(mirror, text.c_str())) << text;
            ASSERT_EQ(evalStrong(b), evalStrong(mirror)) << text;
            EXPECT_EQ(kingPenalty(b, kWhite), kingPenalty(mirror, kBlack)) << text;
            EXPECT_EQ(kingPenalty(b, kBlack), kingPenalty(mirror, kWhite)) << text;
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST_F(StrongEval, ScoresStayWithinTheBoundsWhateverTheHands) {
    // A bare king in the open against hands far beyond any real game, and
    // the same with the colours of the hands swapped: the danger saturates at
    // its cap and the score stays below every mate score.
    const char* positions[] = {
        "8/8/8/3k4/4K3/8/8/8[] w - -",
        "7k/8/8/8/4K3/8/8/Q7[] b - -",
        "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1[] w - -",
    };
    for (const char* text : positions) {
        for (Colour holder = kWhite; holder <= kBlack; ++holder) {
            ASSERT_TRUE(setupPosition(b, text)) << text;
            for (PieceType t = kPawn; t <= kQueen; ++t) b.setHolding(holder, t, 16);
            const Colour victim = opposite(holder);
            EXPECT_EQ(kingPenalty(b, victim), kStrongWeights.dangerCap) << text;
            EXPECT_LT(kingPenalty(b, holder), kStrongWeights.dangerCap) << text;
            for (Colour toMove = kWhite; toMove <= kBlack; ++toMove) {
                b.setSideToMove(toMove);
                const int score = evalStrong(b);
                EXPECT_LE(std::abs(score), kStrongEvalBound) << text;
                EXPECT_FALSE(isMateScore(score)) << text;
                // The holder is ahead in material and in danger.
                EXPECT_GT(toMove == holder ? score : -score, 0) << text;
            }
        }
    }
}

TEST_F(StrongEval, SafeChecksCountOnlyDropsTheDefenderCannotAnswerByCapture) {
    // White's king on g1; counted by hand from the guards in each position.
    struct Case {
        const char* position;
        int safeChecks;  // Black's, against White's king
    };
    const Case cases[] = {
        // A knight in hand: e2 is guarded by the queen, f3 and h3 by the
        // g-pawn.
        {"6k1/8/8/8/8/8/5PPP/3Q2K1[n] w - -", 0},
        // Without the queen e2 is safe.
        {"6k1/8/8/8/8/8/5PPP/6K1[n] w - -", 1},
        // Nothing in hand, nothing to drop.
        {"6k1/8/8/8/8/8/5PPP/6K1[] w - -", 0},
        // A rook in hand: e1 to a1; f1 and h1 are next to the king and
        // unsupported, so the king would take the rook.
        {"6k1/8/8/8/8/8/5PPP/6K1[r] w - -", 5},
        // A queen in hand, the g-pawn gone: the bishop on b7 supports g2 and
        // h1 next to the king (f1 it does not); e1 to a1 and g4 to g7 are
        // unguarded, g3 is held by the f- and h-pawns.
        {"6k1/1b6/8/8/8/8/5P1P/6K1[q] w - -", 11},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(setupPosition(b, c.position)) << c.position;
        EXPECT_EQ(kingDangerUnits(b, kWhite).safeChecks, c.safeChecks) << c.position;
    }
}

// The named list of the weights, which the tools print and the fit tunes,
// covers the record: every int of StrongWeights belongs to exactly one entry,
// in the record's order (so the printed table pastes as it is), under a name
// of its own.
TEST(StrongWeightFields, NameEveryIntOfTheRecordOnceInItsOrder) {
    static_assert(sizeof(StrongWeights) % sizeof(int) == 0);
    const StrongWeights w{};
    const int* const base = reinterpret_cast<const int*>(&w);
    std::vector<int> owners(sizeof(StrongWeights) / sizeof(int), 0);
    std::set<std::string> names;
    std::ptrdiff_t previous = -1;
    for (const StrongWeightField& f : kStrongWeightFields) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(names.insert(f.name).second);
        ASSERT_NE(f.scalar == nullptr, f.table == nullptr);
        const int* const first = f.scalar ? &(w.*f.scalar) : &(w.*f.table)[0];
        const std::ptrdiff_t at = first - base;
        EXPECT_GT(at, previous);
        previous = at;
        const std::ptrdiff_t count = f.scalar ? 1 : 7;
        ASSERT_LE(at + count, std::ptrdiff_t(owners.size()));
        for (std::ptrdiff_t i = at; i < at + count; ++i) ++owners[std::size_t(i)];
    }
    for (std::size_t i = 0; i < owners.size(); ++i) EXPECT_EQ(owners[i], 1) << "int " << i << " of StrongWeights";
}

}  // namespace
}  // namespace evaltest
