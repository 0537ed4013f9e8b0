// The root search: the shortcuts, iterative deepening with "sd", the start
// from an exact root entry, the repetition value, the stop rules, and the
// exact texts of the thinking output.
#include "search_fixture.h"

#include <string>
#include <vector>

namespace searchtest {
namespace {

using RootSearch = SearchTest;

const char* const kItalian = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";
const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

TEST_F(RootSearch, SingleLegalMoveInCrazyhouseIsPlayedWithoutSearch) {
    setPosition("7k/8/8/8/8/7N/6PP/r6K w - -");
    int score = 0;
    Move best = searchToDepth(5, score);
    EXPECT_EQ(best, findLegalMove(gameBoard, "h3g1"));
    EXPECT_EQ(captured, "");
    EXPECT_EQ(ctx().counters.searches, 0);
}

TEST_F(RootSearch, SingleLegalMoveIsSearchedInBughouseAndAnalysis) {
    for (int analysis : {0, 1}) {
        setPosition("7k/8/8/8/8/7N/6PP/r6K w - -", "", analysis == 1);
        editMode().analyzeMode = analysis;
        captured.clear();
        int score = 0;
        Move best = searchToDepth(3, score);
        EXPECT_EQ(best, findLegalMove(gameBoard, "h3g1"));
        EXPECT_GT(ctx().counters.searches + ctx().counters.quiesces, 0) << analysis;
    }
}

TEST_F(RootSearch, NoLegalMoveWritesTheMateLineAndWaitsForACommand) {
    setPosition("7k/6Q1/6K1/8/8/8/8/8 b - -");
    feedInput("force\n");
    int score = 0;
    Move best = searchToDepth(4, score);
    EXPECT_FALSE(isRealMove(best));
    EXPECT_EQ(captured, "  0 -32000       0        0  #-0   \n");
    EXPECT_EQ(linesSeen, 1);
}

// The options of a root search: only the moves a filter keeps are searched
// (none kept: no move, as in a position without one); a decision that holds
// its own waits gets no wait for a command and no thinking on while the
// engine sits.
TEST_F(RootSearch, OptionsFilterTheMovesAndLeaveTheWaitsToTheDecision) {
    setPosition(kStart);
    RootOptions knightsOnly;
    knightsOnly.keep = [](Board& b, Move m) { return b.squares[moveFrom(m)] == kKnight; };
    resetCounters();
    editParams().sd = 3;
    ctx().signals.stopSearch = false;
    Move best = kNoMove;
    int score = 0;
    rootSearch(ctx(), 32, best, score, knightsOnly);
    EXPECT_EQ(ctx().root.moveCount, 4);
    EXPECT_EQ(gameBoard.squares[moveFrom(best)], kKnight);

    RootOptions none;
    none.keep = [](Board&, Move) { return false; };
    none.decisionHoldsWaits = true;
    captured.clear();
    ctx().signals.stopSearch = false;
    feedInput("force\n");
    rootSearch(ctx(), 32, best, score, none);
    EXPECT_FALSE(isRealMove(best));
    EXPECT_EQ(linesSeen, 0);  // no wait for a command: the line is still queued
    EXPECT_EQ(queuedLineCount(), 1);

    // A sitting engine's search keeps to "sd" when the decision holds the sit.
    RootOptions decision;
    decision.decisionHoldsWaits = true;
    editPartner().engineSitting = true;
    captured.clear();
    resetCounters();
    ctx().signals.stopSearch = false;
    rootSearch(ctx(), 32, best, score, decision);
    EXPECT_TRUE(isLegalMove(gameBoard, best));
    EXPECT_EQ(parseSummary(captured).fply, 2) << captured;
    editPartner().engineSitting = false;
}

TEST_F(RootSearch, SdStopsAtTheStartOfThatIteration) {
    for (int depth : {2, 3, 5}) {
        setPosition(kItalian);
        captured.clear();
        int score = 0;
        Move best = searchToDepth(depth, score);
        Summary s = parseSummary(captured);
        ASSERT_TRUE(s.found) << captured;
        EXPECT_EQ(s.fply, depth - 1);
        EXPECT_EQ(ctx().root.iterationDepth, depth);
        EXPECT_EQ(s.score, score);
        EXPECT_EQ(s.searches, ctx().counters.searches);
        EXPECT_TRUE(isRealMove(best));
        EXPECT_TRUE(isLegalMove(gameBoard, best));
        EXPECT_EQ(ctx().signals.stopSearch, 1);
        // The last iteration ran to its end: the root list is sorted by score,
        // the best move first.
        ASSERT_GT(ctx().root.moveCount, 1);
        for (int i = 0; i + 1 < ctx().root.moveCount; ++i)
            EXPECT_GE(ctx().root.scores[i], ctx().root.scores[i + 1]) << i;
        EXPECT_EQ(ctx().stack.moves[0][0], best);
        EXPECT_EQ(ctx().root.scores[0], score);
    }
}

// In analysis every new best root move is shown at once, in the "\r" form
// while less than 200 ms have passed, and no summary is written.
TEST_F(RootSearch, AnalysisShowsEachIterationUpToSdWithoutSummary) {
    setPosition(kItalian);
    editMode().analyzeMode = true;
    int score = 0;
    searchToDepth(4, score);
    EXPECT_EQ(captured.find("Found move"), std::string::npos);
    int lastDepth = 0;
    std::size_t at = 0;
    while (at < captured.size()) {
        std::size_t end = captured.find('\r', at);
        ASSERT_NE(end, std::string::npos) << captured.substr(at);
        int depth = 0, lineScore = 0, cs = -1;
        long long nodes = -1;
        ASSERT_EQ(std::sscanf(captured.c_str() + at, "%d %d %d %lld", &depth, &lineScore, &cs, &nodes), 4);
        EXPECT_GE(depth, lastDepth);
        EXPECT_EQ(cs, 0);
        EXPECT_GT(nodes, 0);
        lastDepth = depth;
        at = end + 1;
    }
    EXPECT_EQ(lastDepth, 3);
}

TEST_F(RootSearch, SummaryHasTheExactLayout) {
    setPosition(kItalian);
    ctx().times.allotted = 0;
    int score = 0;
    searchToDepth(3, score);
    auto at = captured.find("\nFound move: ");
    ASSERT_NE(at, std::string::npos);
    std::string tail = captured.substr(at);
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  " %+d fply: 2  searches: %lld quiesces: %lld \n            T-hits: %lld T-full: %d (percent)\n"
                  "Time      : Time Alloc: 100000000 Clock Ticks Used (in Thousands): 0\n\n\n",
                  score, ctx().counters.searches.get(), ctx().counters.quiesces.get(), ctx().counters.ttHits.get(), ttFillPercent());
    EXPECT_NE(tail.find(expected), std::string::npos) << tail;
    EXPECT_EQ(tail.size(), tail.find(expected) + std::strlen(expected)) << tail;
}

TEST_F(RootSearch, FixedDepthSearchIsDeterministic) {
    std::string first;
    Move firstMove = kNoMove;
    for (int run = 0; run < 2; ++run) {
        ttClear();
        historyReset(ctx().history);
        setPosition(kStart, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3");
        captured.clear();
        int score = 0;
        Move best = searchToDepth(5, score);
        if (run == 0) {
            first = captured;
            firstMove = best;
        } else {
            EXPECT_EQ(captured, first);
            EXPECT_EQ(best, firstMove);
        }
    }
    EXPECT_TRUE(parseSummary(first).found);
}

TEST_F(RootSearch, MateAtTheRootEndsTheSearchWithoutKibitzForAShortMate) {
    chooseProfile(Profile::Classic);  // the strong profile confirms a mate one iteration deeper
    setPosition("k7/8/1K6/8/8/8/8/7R w - -");
    editMode().xboardMode = true;
    int score = 0;
    Move best = searchToDepth(0, score);
    EXPECT_EQ(best, findLegalMove(gameBoard, "h1h8"));
    EXPECT_EQ(score, 29990);
    Summary s = parseSummary(captured);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.fply, 0);
    EXPECT_EQ(captured.find("kibitz"), std::string::npos);
}

// The score of the last thinking line in the output.
int lastThinkingScore(const std::string& out) {
    int score = 0, depth = 0;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find_first_of("\r\n", at);
        if (end == std::string::npos) end = out.size();
        int d = 0, s = 0;
        if (std::sscanf(out.c_str() + at, "%d %d", &d, &s) == 2) depth = d, score = s;
        at = end + 1;
    }
    return depth > 0 ? score : 0;
}

// Thinking lines under protocol 2 show a mate in N moves as 100000 + N and
// being mated in N as -100000 - N; protocol 1 keeps the search's numbers.
TEST_F(RootSearch, ProtocolTwoShowsMatesAsMovesToMate) {
    struct Case {
        const char* fen;
        int sd;
        int score;   // the search's own
        int xboard;  // as protocol 2 shows it
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - -", 3, 29990, 100001},     // Rh8#
        {"1k6/8/2K5/8/8/8/8/7R w - -", 8, 29980, 100002},    // Ra1 Kc8 Ra8#
        {"k7/8/8/8/3P4/1r6/r7/7K w - -", 8, -29990, -100001}, // any move, then Rb1#
    };
    for (const Case& c : cases) {
        for (int p2 : {0, 1}) {
            ttClear();
            setPosition(c.fen);
            editMode().analyzeMode = true;
            editMode().protocol2Output = p2;
            captured.clear();
            int score = 0;
            searchToDepth(c.sd, score);
            EXPECT_EQ(score, c.score) << c.fen;
            EXPECT_EQ(lastThinkingScore(captured), p2 ? c.xboard : c.score) << c.fen << " " << p2 << "\n" << captured;
        }
    }
    // Mated already: no move at all.
    setPosition("7k/6Q1/6K1/8/8/8/8/8 b - -");
    feedInput("force\n");
    captured.clear();
    int score = 0;
    searchToDepth(4, score);
    EXPECT_EQ(captured, "  0 -100000       0        0  #-0   \n");
}

// The scores the searches above return, and a bughouse mate pulled towards 0
// by pieces missing in hand, as the moves to mate both front ends show
// (protocol 2 as 100000 + N, UCI as "mate N").
TEST(MateInMoves, CountsMovesBothWays) {
    struct Case {
        int score;
        int moves;
    } cases[] = {
        {29990, 1}, {29980, 2}, {29950, 5}, {-29990, -1}, {-29980, -2}, {29983, 2}, {-29976, -2}, {-30000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mateInMoves(c.score), c.moves) << c.score;
}

// An analysis that has searched to its limit is finished until a new one is
// asked for; an interrupted one, or one asked anew while it ran, is not.
TEST_F(RootSearch, AnalysisIsFinishedOnceItHasSearchedToItsLimit) {
    int score = 0;
    struct Case {
        const char* name;
        int analysis;
        void (*duringSearch)();  // run by the search's first poll
        bool finished;
    } cases[] = {
        {"to its sd limit", 1, nullptr, true},
        {"a game search", 0, nullptr, false},
        {"interrupted", 1, [] { ctx().signals.stopSearch = true; }, false},
        {"asked anew while it ran", 1, [] { startNewAnalysis(ctx()); }, false},
    };
    for (const Case& c : cases) {
        startNewAnalysis(ctx());
        ttClear();
        setPosition(kItalian);
        editMode().analyzeMode = c.analysis;
        static void (*action)() = nullptr;
        action = c.duringSearch;
        setLineHandler([](char*) {
            if (action) action();
        });
        feedInput("x\n");
        resetThrottle();
        for (int i = 0; i < 20001; ++i) pollInputThrottled();
        searchToDepth(5, score);
        EXPECT_EQ(analysisFinished(ctx()), c.finished) << c.name;
    }
    startNewAnalysis(ctx());
    EXPECT_FALSE(analysisFinished(ctx()));
    // No move at all: nothing to search until something changes.
    setPosition("7k/6Q1/6K1/8/8/8/8/8 b - -");
    editMode().analyzeMode = true;
    setLineHandler(countLine);
    feedInput(".\n");
    searchToDepth(4, score);
    EXPECT_TRUE(analysisFinished(ctx()));
}

TEST_F(RootSearch, RootEntryMakesRepetitionsScoreMinusRatingDiff) {
    setPosition(kItalian);
    editMode().ratingDiff = 37;
    int score = 0;
    searchToDepth(3, score);
    const std::optional<TTEntry> e = ttProbe(ctx().board);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->bound(), kBoundExact);
    EXPECT_EQ(e->depth, 32);
    EXPECT_EQ(e->score, -37);

    ttClear();
    setPosition(kItalian);
    editMode().analyzeMode = true;
    searchToDepth(3, score);
    EXPECT_FALSE(ttProbe(ctx().board));
}

TEST_F(RootSearch, ExactRootEntryStartsDeeperWithoutSearchingItsMoveAgain) {
    setPosition(kItalian);
    Move stored = findLegalMove(ctx().board, "b1c3");
    ttStore(ctx().board, 12, stored, 57, -32000, 32000);
    int score = 0;
    searchToDepth(6, score);
    EXPECT_EQ(captured.rfind("  4      57      0       0  b1c3 <already searched>\n", 0), 0u) << captured;
    Summary s = parseSummary(captured);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.fply, 5);
    EXPECT_EQ(ctx().counters.ttHits > 0, true);
}

// Once over, the progress the status reply reads stands still at the last
// iteration searched, with no move left: the one "sd" stopped before is not
// counted, an exact root entry counts as the line that shows it.
TEST_F(RootSearch, ProgressOfASearchThatIsOver) {
    setPosition(kItalian);
    editMode().analyzeMode = true;
    int score = 0;
    searchToDepth(3, score);
    advanceClock(5000);
    SearchProgress p = searchProgress(ctx());
    EXPECT_EQ(p.depth, 2);
    EXPECT_EQ(p.movesLeft, 0);
    EXPECT_EQ(p.moveCount, ctx().root.moveCount);
    EXPECT_EQ(p.elapsedCs, 0);
    EXPECT_EQ(p.move, ctx().stack.moves[0][0]);
    ttStore(ctx().board, 12, findLegalMove(ctx().board, "b1c3"), 57, -32000, 32000);
    captured.clear();
    searchToDepth(3, score);
    ASSERT_EQ(captured.rfind("  4      57      0       0  b1c3 <already searched>\n", 0), 0u) << captured;
    EXPECT_EQ(searchProgress(ctx()).depth, 4);
    startNewAnalysis(ctx());
    p = searchProgress(ctx());
    EXPECT_EQ(p.depth, 0);
    EXPECT_EQ(p.nodes, 0);
    EXPECT_EQ(p.moveCount, 0);
    EXPECT_FALSE(isRealMove(p.move));
}

TEST_F(RootSearch, ExactRootEntryWithAMoveThatIsNotLegalIsUsedForItsScoreOnly) {
    setPosition(kItalian);
    ttStore(ctx().board, 12, makeDropWord(kQueen, makeSquare(3, 5)), 57, -32000, 32000);  // Q@d6, no queen in hand
    int score = 0;
    Move best = searchToDepth(3, score);
    EXPECT_EQ(captured.find("<already searched>"), std::string::npos);
    EXPECT_TRUE(isLegalMove(gameBoard, best));
    EXPECT_EQ(parseSummary(captured).fply, 2);
}

// A sitting bughouse engine deepens past the iteration limit; an exact mate
// entry at the root puts it beyond the depth table at once. It must search
// nothing deeper and only wait until the sitting ends.
TEST_F(RootSearch, SittingEngineNeverIteratesPastTheDepthTable) {
    setPosition(kItalian, "", false);
    Move stored = findLegalMove(ctx().board, "c4f7");
    ttStore(ctx().board, 40, stored, 25000, -32000, 100);  // stored exact with the mate depth
    editPartner().engineSitting = true;
    setLineHandler([](char*) { editPartner().engineSitting = false; });
    feedInput("go\n");
    int score = 0;
    resetCounters();
    editParams().sd = 0;
    Move best = kNoMove;
    rootSearch(ctx(), 32, best, score);
    EXPECT_EQ(best, stored);
    EXPECT_EQ(ctx().counters.searches, 0);
    EXPECT_EQ(partner().engineSitting, 0);
    Summary s = parseSummary(captured);
    ASSERT_TRUE(s.found) << captured;
    EXPECT_EQ(s.fply, 32);
}

TEST_F(RootSearch, InterruptedFirstIterationStillAnswersALegalMove) {
    setPosition(kItalian);
    ctx().signals.stopSearch = false;
    // The first poll of the search interprets the queued line, which stops it.
    setLineHandler([](char*) { ctx().signals.stopSearch = true; });
    feedInput("?\n");
    resetThrottle();
    resetCounters();
    editParams().sd = 0;
    Move best = kNoMove;
    int score = 0;
    for (int i = 0; i < 20001; ++i) pollInputThrottled();
    rootSearch(ctx(), 32, best, score);
    EXPECT_TRUE(isLegalMove(gameBoard, best));
}

// The thinking line, written from a prepared principal variation.
class ThinkingOutput : public SearchTest {
protected:
    void preparePv(const char* moves) {
        setPosition(kStart);
        Board b;
        gameBoard.copyBoard(b);
        ctx().stack.pvLength[0] = 0;
        char word[16];
        const char* p = moves;
        while (*p) {
            int k = 0;
            while (*p == ' ') ++p;
            while (*p && *p != ' ') word[k++] = *p++;
            word[k] = '\0';
            if (!k) break;
            Move m = findLegalMove(ctx().board, word);
            ASSERT_TRUE(isRealMove(m)) << word;
            ctx().stack.pv[0][ctx().stack.pvLength[0]++] = m;
            ctx().board.makeMove(m);
        }
        b.copyBoard(ctx().board);
    }
};

TEST_F(ThinkingOutput, LineFormatsWithPaddingAndTheNinthMoveMark) {
    struct Case {
        const char* pv;
        int analysis;
        int elapsed;
        const char* expected;
    } cases[] = {
        {"e2e4 e7e5 g1f3", 0, 1234,
         "  7     -42    123     4711 e2e4 e7e5 g1f3                               \n"},
        {"", 0, 20, "  7     -42      2     4711                                              \n"},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3", 0, 500,
         "  7     -42     50     4711 e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3  ..\n"},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3 d7d6", 0, 500,
         "  7     -42     50     4711 e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 c2c3  ..\n"},
        {"e2e4", 1, 150, "  7     -42     15     4711 e2e4                                         \r"},
        {"e2e4", 1, 200, "  7     -42     20     4711 e2e4                                         \n"},
        {"e2e4", 1, 0, "  7     -42      0     4711 e2e4                                         \r"},
    };
    for (const Case& c : cases) {
        preparePv(c.pv);
        editMode().analyzeMode = c.analysis;
        ctx().root.iterationDepth = 7;
        ctx().counters.searches = 4711;
        ctx().signals.stopSearch = false;
        ctx().times.lastThink = nowMs() - c.elapsed;
        captured.clear();
        std::uint64_t key = ctx().board.hashKey;
        thinkingOutput(ctx(), -42);
        EXPECT_EQ(captured, c.expected) << c.pv;
        EXPECT_EQ(ctx().times.lastThink, nowMs());
        EXPECT_EQ(ctx().times.lastStatus, nowMs());
        EXPECT_EQ(ctx().board.hashKey, key);
    }
}

// Protocol-2 GUIs read a line only up to its "\n": the early analysis lines
// get one too, and nothing else in them changes.
TEST_F(ThinkingOutput, ProtocolTwoEndsEveryAnalysisLineWithANewline) {
    preparePv("e2e4");
    editMode().analyzeMode = true;
    ctx().root.iterationDepth = 7;
    ctx().counters.searches = 4711;
    editMode().protocol2Output = true;
    for (int elapsed : {0, 150, 199, 200}) {
        ctx().times.lastThink = ctx().times.start = nowMs() - elapsed;
        captured.clear();
        thinkingOutput(ctx(), -42);
        char expected[128];
        std::snprintf(expected, sizeof expected, "  7     -42  %5d     4711 e2e4%41s\n", elapsed / 10, "");
        EXPECT_EQ(captured, expected) << elapsed;
    }
}

// xboard shows the time field as the time the search has taken so far.
TEST_F(ThinkingOutput, ProtocolTwoCountsTheTimeFromTheSearchStart) {
    preparePv("e2e4");
    ctx().root.iterationDepth = 9;
    for (int p2 : {0, 1}) {
        editMode().protocol2Output = p2;
        ctx().times.start = nowMs() - 5000;
        ctx().times.lastThink = nowMs() - 1000;
        captured.clear();
        thinkingOutput(ctx(), 17);
        int depth = 0, score = 0, cs = -1;
        ASSERT_EQ(std::sscanf(captured.c_str(), "%d %d %d", &depth, &score, &cs), 3) << captured;
        EXPECT_EQ(cs, p2 ? 500 : 100) << captured;
    }
}

TEST_F(ThinkingOutput, ProtocolTwoConvertsMateScoresOnly) {
    struct Case {
        int score, xboard;
    } cases[] = {
        {29990, 100001}, {29980, 100002}, {29700, 100030}, {20000, 101000}, {19999, 19999}, {0, 0},
        {-345, -345}, {-19999, -19999}, {-20000, -101000}, {-29970, -100003}, {-29990, -100001},
    };
    preparePv("e2e4");
    ctx().root.iterationDepth = 5;
    for (const Case& c : cases) {
        for (int p2 : {0, 1}) {
            editMode().protocol2Output = p2;
            ctx().times.lastThink = nowMs() - 1000;
            captured.clear();
            thinkingOutput(ctx(), c.score);
            int depth = 0, shown = 0;
            ASSERT_EQ(std::sscanf(captured.c_str(), "%d %d", &depth, &shown), 2) << captured;
            EXPECT_EQ(shown, p2 ? c.xboard : c.score) << c.score << " " << p2;
        }
    }
}

TEST_F(ThinkingOutput, NothingWithinTwentyMillisecondsOutsideAnalysis) {
    preparePv("e2e4");
    ctx().root.iterationDepth = 3;
    ctx().times.lastThink = nowMs() - 19;
    const int before = ctx().times.lastThink;
    thinkingOutput(ctx(), 10);
    EXPECT_EQ(captured, "");
    EXPECT_EQ(ctx().times.lastThink, before);
}

TEST_F(ThinkingOutput, FinalCrazyhouseOutputWhispersAndKibitzes) {
    struct Case {
        int score;
        int xboard;
        const char* expectedStart;  // nullptr: nothing at all
    } cases[] = {
        {29990, 1, nullptr},
        {29900, 1, "\ntellics kibitz Mate in 10 moves or less ! \n"},
        {29900, 0, nullptr},
        {600, 1, "\n\ntellics whisper :-))  9: e2e4 "},
        {200, 1, "\n\ntellics whisper :-)  9: e2e4 "},
        {0, 1, "\n\ntellics whisper :-|  9: e2e4 "},
        {-300, 1, "\n\ntellics whisper :-(  9: e2e4 "},
        {-900, 1, "\n\ntellics whisper :-((  9: e2e4 "},
        {0, 0, "\n\ne2e4 "},
    };
    for (const Case& c : cases) {
        preparePv("e2e4");
        editMode().xboardMode = c.xboard;
        ctx().root.iterationDepth = 9;
        ctx().signals.stopSearch = true;
        useCrazyhouseRules(ctx().board);
        ctx().times.lastThink = nowMs() - 1000;
        captured.clear();
        thinkingOutput(ctx(), c.score);
        if (!c.expectedStart) {
            EXPECT_EQ(captured, "") << c.score;
        } else {
            EXPECT_EQ(captured.rfind(c.expectedStart, 0), 0u) << c.score << ": " << captured;
            if (c.score < 20000) {
                EXPECT_EQ(captured.back(), '\n');
            }
        }
    }
}

TEST_F(ThinkingOutput, MoodSetsTheLearnHorizonOnce) {
    preparePv("e2e4");
    gameBoard.ply = 17;
    ctx().signals.stopSearch = true;
    ctx().times.lastThink = nowMs() - 1000;
    thinkingOutput(ctx(), 700);
    EXPECT_EQ(learnHorizon, 17);
    learnHorizon = 0;
    ctx().times.lastThink = nowMs() - 1000;
    thinkingOutput(ctx(), -700);
    EXPECT_EQ(learnHorizon, -17);
    ctx().times.lastThink = nowMs() - 1000;
    thinkingOutput(ctx(), 700);
    EXPECT_EQ(learnHorizon, -17);
}

TEST_F(ThinkingOutput, StatusLineAfterFourQuietSeconds) {
    setPosition(kStart);
    ctx().stack.moves[0][0] = findLegalMove(ctx().board, "g1f3");
    ctx().root.moveIndex = 0;
    ctx().counters.searches = 321;
    struct Case {
        int sinceStatus, statusAfterStart;
        bool written;
    } cases[] = {{4001, 201, true}, {4000, 201, false}, {5000, 200, false}};
    for (const Case& c : cases) {
        const int now = nowMs();
        ctx().times.lastStatus = now - c.sinceStatus;
        ctx().times.start = ctx().times.lastStatus - c.statusAfterStart;
        ctx().times.lastThink = now - 5000;
        captured.clear();
        statusLine(ctx());
        if (c.written) {
            char expected[128];
            std::snprintf(expected, sizeof expected, "               500      321  searching: g1f3 ..   ( HT: %2d percent )\r",
                          ttFillPercent());
            EXPECT_EQ(captured, expected);
            EXPECT_EQ(ctx().times.lastStatus, now);
        } else {
            EXPECT_EQ(captured, "");
            EXPECT_EQ(ctx().times.lastStatus, now - c.sinceStatus);
        }
    }
    // No real move under the index: nothing written, but the time is taken.
    ctx().stack.moves[0][0] |= invalidMoveBit;
    ctx().times.lastStatus = nowMs() - 5000;
    ctx().times.start = ctx().times.lastStatus - 1000;
    captured.clear();
    statusLine(ctx());
    EXPECT_EQ(captured, "");
    EXPECT_EQ(ctx().times.lastStatus, nowMs());
}

// Protocol 2's GUIs ask for the status with "." and would take the blank-led
// line for more of the last thinking line's moves: none is written, and its
// clock runs on as if it had been.
TEST_F(ThinkingOutput, ProtocolTwoWritesNoStatusLine) {
    setPosition(kStart);
    ctx().stack.moves[0][0] = findLegalMove(ctx().board, "g1f3");
    ctx().root.moveIndex = 0;
    ctx().counters.searches = 321;
    editMode().protocol2Output = true;
    ctx().times.lastStatus = nowMs() - 4001;
    ctx().times.start = ctx().times.lastStatus - 201;
    ctx().times.lastThink = nowMs() - 5000;
    statusLine(ctx());
    EXPECT_EQ(captured, "");
    EXPECT_EQ(ctx().times.lastStatus, nowMs());
}

// The polls' share of the search writes the status line while a root search
// runs, never while the analysis has nothing to search.
TEST_F(ThinkingOutput, PollsWriteTheStatusLineOnlyWhileASearchRuns) {
    static const auto quietForFiveSeconds = [] {
        ctx().times.lastStatus = nowMs() - 5000;
        ctx().times.start = ctx().times.lastStatus - 1000;
        captured.clear();
    };
    setPosition(kItalian);
    editMode().analyzeMode = true;
    editMode().gameInProgress = true;
    int score = 0;
    searchToDepth(2, score);
    quietForFiveSeconds();
    searchPollPass(ctx());
    EXPECT_EQ(captured, "");

    static std::string during;
    setLineHandler([](char*) {
        quietForFiveSeconds();
        searchPollPass(ctx());
        during = captured;
        ctx().signals.stopSearch = true;
    });
    feedInput("x\n");
    resetThrottle();
    for (int i = 0; i < 20001; ++i) pollInputThrottled();  // the search's first node polls
    searchToDepth(6, score);
    EXPECT_NE(during.find(" searching: "), std::string::npos) << during;
}

// A host whose answer to the time question the test sets; its reports go
// out in protocol 1's dialect.
struct FixedHost final : SearchHost {
    bool up = false;
    bool timeIsUp(const SearchContext&) override { return up; }
    void report(const SearchInfo& info) override { writeXboardReport(info, XboardDialect{}, output); }
};

// A polling pass stops the search when its host says the time is up, except
// the ponder search of a sitting engine; without a host the game clock
// decides.
TEST_F(RootSearch, PollPassStopsTheSearchWhenTheHostSaysTimeIsUp) {
    FixedHost host;
    ctx().host = &host;
    const struct {
        bool up;
        int sitting, ponder, stop;
    } cases[] = {{false, 0, 0, 0}, {true, 0, 0, 1}, {true, 1, 0, 1}, {true, 0, 1, 1}, {true, 1, 1, 0}};
    for (const auto& c : cases) {
        host.up = c.up;
        editPartner().engineSitting = c.sitting;
        ctx().signals.pondering = c.ponder;
        ctx().signals.stopSearch = false;
        searchPollPass(ctx());
        EXPECT_EQ(ctx().signals.stopSearch, c.stop) << c.up << c.sitting << c.ponder;
    }
    ctx().host = nullptr;
    editPartner().engineSitting = ctx().signals.pondering = false;
    freezeClock(50000);
    gameBoard.stampClock();
    ctx().times.allotted = 300;
    advanceClock(299);
    ctx().signals.stopSearch = false;
    searchPollPass(ctx());
    EXPECT_EQ(ctx().signals.stopSearch, 0);
    advanceClock(1);
    searchPollPass(ctx());
    EXPECT_EQ(ctx().signals.stopSearch, 1);
}

// The status line comes only from a pass during the analysis of a game while
// a root search runs.
TEST_F(ThinkingOutput, PollPassWritesTheStatusLineOnlyWhileAnalysingAGame) {
    setPosition(kStart);
    ctx().stack.moves[0][0] = findLegalMove(ctx().board, "g1f3");
    ctx().root.moveIndex = 0;
    const struct {
        int analyze, inGame;
        bool over, written;
    } cases[] = {{0, 0, false, false}, {1, 0, false, false}, {0, 1, false, false}, {1, 1, true, false},
                 {1, 1, false, true}};
    for (const auto& c : cases) {
        editMode().analyzeMode = c.analyze;
        editMode().gameInProgress = c.inGame;
        ctx().analysis.over = c.over;
        ctx().times.lastStatus = nowMs() - 5000;
        ctx().times.start = ctx().times.lastStatus - 1000;
        captured.clear();
        searchPollPass(ctx());
        EXPECT_EQ(captured.find(" searching: g1f3") != std::string::npos, c.written)
            << c.analyze << c.inGame << c.over << ": " << captured;
    }
    ctx().analysis.over = true;
}

// A host that takes every thinking line (the first root move's, its iteration
// first, then each move that beats it; a stopped crazyhouse search's closing
// line is a whisper) and the result.
struct RecordingHost final : SearchHost {
    struct Line {
        int depth = 0, score = 0;
        Move move = kNoMove;
    };
    std::vector<Line> lines;
    Line result;
    bool timeIsUp(const SearchContext&) override { return false; }
    bool wantsEveryLine() const override { return true; }
    void report(const SearchInfo& info) override {
        if (info.kind == ReportKind::Result) result = {info.depth, info.score, info.move};
        const bool line = info.kind == ReportKind::Thinking || info.kind == ReportKind::Whisper;
        if (line && info.pvCount > 0) lines.push_back({info.depth, info.score, info.pv[0]});
    }
    // The first line of each iteration among the first `count` lines.
    std::vector<Line> firstOfEachIteration(std::size_t count) const {
        std::vector<Line> firsts;
        for (std::size_t i = 0; i < count && i < lines.size(); ++i)
            if (firsts.empty() || firsts.back().depth != lines[i].depth) firsts.push_back(lines[i]);
        return firsts;
    }
};

// Searches gameBoard to `sd` in `profile` with the host recording it.
RecordingHost searchRecorded(Profile profile, int sd, Move& best, int& score) {
    RecordingHost host;
    editMode().profile = profile;
    ctx().host = &host;
    gameBoard.copyBoard(ctx().board);
    editParams().sd = sd;
    ctx().signals.stopSearch = ctx().signals.searchAgain = ctx().signals.moveNow = false;
    rootSearch(ctx(), 32, best, score);
    ctx().host = nullptr;
    return host;
}

// Every move mated but one: once an iteration has shown it, the search ends
// with that move instead of deepening to its limit. With two moves that hold
// the search runs to the limit.
TEST_F(RootSearch, OnlyMoveNotMatedEndsTheSearch) {
    const struct {
        const char* fen;
        const char* only;  // nullptr: more than one move holds
    } cases[] = {
        // In check from the rook on b1: of the four queen drops between, only f1 holds.
        {"6k1/8/8/8/8/8/5PPP/1r4K1[Q] w - -", "Q@f1"},
        {"6k1/8/8/8/8/8/5PPP/1r4K1[QR] w - -", nullptr},
    };
    const int sd = 9;
    for (Profile profile : {Profile::Strong, Profile::Classic}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(profileName(profile)) + " " + c.fen);
            ttClear();
            setPosition(c.fen);
            Move best = kNoMove;
            int score = 0;
            const RecordingHost host = searchRecorded(profile, sd, best, score);
            // The result's depth is the iteration the search ended in: at the
            // limit, the one the depth setting refused.
            if (c.only) {
                EXPECT_EQ(best, findLegalMove(gameBoard, c.only));
                EXPECT_LT(host.result.depth, sd - 3) << "searched on although one move was left";
            } else {
                EXPECT_EQ(host.result.depth, sd);
            }
        }
    }
}

// When the search ends with every line lost (mated, or 100 pawns down), it
// plays the move whose line once scored best as an iteration's first move,
// and a host that reads every line sees that line last, at that score.
TEST_F(RootSearch, LostPositionPlaysTheMoveThatOnceScoredBest) {
    // Two queens to drop against a king behind its pawns: every defence is mated.
    setPosition("k7/8/8/8/8/8/1r3PPP/6K1[qq] w - -");
    editMode().forceMode = true;  // no summary: the search's own lines only
    for (Profile profile : {Profile::Strong, Profile::Classic}) {
        SCOPED_TRACE(profileName(profile));
        ttClear();
        Move best = kNoMove;
        int score = 0;
        const RecordingHost host = searchRecorded(profile, 9, best, score);
        ASSERT_GE(host.lines.size(), 2u);
        // The iterations' lines: all but the last, the line of the move played.
        const std::vector<RecordingHost::Line> firsts = host.firstOfEachIteration(host.lines.size() - 1);
        RecordingHost::Line ever = firsts[0];
        for (const auto& line : firsts)
            if (line.score > ever.score) ever = line;
        // The position shows the case only while the last iteration's best
        // move is another.
        ASSERT_LE(score, -10000);
        ASSERT_NE(host.lines[host.lines.size() - 2].move, ever.move) << "nothing to fall back on";
        EXPECT_EQ(best, ever.move);
        EXPECT_EQ(host.result.move, ever.move);
        EXPECT_EQ(host.lines.back().move, ever.move);
        EXPECT_EQ(host.lines.back().score, ever.score);
    }
}

// The helpers spread over the depths: in each group (helpers 1-2, 3-6,
// 7-12, ...) half the members search any iteration, the first pair between
// them searches every iteration, and no helper leaves out more than its
// group's block of iterations in a row.
TEST(HelperIterations, EachGroupSearchesEveryIterationWithHalfItsMembers) {
    const struct {
        int first, last, block;
    } groups[] = {{1, 2, 1}, {3, 6, 2}, {7, 12, 3}, {13, 20, 4}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.first);
        for (int iteration = 1; iteration <= 40; ++iteration) {
            int searching = 0;
            for (int h = g.first; h <= g.last; ++h) searching += helperSkipsIteration(h, iteration) ? 0 : 1;
            EXPECT_EQ(searching, (g.last - g.first + 1) / 2) << "iteration " << iteration;
        }
        for (int h = g.first; h <= g.last; ++h) {
            int run = 0, longest = 0;
            for (int iteration = 1; iteration <= 40; ++iteration) {
                run = helperSkipsIteration(h, iteration) ? run + 1 : 0;
                if (run > longest) longest = run;
            }
            EXPECT_EQ(longest, g.block) << "helper " << h;
        }
    }
    for (int iteration = 1; iteration <= 40; ++iteration)
        EXPECT_NE(helperSkipsIteration(1, iteration), helperSkipsIteration(2, iteration)) << iteration;
}

}  // namespace
}  // namespace searchtest
