// "quillmoor test FILE [N COLOUR]": replay, suggestions, statistics.
#include <sstream>

#include "testing/testmodes_fixture.h"

namespace modetest {
namespace {

const char* kFourMoves =
    "[Event \"sample\"]\n[WhiteA \"a\"]\n"
    "1A. e4 1B. d4 {book 1.} 1a. e5 1b. d5\n"
    "2A. Nf3 2B. c4 2a. Nc6 2b. e6 1-0\n";

const char* kSevenMoves =
    "1A. e4 1a. e5 2A. Nf3 2a. Nc6 3A. Bc4 3a. Bc5 4A. d3 1-0\n";

// The moves of the game as coordinate texts, for replaying positions here.
const char* kSevenMovesCoordinates[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "d2d3"};

// The text each search printed its suggestion for, and what it suggested.
struct Suggestion {
    std::string before;  // the output between the previous search and this one
    std::string move;
};

std::vector<Suggestion> suggestions(const std::string& text) {
    std::vector<Suggestion> result;
    std::size_t from = 0;
    const std::string tag = "Quillmoor suggests:";
    for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        auto end = text.find("\n\n", at);
        Suggestion s;
        s.move = text.substr(at + tag.size(), end - at - tag.size());
        s.before = text.substr(from, at - from);
        result.push_back(s);
        from = end + 2;
    }
    return result;
}

struct Statistics {
    long long searches = -1, quiesces = -1, ticks = -1, nps = -1;
};

bool parseStatistics(const std::string& text, Statistics& s) {
    auto at = text.find("\n\n Searches overall: ");
    if (at == std::string::npos) return false;
    return std::sscanf(text.c_str() + at,
                       "\n\n Searches overall: %lld\nQSearches overall: %lld\nClockTicks       : %lld\n"
                       "mNPS             : %lld\n\n",
                       &s.searches, &s.quiesces, &s.ticks, &s.nps) == 4;
}

// The position after the first k moves of the seven-move game.
void replay(Board& b, int k) {
    placeInitialPosition(b);
    useCrazyhouseRules(b);
    for (int i = 0; i < k; ++i) {
        Move m = textToMove(b, kSevenMovesCoordinates[i]);
        ASSERT_TRUE(isLegalMove(b, m)) << kSevenMovesCoordinates[i];
        b.makeMove(m);
    }
}

TEST_F(TestModeTest, UsageForWrongArgumentCounts) {
    const std::string usage = "Usage:\nquillmoor test <input file> <positionNr*> <Color*>  * = optional";
    std::vector<std::vector<std::string>> cases = {
        {"quillmoor", "test"},
        {"quillmoor", "test", "a", "1", "BLACK", "extra"},
    };
    for (const auto& args : cases) {
        out.clear();
        EXPECT_EQ(run(runTestSuite, args), 1);
        EXPECT_EQ(out, usage);
    }
}

TEST_F(TestModeTest, FileThatCannotBeOpenedIsReported) {
    std::string missing = ::testing::TempDir() + "qm_no_such_game.bgpn";
    std::remove(missing.c_str());
    EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", missing}), 1);
    EXPECT_EQ(out, "Cannot open input file: " + missing + "\n");
    EXPECT_EQ(gameBoard.ply, 1);
}

TEST_F(TestModeTest, EveryPositionIsSearchedAndStatisticsFollowTheResult) {
    std::string path = writeGame("four.bgpn", kFourMoves);
    EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", path}), 0);

    auto found = suggestions(out);
    ASSERT_EQ(found.size(), 4u) << out;
    EXPECT_EQ(out.rfind("1.e4 \n\n", 0), 0u) << out;
    EXPECT_EQ(found[1].before.rfind("e5 \n\n", 0), 0u) << found[1].before;
    EXPECT_EQ(found[2].before.rfind("2.Nf3 \n\n", 0), 0u) << found[2].before;
    EXPECT_EQ(found[3].before.rfind("Nc6 \n\n", 0), 0u) << found[3].before;
    // Each search prints its summary before the suggestion.
    for (const auto& s : found) EXPECT_NE(s.before.find("Found move: "), std::string::npos);

    // The suggestions are legal moves of the positions searched.
    const char* game[] = {"e2e4", "e7e5", "g1f3", "b8c6"};
    Board b;
    placeInitialPosition(b);
    useCrazyhouseRules(b);
    for (int i = 0; i < 4; ++i) {
        b.makeMove(textToMove(b, game[i]));
        EXPECT_TRUE(isLegalMove(b, textToMove(b, found[i].move.c_str()))) << i << " " << found[i].move;
    }

    // Before the result token comes the number of White's next move.
    EXPECT_NE(out.find("3.\n\n Searches overall: "), std::string::npos) << out;
    Statistics s;
    ASSERT_TRUE(parseStatistics(out, s)) << out;
    EXPECT_EQ(s.searches, ctx().timeControl.game.totalSearches);
    EXPECT_EQ(s.quiesces, ctx().timeControl.game.totalQuiesces);
    EXPECT_EQ(s.ticks, ctx().times.total);
    EXPECT_EQ(s.nps, (s.searches + s.quiesces) / (s.ticks + 1));
    // The last search's nodes are not yet in the totals.
    EXPECT_GT(s.searches + s.quiesces, 0);
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
    EXPECT_EQ(out.find("EOF"), std::string::npos);
    EXPECT_EQ(gameBoard.ply, 5);
}

TEST_F(TestModeTest, GameWithoutResultEndsAtEndOfFile) {
    std::string path = writeGame("noresult.bgpn", "1A. e4 1B. d4 1a. e5 1b. d5\n2A. Nf3 2a. Nc6\n");
    EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", path}), 0);
    EXPECT_EQ(suggestions(out).size(), 4u);
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(out.substr(out.size() - 10), "3.  EOF \n\n") << out;
    EXPECT_EQ(out.find("Searches overall"), std::string::npos);
}

TEST_F(TestModeTest, IllegalMoveEndsTheRun) {
    struct Case {
        const char* game;
        const char* reported;
        int searches;
    } cases[] = {
        {"1A. e4 1a. e4 2A. d4 1-0\n", "e4", 1},
        {"1A. Zz9 1a. e5\n", "Zz9", 0},
        {"1A. e4 1a. e5 2A. N@f3 1-0\n", "N@f3", 2},  // nothing in hand on board A
    };
    for (const auto& c : cases) {
        SetUp();
        std::string path = writeGame("illegal.bgpn", c.game);
        EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", path}), 0);
        std::string expected = std::string("Illegal move in file: ") + c.reported + "\n";
        ASSERT_GE(out.size(), expected.size());
        EXPECT_EQ(out.substr(out.size() - expected.size()), expected) << out;
        EXPECT_EQ(int(suggestions(out).size()), c.searches);
        EXPECT_EQ(out.find("Searches overall"), std::string::npos);
    }
}

TEST_F(TestModeTest, ChosenPositionNumberAndColour) {
    struct Case {
        const char* number;
        const char* colour;
        std::vector<int> searchedAfter;  // moves played before each searched position
    } cases[] = {
        {"3", "BLACK", {5}},         // after White's third move, Black to move
        {"3", "WHITE", {4}},         // before White's third move
        {"3", "black", {4}},         // only the exact word selects Black
        {"1", "BLACK", {1}},
        {"4", "WHITE", {6}},
        {"9", "BLACK", {}},
        {"0", "BLACK", {1, 2, 3, 4, 5, 6, 7}},  // 0 means every position
    };
    for (const auto& c : cases) {
        SetUp();
        std::string path = writeGame("seven.bgpn", kSevenMoves);
        EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", path, c.number, c.colour}), 0);
        auto found = suggestions(out);
        ASSERT_EQ(found.size(), c.searchedAfter.size()) << c.number << " " << c.colour << "\n" << out;
        for (std::size_t i = 0; i < found.size(); ++i) {
            Board b;
            replay(b, c.searchedAfter[i]);
            EXPECT_TRUE(isLegalMove(b, textToMove(b, found[i].move.c_str())))
                << c.number << " " << c.colour << " " << found[i].move;
        }
        // The replay and the statistics are there whatever was searched.
        EXPECT_EQ(out.rfind("1.e4 ", 0), 0u) << out;
        Statistics s;
        EXPECT_TRUE(parseStatistics(out, s)) << out;
    }
}

TEST_F(TestModeTest, EngineSearchesForTheSideToMoveOnItsClock) {
    // With a clock the time allotted shows whose clock the search went by:
    // White 8 s gives 8000 / 50 = 160 ms, Black 4 s gives 100 ms, halved to 50
    // as White has more. The root search may double its time, never shrink it.
    // These are the classic profile's allotments.
    chooseProfile(Profile::Classic);
    editParams().sd = 0;
    ctx().timeControl.startingClock = 0;
    gameBoard.clockMs[kWhite] = 8000;
    gameBoard.clockMs[kBlack] = 4000;
    struct Case {
        const char* number;
        const char* colour;
        int allotted;
    } cases[] = {{"2", "WHITE", 160}, {"1", "BLACK", 50}};
    for (const auto& c : cases) {
        resetGameBoard();
        gameBoard.clockMs[kWhite] = 8000;
        gameBoard.clockMs[kBlack] = 4000;
        out.clear();
        std::string path = writeGame("seven.bgpn", kSevenMoves);
        EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", path, c.number, c.colour}), 0);
        auto at = out.find("Time Alloc: ");
        ASSERT_NE(at, std::string::npos) << out;
        int allotted = std::atoi(out.c_str() + at + 12);
        EXPECT_GE(allotted, c.allotted) << out;
        ASSERT_EQ(allotted % c.allotted, 0) << out;
        int factor = allotted / c.allotted;
        EXPECT_EQ(factor & (factor - 1), 0) << out;  // doubled, if at all
    }
}

TEST_F(TestModeTest, PositionNumberWithoutColourSearchesEveryPosition) {
    std::string path = writeGame("seven.bgpn", kSevenMoves);
    EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", path, "3"}), 0);
    EXPECT_EQ(suggestions(out).size(), 7u);
}

TEST_F(TestModeTest, UnsearchedReplayPrintsMovesAndZeroStatistics) {
    std::string path = writeGame("seven.bgpn", kSevenMoves);
    EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", path, "20", "WHITE"}), 0);
    EXPECT_EQ(out,
              "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.d3 \n\n"
              " Searches overall: 0\nQSearches overall: 0\nClockTicks       : 0\nmNPS             : 0\n\n");
}

TEST_F(TestModeTest, MateInTheGameEndsItLikeAResult) {
    std::string path = writeGame("mate.bgpn", "1A. f3 1a. e5 2A. g4 2a. Qh4# 2B. e4 0-1\n");
    EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", path}), 0);
    EXPECT_EQ(suggestions(out).size(), 3u) << out;
    auto mate = out.find("0-1 {Black Mates}\n");
    auto stats = out.find("\n\n Searches overall: ");
    ASSERT_NE(mate, std::string::npos) << out;
    ASSERT_NE(stats, std::string::npos) << out;
    EXPECT_LT(mate, stats);
    // The mating move is not echoed and not searched.
    EXPECT_EQ(out.find("Qh4# "), std::string::npos);
}

}  // namespace
}  // namespace modetest
