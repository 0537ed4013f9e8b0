// The strong profile's search: short mates found and scored by their
// distance (bughouse's blockable checks not taken for mate), material won,
// legal answers only, the stop signal obeyed, and the principal variation
// search with its aspiration windows giving the minimax score of a full-width
// search to the same depth.
#include <optional>
#include <random>

#include "notation/game.h"
#include "notation/notation.h"
#include "search/strong/search.h"
#include "search/strong/clock.h"
#include "search/search_fixture.h"

namespace searchtest {
namespace {

class StrongSearch : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        chooseProfile(Profile::Strong);
        ctx().strong.selective = true;
    }
    void TearDown() override {
        ctx().strong.selective = true;
        SearchTest::TearDown();
    }
};

// --- Mates and material ----------------------------------------------------------

TEST_F(StrongSearch, FindsShortMatesAndScoresThemByTheirDistance) {
    const struct {
        const char* name;
        const char* fen;
        int depth;
        int mateIn;
    } cases[] = {
        {"back-rank rook drop", "6k1/5ppp/8/8/8/8/5PPP/6K1[R] w - - 0 1", 5, 1},
        {"smothered knight drop", "6rk/6pp/8/8/8/8/5PPP/6K1[N] w - - 0 1", 5, 1},
        {"two queen drops", "6k1/5p1p/6p1/8/8/8/5PPP/6K1[QQ] w - - 0 1", 7, 2},
        {"bishop then queen", "6k1/5p1p/6p1/8/8/8/5PPP/6K1[QB] w - - 0 1", 7, 2},
        {"knight then queen", "6k1/5p1p/6p1/8/8/8/5PPP/6K1[QN] w - - 0 1", 14, 3},
        {"queen then knight", "6k1/7p/6p1/8/8/8/5PPP/6K1[QN] w - - 0 1", 14, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPosition(c.fen);
        int score = 0;
        const Move best = searchToDepth(c.depth, score);
        ASSERT_TRUE(isLegalMove(gameBoard, best));
        EXPECT_EQ(score, mateScore(c.mateIn));
        if (c.mateIn == 1) {
            gameBoard.makeMove(best);
            EXPECT_TRUE(isMate(gameBoard));
            gameBoard.unmakeMove();
        }
    }
}

// In bughouse a check that a dropped piece could block is no mate: the
// mated side may still get the piece from its partner. A knight's check
// cannot be blocked.
TEST_F(StrongSearch, BughouseTakesOnlyUnblockableChecksForMate) {
    setPosition("6k1/5ppp/8/8/8/8/5PPP/6K1[R] w - - 0 1", "", false);
    int score = 0;
    ASSERT_TRUE(isLegalMove(gameBoard, searchToDepth(5, score)));
    EXPECT_FALSE(isMateScore(score));
    EXPECT_EQ(score, -kBughouseStuck);

    setPosition("6rk/6pp/8/8/8/8/5PPP/6K1[N] w - - 0 1", "", false);
    const Move best = searchToDepth(5, score);
    ASSERT_TRUE(isLegalMove(gameBoard, best));
    // Nearer 0 by the pieces the mating side lacks in hand, as every
    // bughouse mate.
    EXPECT_GE(score, kMateScoreBound);
    EXPECT_LT(score, mateScore(1));
    EXPECT_EQ(qmtest::coordinateText(best), "N@f7");
}

// The bughouse decision searches with a rook, knight and pawn more in each
// hand, as the partners may pass them. A mate that drops one of those is one
// the mater's partner has to make possible: the king flees towards it, and
// its score lies above every sure mate the search can see (whatever the
// mater misses in hand, which moves every bughouse mate). White, in the
// knight's check, has Kh3 (a rook drop mates: Black holds the rook) and Kg1
// (only a knight drop mates: Black holds none).
TEST_F(StrongSearch, BughouseMatesWithPiecesNotHeldAreLessSure) {
    const int* value = params().pieceValue;
    const int sureMateCeiling = -mateScore(kSearchPlies) + value[kRook] + value[kKnight] + value[kPawn];
    const struct {
        const char* name;
        const char* fen;  // the hands as held
        bool assumed;     // the decision's pieces on top
        const char* best;
        int low, high;    // the score's range
    } cases[] = {
        {"borrowed knight against held rook", "k7/8/8/5p2/8/4nP2/6pK/5n1B[r] w - - 0 1", true, "h2g1",
         sureMateCeiling + 1, -kMateScoreBound},
        {"both pieces held: a sure mate either way", "k7/8/8/5p2/8/4nP2/6pK/5n1B[RNPrrnp] w - - 0 1", false, nullptr,
         -mateScore(1), sureMateCeiling},
        {"no knight and nothing assumed: Kg1 is safe", "k7/8/8/5p2/8/4nP2/6pK/5n1B[r] w - - 0 1", false, "h2g1",
         -kMateScoreBound + 1, kMateScoreBound - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPosition(c.fen, "", false);
        std::memset(ctx().assumedHands, 0, sizeof ctx().assumedHands);
        for (Colour side = kWhite; side <= kBlack && c.assumed; ++side) {
            for (PieceType t : {kRook, kKnight, kPawn}) {
                gameBoard.addToHand(side, t);
                ctx().assumedHands[side][t] = 1;
            }
        }
        int score = 0;
        const Move best = searchToDepth(5, score);
        std::memset(ctx().assumedHands, 0, sizeof ctx().assumedHands);
        ASSERT_TRUE(isLegalMove(gameBoard, best));
        if (c.best) {
            EXPECT_EQ(qmtest::coordinateText(best), c.best);
        }
        EXPECT_GE(score, c.low);
        EXPECT_LE(score, c.high);
    }
}

TEST_F(StrongSearch, WinsMaterial) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        int atLeast;  // the score, centipawns
    } cases[] = {
        {"knight drop forks king and rook", "r3k3/8/8/8/8/8/8/4K3[N] w - - 0 1", "N@c7", 250},
        {"knight drop forks king and queen", "2q3k1/5ppp/8/8/8/8/5PPP/6K1[N] w - - 0 1", "N@e7", 250},
        {"the rook takes a loose queen", "4k3/8/8/3q4/8/8/3R4/4K3[] w - - 0 1", "d2d5", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPosition(c.fen);
        int score = 0;
        const Move best = searchToDepth(7, score);
        EXPECT_EQ(qmtest::coordinateText(best), c.move);
        EXPECT_GE(score, c.atLeast);
    }
}

// --- Repetitions in a long game --------------------------------------------------

// With four queens in Black's hand White is lost, unless Ng1-f3 repeats a
// position. Here the kings shuffle until the game is about to outgrow the
// Board, a pawn move cuts that shuffle off from what follows, then the knight
// goes out and back and the last move of that loop drops the oldest plies of
// the record: the search still finds the position after Ng1-f3 in the
// history kept, and takes the draw.
TEST_F(StrongSearch, SeesARepetitionAcrossTheDropOfTheOldestPlies) {
    setPosition("8/k7/8/8/8/P7/8/6NK[qqqq] w - - 0 1");
    int score = 0;
    searchToDepth(4, score);
    EXPECT_LT(score, -1000);

    setPosition("k7/8/8/8/8/8/P7/6NK[qqqq] w - - 0 1");
    const char* const kings[] = {"h1h2", "a8a7", "h2h1", "a7a8"};
    for (int i = 0; i < kLastGamePly - 6; ++i)
        ASSERT_EQ(playMove(findLegalMove(gameBoard, kings[i % 4]), 0), 0) << i;
    for (const char* m : {"a2a3", "a8a7", "g1f3", "a7b7", "f3g1", "b7a7"})
        ASSERT_EQ(playMove(findLegalMove(gameBoard, m), 0), 0) << m;
    ASSERT_EQ(gameBoard.droppedPlies, kLastGamePly - kKeptPlies);
    const Move best = searchToDepth(4, score);
    EXPECT_EQ(qmtest::coordinateText(best), "g1f3");
    EXPECT_EQ(score, 0);
}

// --- Legal answers and the stop -------------------------------------------------

// Positions along random games, both rule sets, hands filling up as pieces
// are taken: every answer is a legal move of the position and the principal
// variation the node search built behind it plays out legally.
TEST_F(StrongSearch, AnswersOnlyLegalMoves) {
    std::mt19937 random(20261225);
    int searched = 0;
    for (int game = 0; game < 6; ++game) {
        const bool crazy = game % 2 == 0;
        setPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", crazy);
        for (int ply = 0; ply < 40; ++ply) {
            Move list[kMaxMoves];
            const int n = generateLegalMoves(gameBoard, list);
            if (n == 0) break;
            if (ply % 8 == 7) {
                int score = 0;
                const Move best = searchToDepth(5, score);
                EXPECT_TRUE(isLegalMove(gameBoard, best)) << "game " << game << " ply " << ply;
                EXPECT_LT(score, kIllegalScore);
                EXPECT_GT(score, kNoScore);
                Board line;
                gameBoard.copyBoard(line);
                for (int i = 0; i < ctx().stack.pvLength[0]; ++i) {
                    const Move m = ctx().stack.pv[0][i];
                    ASSERT_TRUE(isLegalMove(line, m)) << "game " << game << " ply " << ply << " move " << i;
                    line.makeMove(m);
                }
                ++searched;
            }
            gameBoard.makeMove(list[random() % n]);
        }
    }
    EXPECT_GE(searched, 20);
}

// A stop raised by the first poll ends the search there, with a legal move.
TEST_F(StrongSearch, StopsAtTheFirstPollAfterTheStop) {
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 0 1");
    setLineHandler([](char*) { ctx().signals.stopSearch = true; });
    feedInput("?\n");
    resetThrottle();
    resetCounters();
    editParams().sd = 0;  // no depth limit: only the stop ends it
    Move best = kNoMove;
    int score = 0;
    rootSearch(ctx(), 32, best, score);
    EXPECT_TRUE(isLegalMove(gameBoard, best));
    EXPECT_GE(ctx().counters.searches, kStrongPollNodes);
    EXPECT_LE(ctx().counters.searches, kStrongPollNodes + 10);
}

// A node limit counts from what the counters held when the search began and
// stops it soon after the count (a quiescence search under way finishes),
// with a legal move and the score of the iterations done.
TEST_F(StrongSearch, ANodeLimitStopsTheSearchSoonAfterItsCount) {
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 0 1");
    editParams().sd = 0;  // no depth limit: only the count ends it
    for (const long long limit : {500LL, 5000LL, 50000LL}) {
        for (const long long before : {0LL, 1000000LL}) {
            ttClear();
            resetCounters();
            ctx().counters.searches = before;
            gameBoard.copyBoard(ctx().board);
            RootOptions options;
            options.standalone = true;
            options.nodes = limit;
            Move best = kNoMove;
            int score = kNoScore;
            rootSearch(ctx(), 32, best, score, options);
            const long long nodes = ctx().counters.searches + ctx().counters.quiesces - before;
            EXPECT_TRUE(isLegalMove(gameBoard, best)) << limit;
            EXPECT_GT(score, -kMateScoreBound) << limit;
            EXPECT_GE(nodes, limit);
            EXPECT_LE(nodes, limit + limit / 4 + 200) << "from " << before;
            ctx().signals.stopSearch = false;
        }
    }
}

// --- The table -------------------------------------------------------------------

// A node whose every move fails low still stores the hash move it tried
// first, so that the next visit starts with it again (and is not searched a
// ply shallower for the want of one).
TEST_F(StrongSearch, AFailLowKeepsTheHashMove) {
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 0 1");
    const Move hashMove = textToMove(ctx().board, "d2d3");
    ASSERT_TRUE(isLegalMove(ctx().board, hashMove));
    ttStoreBound(ctx().board, 4, hashMove, 0, kBoundUpper);
    ctx().root.iterationDepth = 4;
    ctx().strong.plies[0].move = kNoMove;
    const int alpha = 2000;
    const int v = strongSearch(ctx(), alpha, alpha + 1, 12, 1, false);
    ASSERT_LE(v, alpha);
    const std::optional<TTEntry> e = ttProbe(ctx().board);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->bound(), kBoundUpper);
    EXPECT_EQ(e->depth, 12);
    EXPECT_EQ(e->move, hashMove);
}

// --- The principal variation search against minimax ---------------------------

// With the selectivity off the null windows, re-searches, aspiration windows
// and mate bounds may change how the score is found, never the score.
TEST_F(StrongSearch, PlainPrincipalVariationSearchScoresAsMinimax) {
    const struct {
        const char* fen;
        int depth;  // quarter plies at the root
    } cases[] = {
        {"4k3/8/8/3q4/8/8/3R4/4K3[] w - - 0 1", 12},
        {"6k1/5ppp/8/8/8/8/5PPP/6K1[R] w - - 0 1", 12},
        {"4k3/3p4/8/8/8/8/3P4/4K3[] w - - 0 1", 16},
        {"7k/8/6K1/8/8/8/6P1/8[] w - - 0 1", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        setPosition(c.fen);
        ctx().strong.selective = false;
        ctx().profile = &searchProfile(Profile::Strong);
        ctx().root.iterationDepth = c.depth / 4 + 1;
        Move list[kMaxMoves];
        const int n = generateLegalMoves(ctx().board, list);
        ASSERT_GT(n, 1);
        int exact = kNoScore;
        for (int i = 0; i < n; ++i) {
            ctx().board.makeMove(list[i]);
            const int v = -minimax(ctx(), c.depth - 4, 1);
            ctx().board.unmakeMove();
            if (v > exact) exact = v;
        }
        // The first move in aspiration windows around scores below, at and
        // above its own; the others in null windows at the best so far.
        int first = kNoScore;
        {
            ctx().board.makeMove(list[0]);
            first = -minimax(ctx(), c.depth - 4, 1);
            ctx().board.unmakeMove();
        }
        for (int previous : {first - 300, first - 20, first, first + 20, first + 300, int(kNoScore)}) {
            ttClear();
            EXPECT_EQ(strongFirstRootMove(ctx(), list[0], c.depth, previous), first) << previous;
        }
        ttClear();
        int best = strongFirstRootMove(ctx(), list[0], c.depth, kNoScore);
        for (int i = 1; i < n; ++i) {
            ctx().root.moveIndex = i;
            const int v = strongRootMove(ctx(), list[i], c.depth, best);
            if (v > best) best = v;
        }
        EXPECT_EQ(best, exact);
    }
}

// --- The clock -----------------------------------------------------------------

TEST(StrongTime, NoMoveAimsAboveItsCapNorTakesMoreThanAnEighthOfTheClock) {
    for (int clock : {0, 40, 900, 10000, 60000, 600000}) {
        for (int increment : {0, 100, 2000, 30000}) {
            const MoveBudget b = strongMoveBudget(clock, increment);
            EXPECT_LE(b.target, b.cap) << clock << " " << increment;
            EXPECT_LE(b.cap, clock > 40 ? clock / 8.0 : 5.0) << clock << " " << increment;
            EXPECT_GT(b.target, 0.0);
        }
    }
    // More time on the clock or per move never shortens the aim.
    EXPECT_GT(strongMoveBudget(60000, 0).target, strongMoveBudget(10000, 0).target);
    EXPECT_GT(strongMoveBudget(10000, 1000).target, strongMoveBudget(10000, 0).target);
}

TEST(StrongTime, ABestMoveThatChangesOrAFallingScoreBuysTimeAndAStableOneSavesIt) {
    IterationPace pace;
    const Move a = makeMoveWord(12, 28, kPawn), b = makeMoveWord(6, 21, kKnight);
    pace.record(a, 20);
    EXPECT_EQ(pace.scale(), 1.0);
    pace.record(b, 20);
    EXPECT_GT(pace.scale(), 1.0);
    pace.record(b, -40);
    EXPECT_GT(pace.scale(), 1.0);
    for (int i = 0; i < 3; ++i) pace.record(b, -40);
    EXPECT_LT(pace.scale(), 1.0);
}

}  // namespace
}  // namespace searchtest
