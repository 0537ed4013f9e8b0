// The bench in-process: the same counts whatever ran before it (and whatever
// the clock and the input say), the settings it searched with put back, and
// the command's depth word checked before anything is searched. The
// signature itself is checked end to end (tests/e2e/bench_signature_test.cpp).
#include "search/bench.h"

#include "search_fixture.h"

namespace searchtest {
namespace {

// Shallower than the signature's depth, so the tests stay quick; the search
// still goes through the table and the history at every position.
constexpr int kDepth = kBenchDepth - 2;

class BenchTest : public SearchTest {};

TEST_F(BenchTest, RepeatedBenchesCountTheSameWhateverRanBetween) {
    const BenchTotals first = runBench(ctx(), kDepth);
    const std::string firstOutput = captured;
    ASSERT_GT(first.nodes, 0);

    // A bughouse game with its own parameters and partner requests searches
    // in between: the table, the history and the counters are its own now.
    setPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[Nb] w KQkq -", "", false);
    editParams().capext = 3;
    editParams().nullreduct = 1;
    editParams().pieceValue[kQueen] = 500;
    editMode().ratingDiff = 300;
    editPartner().told.dead = 1;
    editPartner().told.forbids[kKnight] = 3;
    int score = 0;
    ASSERT_TRUE(isRealMove(searchToDepth(7, score)));
    const long long gameNodes = ctx().counters.searches + ctx().counters.quiesces;
    ASSERT_GT(gameNodes, 0);

    // Neither a game clock that has run out nor a line that waits reaches
    // the bench's searches.
    advanceClock(2 * int(kNoTimeLimit));
    ASSERT_TRUE(timeIsUp(ctx(), gameBoard));
    feedInput("sd 3\n");

    captured.clear();
    const BenchTotals second = runBench(ctx(), kDepth);
    EXPECT_EQ(second.nodes, first.nodes);
    EXPECT_EQ(captured, firstOutput);  // every position's move and count (the clock is frozen)
    EXPECT_EQ(linesSeen, 0);
    EXPECT_EQ(queuedLineCount(), 1);

    // What the game had set is in force again.
    EXPECT_EQ(gameBoard.rules, Rules::Bughouse);
    EXPECT_EQ(params().capext, 3);
    EXPECT_EQ(params().nullreduct, 1);
    EXPECT_EQ(params().pieceValue[kQueen], 500);
    EXPECT_EQ(mode().ratingDiff, 300);
    EXPECT_EQ(partner().told.dead, 1);
    EXPECT_EQ(partner().told.forbids[kKnight], 3);
    EXPECT_EQ(params().sd, 7);
    EXPECT_EQ(ctx().counters.searches + ctx().counters.quiesces, gameNodes);
}

TEST_F(BenchTest, TheCommandSearchesOnlyAtADepthItAcceptsAndOnlyWhenNothingElseSearches) {
    const struct {
        const char* name;
        const char* word;
        const char* second;
        std::string firstLine;  // of the output
        bool* flag;             // set before the command, when given
    } cases[] = {
        {"the shallowest depth", "2", "", "bench: 8 positions, depth 2, 16 MiB table, strong profile\n", nullptr},
        {"the classic profile named", "2", "classic", "bench: 8 positions, depth 2, 16 MiB table\n", nullptr},
        {"the strong profile", "2", "strong", "bench: 8 positions, depth 2, 16 MiB table, strong profile\n", nullptr},
        {"the profile first", "Strong", "2", "bench: 8 positions, depth 2, 16 MiB table, strong profile\n", nullptr},
        {"too shallow", "1", "", "Error (bench depth must be 2 to 32): 1\n", nullptr},
        {"too deep", "33", "", "Error (bench depth must be 2 to 32): 33\n", nullptr},
        {"not a number", "9x", "", "Error (bench depth must be 2 to 32): 9x\n", nullptr},
        {"negative", "-4", "", "Error (bench depth must be 2 to 32): -4\n", nullptr},
        {"no such profile", "2", "fast", "Error (bench depth must be 2 to 32): fast\n", nullptr},
        {"while pondering", "2", "", "Error (not while searching or analysing): bench\n", &ctx().signals.pondering},
        {"in analysis", "2", "", "Error (not while searching or analysing): bench\n", &editMode().analyzeMode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        captured.clear();
        if (c.flag) *c.flag = true;
        benchCommand(ctx(), c.word, c.second);
        if (c.flag) *c.flag = false;
        EXPECT_EQ(captured.substr(0, captured.find('\n') + 1), c.firstLine);
        const bool searched = captured.find(" nodes in ") != std::string::npos;
        EXPECT_EQ(searched, c.firstLine.rfind("bench:", 0) == 0);
        EXPECT_EQ(mode().profile, kDefaultProfile);  // the bench's profile is its own
    }
}

// Each profile searches on its own: the strong bench counts other nodes than
// the classic one, the same count every time, and leaves the game's profile
// as it was.
TEST_F(BenchTest, EachProfileHasItsOwnRepeatableCount) {
    chooseProfile(Profile::Strong);
    const BenchTotals classic = runBench(ctx(), kDepth, Profile::Classic);
    EXPECT_EQ(mode().profile, Profile::Strong);
    chooseProfile(Profile::Classic);
    const BenchTotals strong = runBench(ctx(), kDepth, Profile::Strong);
    const BenchTotals again = runBench(ctx(), kDepth, Profile::Strong);
    EXPECT_EQ(mode().profile, Profile::Classic);
    EXPECT_NE(strong.nodes, classic.nodes);
    EXPECT_EQ(again.nodes, strong.nodes);
    EXPECT_EQ(runBench(ctx(), kDepth).nodes, strong.nodes);  // the default profile's
}

}  // namespace
}  // namespace searchtest
