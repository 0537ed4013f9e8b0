// The strong search on several threads: one thread searches as it always
// has, four threads answer legal moves from many positions, a stop ends every
// thread at once, the helpers follow the count only between searches, and
// what the pool relies on (the table changed wholesale only while no helper
// searches, a root handed over only to idle helpers) ends the process when
// it is broken.
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search/strong/order.h"
#include "search/threads.h"
#include "search_fixture.h"

namespace searchtest {
namespace {

using Clock = std::chrono::steady_clock;

class SearchThreads : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        chooseProfile(Profile::Strong);
    }
    void TearDown() override {
        useThreads(1);
        SearchTest::TearDown();
    }
    static void useThreads(int n) {
        editMode().threads = n;
        followThreadCount(ctx());
        ASSERT_EQ(searchThreads(ctx()), n);
    }
    // A search of gameBoard without a depth limit, which the line handler
    // ends when the main search's first poll hands it `line`.
    static Move searchUntilALine(const char* line) {
        ctx().signals.stopSearch = false;
        feedInput(line);
        resetThrottle();
        editParams().sd = 0;
        gameBoard.copyBoard(ctx().board);
        Move best = kNoMove;
        int score = 0;
        rootSearch(ctx(), 32, best, score);
        return best;
    }
    // A fixed-depth search from the state a game's first search has: empty
    // table, fresh histories. What it wrote, its move and its node counts.
    std::string searchFromScratch(int depth) {
        ttClear();
        historyReset(ctx().history);
        resetStrongState(ctx().strong);
        captured.clear();
        int score = 0;
        const Move best = searchToDepth(depth, score);
        std::ostringstream out;
        out << captured << "|" << best << " " << score << " " << ctx().counters.searches << " "
            << ctx().counters.quiesces << " " << ctx().counters.ttHits;
        return out.str();
    }
};

// One thread has no helper, and searching with four threads in between
// leaves nothing behind that would change a one-thread search.
TEST_F(SearchThreads, OneThreadSearchesAloneAndAlike) {
    const struct {
        const char* fen;
        bool crazy;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1", true},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] w KQkq - 0 1", true},
        {"r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1[QRNPbpp] w - - 0 8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        useThreads(1);
        setPosition(c.fen, "", c.crazy);
        const std::string alone = searchFromScratch(7);
        EXPECT_EQ(helperNodes(ctx()), 0);
        useThreads(4);
        searchFromScratch(7);
        EXPECT_GT(helperNodes(ctx()), 0);
        useThreads(1);
        EXPECT_EQ(searchFromScratch(7), alone);
    }
}

// The openings of the match book, each searched after every second ply in
// both rule sets, and positions along random games: every answer of four
// threads is a legal move with a line that plays out legally.
TEST_F(SearchThreads, FourThreadsAnswerLegalMovesEverywhere) {
    useThreads(4);
    std::vector<std::string> openings;
    std::ifstream book(QM_TEST_DATA "/openings-crazyhouse.txt");
    for (std::string line; std::getline(book, line);)
        if (!line.empty() && line[0] != '#') openings.push_back(line);
    ASSERT_GE(openings.size(), 20u);
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1";

    int searched = 0;
    long long helped = 0;
    auto searchHere = [&](const char* where) {
        int score = 0;
        const Move best = searchToDepth(6, score);
        EXPECT_TRUE(isLegalMove(gameBoard, best)) << where;
        EXPECT_GT(score, kNoScore) << where;
        EXPECT_LT(score, kIllegalScore) << where;
        Board line;
        gameBoard.copyBoard(line);
        for (int i = 0; i < ctx().stack.pvLength[0]; ++i) {
            ASSERT_TRUE(isLegalMove(line, ctx().stack.pv[0][i])) << where << " move " << i;
            line.makeMove(ctx().stack.pv[0][i]);
        }
        helped += helperNodes(ctx());
        ++searched;
    };
    for (const bool crazy : {true, false}) {
        for (std::size_t o = 0; o < 20; ++o) {
            std::istringstream words(openings[o]);
            std::string moves;
            int plies = 0;
            for (std::string w; words >> w && plies < 6;) {
                moves += (moves.empty() ? "" : " ") + w;
                if (++plies % 2 != 0) continue;
                setPosition(start, moves.c_str(), crazy);
                searchHere(moves.c_str());
            }
        }
    }
    std::mt19937 random(4242);
    for (int game = 0; game < 8 && searched < 200; ++game) {
        setPosition(start, "", game % 2 == 0);
        for (int ply = 0; ply < 80 && searched < 200; ++ply) {
            Move list[kMaxMoves];
            const int n = generateLegalMoves(gameBoard, list);
            if (n == 0) break;
            if (ply % 4 == 3) searchHere("random game");
            gameBoard.makeMove(list[random() % n]);
        }
    }
    EXPECT_EQ(searched, 200);
    EXPECT_GT(helped, 0);
}

// The helpers take up every search, not only the first: in each of three
// searches in a row their nodes are a real share of the main thread's (a
// pool that left a helper's stop raised after the first search would leave
// them idle from the second on, and four threads would search like one).
TEST_F(SearchThreads, HelpersSearchInEverySearchNotOnlyTheFirst) {
    useThreads(4);
    const char* positions[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 4 4",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1",
        "r1b1k2r/ppp2ppp/2n5/3qp3/1b6/2N5/PPPP1PPP/R1BQKB1R[NPpn] b KQkq - 0 7",
    };
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        setPosition(fen);
        // A standalone search to a fixed depth (no clock to end it early),
        // from an empty table (nothing for the root to adopt).
        ttClear();
        resetCounters();
        gameBoard.copyBoard(ctx().board);
        RootOptions options;
        options.standalone = true;
        Move best = kNoMove;
        int score = 0;
        rootSearch(ctx(), 13, best, score, options);
        ctx().signals.stopSearch = false;
        ASSERT_TRUE(isLegalMove(gameBoard, best));
        const long long mainNodes = ctx().counters.searches + ctx().counters.quiesces;
        EXPECT_GT(helperNodes(ctx()), mainNodes / 10) << "main " << mainNodes;
    }
}

// What a command inside a search may do to the table, and the message that
// ends the process when it does it while the helpers search.
struct TableChange {
    const char* message;
    void (*change)();
};
const TableChange kTableChanges[] = {
    {"ttClear while helper threads search the table", [] { ttClear(); }},
    {"ttAgeBy while helper threads search the table", [] { ttAgeBy(1); }},
    {"ttAllocate while helper threads search the table", [] { ttAllocate(kDefaultTableBytes); }},
    {"ttRelease while helper threads search the table", [] { ttRelease(); }},
};
const TableChange* tableChange = nullptr;

// A poll before the root search has started its helpers (its root moves'
// ordering polls too) hands the line on to the next poll.
bool beforeTheHelpersStart() {
    if (!helpersIdle(ctx())) return false;
    feedInput("a command\n");
    return true;
}

// A line handler that makes the change with the helpers still searching.
void changeUnderSearchingHelpers(char*) {
    if (beforeTheHelpersStart()) return;
    tableChange->change();
    ctx().signals.stopSearch = true;
}

// The same under the front end's pause: the helpers stand still, then take
// the search up again. Whether they searched again, and the pauses then.
bool searchingAgain = false;
int pausesThen = 0;
void changeUnderThePause(char*) {
    if (beforeTheHelpersStart()) return;
    {
        const HelpersPaused paused(ctx());
        tableChange->change();
        if (ttTables[0] == nullptr) ttAllocate(kDefaultTableBytes);  // the search goes on with a table
    }
    searchingAgain = !helpersIdle(ctx());
    pausesThen = helperPauses(ctx());
    ctx().signals.stopSearch = true;
}

TEST_F(SearchThreads, TheTableChangesOnlyWhileTheHelpersStandStill) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 0 1");
    for (const TableChange& c : kTableChanges) {
        SCOPED_TRACE(c.message);
        tableChange = &c;
        EXPECT_DEATH(
            {
                useThreads(4);
                setLineHandler(changeUnderSearchingHelpers);
                searchUntilALine("a command\n");
            },
            c.message);

        useThreads(4);
        searchingAgain = false;
        pausesThen = 0;
        setLineHandler(changeUnderThePause);
        const Move best = searchUntilALine("a command\n");
        EXPECT_TRUE(searchingAgain);
        EXPECT_EQ(pausesThen, 1);
        EXPECT_TRUE(helpersIdle(ctx()));
        EXPECT_FALSE(ttShared());
        EXPECT_TRUE(isLegalMove(gameBoard, best));
        useThreads(1);
    }
}

// A root handed to the helpers while they search: they would copy a board
// being rewritten.
void startAgainInsideTheSearch(char*) {
    if (beforeTheHelpersStart()) return;
    Move list[kMaxMoves];
    const int n = generateLegalMoves(gameBoard, list);
    startHelpers(ctx(), list, n);
    ctx().signals.stopSearch = true;
}

TEST_F(SearchThreads, ARootGoesOnlyToIdleHelpers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 0 1");
    EXPECT_DEATH(
        {
            useThreads(4);
            setLineHandler(startAgainInsideTheSearch);
            searchUntilALine("a command\n");
        },
        "helpers given a new root while they search");
}

Clock::time_point stopRaised;

// The stop raised in the main search's first poll ends all four threads:
// the root search returns, every helper idle, within 100 ms (generous, for
// a loaded two-core machine; it takes well under one).
TEST_F(SearchThreads, AStopEndsEveryThreadAtOnce) {
    useThreads(4);
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 0 1");
    setLineHandler([](char*) {
        stopRaised = Clock::now();
        ctx().signals.stopSearch = true;
    });
    const Move best = searchUntilALine("?\n");
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopRaised);
    EXPECT_LT(took.count(), 100);
    EXPECT_TRUE(helpersIdle(ctx()));
    EXPECT_GT(helperNodes(ctx()), 0);
    EXPECT_TRUE(isLegalMove(gameBoard, best));
}

// A count set while a search runs waits for the next search; the one
// running keeps its helpers.
TEST_F(SearchThreads, TheCountChangesBetweenSearchesOnly) {
    useThreads(3);
    setPosition("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 0 1");
    setLineHandler([](char*) {
        editMode().threads = 2;
        followThreadCount(ctx());
        linesSeen = searchThreads(ctx());
        ctx().signals.stopSearch = true;
    });
    searchUntilALine("threads 2\n");
    EXPECT_EQ(linesSeen, 3);
    EXPECT_EQ(searchThreads(ctx()), 3);
    int score = 0;
    searchToDepth(3, score);
    EXPECT_EQ(searchThreads(ctx()), 2);
}

}  // namespace
}  // namespace searchtest
