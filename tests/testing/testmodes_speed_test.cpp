// "quillmoor speedtest FILE": replay, then the three timed loops.
#include "testing/testmodes_fixture.h"

namespace modetest {
namespace {

// Knights out and back: 40 board-A moves, every one legal.
std::string knightShuffle(int rounds) {
    std::string game;
    int number = 1;
    for (int r = 0; r < rounds; ++r) {
        // One round uses two move numbers and four board-A moves and brings all knights home, so
        // ten rounds give 40 moves and end in the initial position.
        game += std::to_string(number) + "A. Nf3 " + std::to_string(number) + "a. Nf6 ";
        // A board-B move in each round: were it taken for board A, the move count and the final
        // position would both come out wrong.
        game += std::to_string(number) + "B. e4 ";
        ++number;
        game += std::to_string(number) + "A. Ng1 " + std::to_string(number) + "a. Ng8\n";
        ++number;
    }
    return game + "1/2-1/2\n";
}

// The fields start at -1 because 0 is a valid result for a game without moves.
struct Rates {
    long long pairs = -1, pairRate = -1, evals = -1, evalRate = -1, gens = -1, genRate = -1;
};

// Reads all three loops with one scan from the first heading on, so their order and wording are
// checked together. The scan counts only the numbers it converted, so the words after the sixth
// are not covered; endsAfterMoveGenLine checks those.
bool parseRates(const std::string& text, Rates& r) {
    auto at = text.find("\n\n Game stored, starting makeUnmake speed test ... \n");
    if (at == std::string::npos) return false;
    return std::sscanf(text.c_str() + at,
                       "\n\n Game stored, starting makeUnmake speed test ... \n"
                       "%lld make/unmake at %lld make/unmake per second. \n"
                       "\n\n starting eval() speed test ... \n"
                       "%lld eval() at %lld eval per second. \n"
                       "\n\n starting MoveGen speed test ... \n"
                       "%lld MoveGen at %lld MoveGen per second. \n",
                       &r.pairs, &r.pairRate, &r.evals, &r.evalRate, &r.gens, &r.genRate) == 6;
}

// Everything after the last rate: the output must end right there.
bool endsAfterMoveGenLine(const std::string& text) {
    const std::string tail = " MoveGen per second. \n";
    // The length is tested first, since the subtraction would wrap around on a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The count includes the program name and the mode word, so three arguments are right. The last
// row is a call that the "test" mode would take, with position and colour, and is refused here.
TEST_F(TestModeTest, SpeedUsageForWrongArgumentCounts) {
    const std::string usage = "Usage:\nquillmoor speedtest <input file>";
    std::vector<std::vector<std::string>> cases = {
        {"quillmoor", "speedtest"},
        {"quillmoor", "speedtest", "a", "b"},
        {"quillmoor", "speedtest", "a", "3", "BLACK"},
    };
    for (const auto& args : cases) {
        out.clear();
        EXPECT_EQ(run(runSpeedTest, args), 1);
        EXPECT_EQ(out, usage);
    }
}

TEST_F(TestModeTest, SpeedFileThatCannotBeOpenedIsReported) {
    std::string missing = ::testing::TempDir() + "qm_no_such_speed_game.bgpn";
    // Removes a file that may be left under this name, so that opening it is sure to fail.
    std::remove(missing.c_str());
    EXPECT_EQ(run(runSpeedTest, {"quillmoor", "speedtest", missing}), 1);
    EXPECT_EQ(out, "Cannot open input file: " + missing + "\n");
}

TEST_F(TestModeTest, FortyMovesAreCountedInEveryLoopAndRatesAreWholeThousands) {
    std::string path = writeGame("forty.bgpn", knightShuffle(10));
    EXPECT_EQ(run(runSpeedTest, {"quillmoor", "speedtest", path}), 0);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The board-B moves must not show up in the echo.
    EXPECT_EQ(out.rfind("1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 ", 0), 0u) << out.substr(0, 80);
    EXPECT_EQ(out.find("EOF"), std::string::npos);
    Rates r;
    ASSERT_TRUE(parseRates(out, r)) << out;
    // 40 moves times 10000 pairs; the other two loops do 20000 per move.
    EXPECT_EQ(r.pairs, 400000);
    EXPECT_EQ(r.evals, 800000);
    EXPECT_EQ(r.gens, 800000);
    for (long long rate : {r.pairRate, r.evalRate, r.genRate}) {
        EXPECT_GT(rate, 0);
        EXPECT_EQ(rate % 1000, 0) << rate;
    }
    EXPECT_TRUE(endsAfterMoveGenLine(out));
    // Every pass walks back and forth, so the board ends where the replay left it.
    EXPECT_EQ(gameBoard.ply, 41);
    // The knights are back home, so key, material and attack counts must equal those of an
    // untouched initial position, although the ply has moved on to 41.
    Board fresh;
    placeInitialPosition(fresh);
    EXPECT_EQ(gameBoard.hashKey, fresh.hashKey);
    EXPECT_EQ(gameBoard.material, fresh.material);
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(gameBoard.attackCount[kWhite][s], fresh.attackCount[kWhite][s]);
}

TEST_F(TestModeTest, FrozenClockGivesRatesWithoutDividingByZero) {
    freezeClock(5000);
    struct Case {
        const char* game;
        // Two moves give 2 * 10000 = 20000 pairs; taken as done in one millisecond, that is 20000
        // * 1000 = 20000000 per second. With no moves the count is 0, and so is the rate.
        long long pairs, pairRate, evals, evalRate;
    } cases[] = {
        // No time measured: each loop counts as one millisecond.
        {"1A. e4 1a. e5 1-0\n", 20000, 20000000, 40000, 40000000},
        // No moves at all: nothing done, nothing per second.
        {"[Event \"empty\"]\n1-0\n", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        // SetUp lets the clock run again, so it has to be frozen anew for each case.
        freezeClock(5000);
        std::string path = writeGame("frozen.bgpn", c.game);
        EXPECT_EQ(run(runSpeedTest, {"quillmoor", "speedtest", path}), 0);
        Rates r;
        ASSERT_TRUE(parseRates(out, r)) << out;
        EXPECT_EQ(r.pairs, c.pairs);
        EXPECT_EQ(r.pairRate, c.pairRate);
        EXPECT_EQ(r.evals, c.evals);
        EXPECT_EQ(r.evalRate, c.evalRate);
        EXPECT_EQ(r.gens, c.evals);
        EXPECT_EQ(r.genRate, c.evalRate);
    }
}

// However the replay ends, the runner still times the moves stored up to then and returns 0. In
// the second case Ke3 is refused after two good moves, so 2 * 10000 = 20000 pairs are expected and
// the moves behind it are not read.
TEST_F(TestModeTest, SpeedReplayStopsAtEndOfFileOrAtAnIllegalMove) {
    struct Case {
        const char* game;
        const char* replayed;  // the output before the timed loops
        long long pairs;
    } cases[] = {
        {"1A. e4 1B. d4 1a. e5\n2A. Nf3\n", "1.e4 e5 2.Nf3   EOF \n\n", 30000},
        {"1A. e4 1a. e5 2A. Ke3 2a. Nc6 1-0\n", "1.e4 e5 2.Illegal move in file: Ke3\n", 20000},
        {"1A. e4 1a. e5 2A. d4 0-1\n2A. d5\n", "1.e4 e5 2.d4 ", 30000},  // nothing after the result
        {"1A. e4 1a. e5 1-0\n", "1.e4 e5 ", 20000},                      // no number before it
    };
    for (const auto& c : cases) {
        SetUp();
        std::string path = writeGame("partial.bgpn", c.game);
        EXPECT_EQ(run(runSpeedTest, {"quillmoor", "speedtest", path}), 0);
        // The cut falls on the two newlines directly before " Game stored", so newlines that
        // belong to the replay itself, as after EOF, stay in the compared text.
        EXPECT_EQ(out.substr(0, out.find("\n\n Game stored")), c.replayed) << out;
        Rates r;
        ASSERT_TRUE(parseRates(out, r)) << out;
        EXPECT_EQ(r.pairs, c.pairs);
        EXPECT_EQ(r.evals, 2 * c.pairs);
    }
}

}  // namespace
}  // namespace modetest
