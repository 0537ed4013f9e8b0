// Start-up, command files and the main loop, in-process with the real units
// below: output captured through the sink, the process exit observed through
// its hook, the clock frozen where time matters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/board.h"
#include "notation/game.h"
#include "protocol/frontend.h"
#include "protocol/interpreter.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "shell/startup.h"
#include "support/coords.h"
#include "support/engine.h"
#include "support/watchdog.h"
#include "tables/tt.h"

namespace fs = std::filesystem;
using qmtest::ctx;

namespace {

std::string captured;
void captureSink(const char* text, std::size_t length) { captured.append(text, length); }
std::vector<int> exits;
void recordExit(int status) { exits.push_back(status); }

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Every test runs in its own scratch directory (start-up writes its log into
// the current directory) with no search-path variables pointing elsewhere.
class Shell : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setOutputSink(captureSink);
        setExitHook(recordExit);
        oldCwd = fs::current_path();
        root = fs::temp_directory_path() / ("qm-shell-" + std::to_string(getpid()));
        fs::create_directories(root);
        fs::current_path(root);
        unsetenv("DB_DIRECTORY");
        setenv("HOME", root.c_str(), 1);
        resetQueueForTests();
        initialiseEngine(ctx());
    }
    static void TearDownTestSuite() {
        closeLog();
        fs::current_path(oldCwd);
        fs::remove_all(root);
        setOutputSink(nullptr);
        setExitHook(nullptr);
        unfreezeClock();
    }
    void SetUp() override {
        captured.clear();
        exits.clear();
        resetQueueForTests();
        unfreezeClock();
    }
    static fs::path root, oldCwd;
};
fs::path Shell::root, Shell::oldCwd;

TEST_F(Shell, StartUpLeavesTheDocumentedState) {
    EXPECT_EQ(mode().gameInProgress, 0);
    EXPECT_EQ(mode().forceMode, 0);  // set before the board reset, which clears it
    EXPECT_EQ(mode().hasPartner, 0);
    EXPECT_EQ(mode().ponderAllowed, 1);
    EXPECT_EQ(gameBoard.rules, Rules::Crazyhouse);
    EXPECT_EQ(gameBoard.ply, 1);
    EXPECT_EQ(gameBoard.makeHook, &makeCrazyhouse);
    EXPECT_NE(ttTables[0], nullptr);
    EXPECT_NE(ttTables[1], nullptr);
    EXPECT_EQ(pollPassHook, &frontendPollPass);
    EXPECT_EQ(ctx().host, &frontendHost());
    EXPECT_EQ(commandFileRunner, &runCommandFile);
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    EXPECT_TRUE(fs::exists(root / "qm-6c.Turbo2xaR3.txt"));
    EXPECT_TRUE(exits.empty());
}

TEST_F(Shell, RunCommandFileInterpretsEveryLineAndSkipsMissingFiles) {
    {
        std::ofstream f(root / "settings.cmd", std::ios::binary);
        f << "sd 4\r\ncapext 1\nnkfactor 7";  // last line without newline
    }
    editParams().sd = 0;
    runCommandFile("settings.cmd");
    EXPECT_EQ(params().sd, 4);
    EXPECT_EQ(params().capext, 1);
    EXPECT_EQ(params().nkfactor, 7);
    resetParameters();
    runCommandFile("no-such-file.cmd");
    EXPECT_EQ(captured, "");
    EXPECT_EQ(params().sd, 0);
}

TEST_F(Shell, GameEndLinesOncePerGameWithoutPartnerOrAnalysis) {
    const std::string lines = "tellics gameend1\ntellics gameend2\ntellics gameend3\ntellics gameend4\n";
    const struct {
        int partner, analyze, sent;
        bool written;
    } cases[] = {{0, 0, 0, true}, {1, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, false}};
    for (const auto& c : cases) {
        captured.clear();
        editMode().hasPartner = c.partner;
        editMode().analyzeMode = c.analyze;
        editMode().gameEndSent = c.sent;
        sendGameEnd();
        EXPECT_EQ(captured, c.written ? lines : "") << c.partner << c.analyze << c.sent;
        EXPECT_EQ(mode().gameEndSent, c.written ? 1 : c.sent);
    }
    editMode().hasPartner = editMode().analyzeMode = false;
}

TEST_F(Shell, MainLoopSendsGameEndOnceInXboardModeWhileNoGameRuns) {
    editMode().xboardMode = true;
    editMode().gameInProgress = false;
    editMode().hasPartner = editMode().analyzeMode = false;
    editMode().gameEndSent = false;
    for (int i = 0; i < 3; ++i) mainLoopIteration(ctx());
    EXPECT_EQ(countOf(captured, "tellics gameend1\n"), 1u);
    EXPECT_EQ(countOf(captured, "tellics gameend4\n"), 1u);
    editMode().gameEndSent = false;  // a new game started and ended
    mainLoopIteration(ctx());
    EXPECT_EQ(countOf(captured, "tellics gameend1\n"), 2u);
    editMode().xboardMode = false;
}

TEST_F(Shell, BughouseAsksPartnerToSitAfterTenSecondsOnce) {
    resetGameBoard();
    editMode().gameInProgress = true;
    editMode().forceMode = false;
    useBughouseRules(gameBoard);
    gameBoard.engineColour = 1 - gameBoard.sideToMove;
    freezeClock(50000);
    gameBoard.stampClock();
    advanceClock(9000);
    mainLoopIteration(ctx());
    EXPECT_EQ(countOf(captured, "tellics ptell sit (my opponent is waiting for something)\n"), 0u);
    EXPECT_EQ(ctx().times.allotted, kNoTimeLimit);
    advanceClock(1000);
    mainLoopIteration(ctx());
    mainLoopIteration(ctx());
    EXPECT_EQ(countOf(captured, "tellics ptell sit (my opponent is waiting for something)\n"), 1u);
    EXPECT_EQ(partner().sitRequested, 1);
    EXPECT_EQ(ctx().times.allotted, kNoTimeLimit);
    // A sitting partner is not asked again.
    editPartner().sitRequested = false;
    editPartner().sitting = true;
    captured.clear();
    mainLoopIteration(ctx());
    EXPECT_EQ(captured, "");
    resetGameBoard();
    editMode().gameInProgress = false;
    useCrazyhouseRules(gameBoard);
}

TEST_F(Shell, MainLoopIdlesInForceModeAndInterpretsInput) {
    editMode().gameInProgress = true;
    editMode().forceMode = true;
    feedInput("sd 6\n");
    mainLoopIteration(ctx());
    EXPECT_EQ(params().sd, 6);
    EXPECT_EQ(captured, "");
    resetParameters();
    editMode().gameInProgress = false;
    editMode().forceMode = false;
}

void command(const std::string& line) {
    char buffer[kLineSize];
    std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
    frontendCommand(buffer);
}

// Main loop passes over simulated time: 250 ms a pass.
void runMainLoop(int passes) {
    for (int i = 0; i < passes; ++i) {
        mainLoopIteration(ctx());
        advanceClock(250);
    }
}

// A protocol-2 game filled in force mode to `room` plies below its capacity
// (search depth 2, so that a search the engine should not start still ends).
void fillGameInForceMode(int room, const char* ponder) {
    for (const char* line : {"protocol 2", "new", "variant crazyhouse", "force", ponder, "sd 2"}) command(line);
    for (int i = 0; i < kLastGamePly - room; ++i) command(qmtest::knightShuffle(i));
}

void restoreIdleEngine() {
    resetQueueForTests();
    resetFrontend();
    resetParameters();
    resetGameBoard();
    editMode().gameInProgress = false;
    editMode().forceMode = false;
    editMode().ponderAllowed = true;
}

// A game filled in force mode, then "go": the engine is to move at capacity,
// or its own move fills the record (with and without pondering, which would follow that move). Either
// way one draw claim ends the game, no search is started for a move that
// cannot be played, and the engine goes on answering commands.
TEST_F(Shell, AGameThatReachesItsCapacityEndsWithOneDrawClaim) {
    const struct {
        const char* name;
        int room;
        const char* ponder;
        int foundMoves;
    } cases[] = {{"engine to move at capacity", 0, "hard", 0},
                 {"engine's move fills the record", 1, "hard", 1},
                 {"engine's move fills the record, no pondering", 1, "easy", 1}};
    for (const auto& c : cases) {
        fillGameInForceMode(c.room, c.ponder);
        ASSERT_EQ(gameBoard.ply, kLastGamePly + 1 - c.room) << c.name;
        captured.clear();
        freezeClock(100000);
        {
            const qmtest::Watchdog stopPondering("force\n", 3000);
            command("go");
            runMainLoop(40);
        }
        EXPECT_EQ(countOf(captured, "1/2-1/2 {game too long}\n"), 1u) << c.name << captured;
        EXPECT_EQ(countOf(captured, "Found move"), std::size_t(c.foundMoves)) << c.name;
        EXPECT_EQ(countOf(captured, "\nmove "), std::size_t(c.foundMoves)) << c.name;
        EXPECT_EQ(gameBoard.ply, kLastGamePly + 1) << c.name;
        EXPECT_EQ(mode().gameInProgress, 0) << c.name;

        captured.clear();
        feedInput("ping 7\ngo\nf3g1\nping 8\n");
        runMainLoop(20);
        EXPECT_EQ(captured, "pong 7\nIllegal move: f3g1\npong 8\n") << c.name;
        restoreIdleEngine();
    }
}

// Analysis is no game: at capacity it analyses the position as anywhere (the
// side to move, which protocol-1 analysis follows) and claims nothing, and a
// move is refused for the game's length; a "go" after it claims the draw.
TEST_F(Shell, AnalysisAtCapacityAnalysesWithoutAClaim) {
    command("analyze");
    command("variant crazyhouse");
    for (int i = 0; i < kLastGamePly; ++i) command(qmtest::knightShuffle(i));
    ASSERT_EQ(gameBoard.engineColour, gameBoard.sideToMove);
    captured.clear();
    freezeClock(100000);
    const std::string next = qmtest::knightShuffle(kLastGamePly);
    feedInput((next + "\nforce\n").c_str());  // taken by the analysis search's first poll
    runMainLoop(10);
    EXPECT_EQ(captured.rfind("  1  ", 0), 0u) << captured;  // a thinking line first
    EXPECT_NE(captured.find("Illegal move (game too long): " + next + "\n"), std::string::npos) << captured;
    EXPECT_EQ(countOf(captured, "1/2-1/2"), 0u);
    EXPECT_EQ(mode().analyzeMode, 0);
    command("go");
    runMainLoop(10);
    EXPECT_EQ(countOf(captured, "1/2-1/2 {game too long}\n"), 1u);
    restoreIdleEngine();
}

// Analysis through the whole engine: command lines as the dispatcher gets
// them, the search run by the main loop.
class ShellAnalysis : public Shell {
protected:
    void TearDown() override {
        command("force");
        resetFrontend();
        resetParameters();
        editMode().analyzeMode = false;
        editMode().forceMode = false;
        editMode().gameInProgress = false;
        Shell::TearDown();
    }
    static void command(const std::string& line) {
        char buffer[kLineSize];
        std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
        frontendCommand(buffer);
    }
    static void commands(const std::vector<std::string>& lines) {
        for (const auto& l : lines) command(l);
    }
    // Thinking lines ("depth score time nodes ..."), however they end.
    static int thinkingLines(const std::string& text) {
        int n = 0;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find_first_of("\r\n", at);
            if (end == std::string::npos) end = text.size();
            int depth = 0, score = 0, cs = 0;
            long long nodes = 0;
            if (std::sscanf(text.c_str() + at, "%d %d %d %lld", &depth, &score, &cs, &nodes) == 4 && depth > 0) ++n;
            at = end + 1;
        }
        return n;
    }
};

TEST_F(ShellAnalysis, ProtocolTwoAnalysisSearchesTheStartPosition) {
    commands({"protocol 2", "new", "variant crazyhouse", "sd 3", "analyze"});
    captured.clear();
    mainLoopIteration(ctx());
    EXPECT_GT(thinkingLines(captured), 0) << captured;
    captured.clear();
    command(".");
    int elapsed = -1, depth = -1, left = -1, total = -1;
    long long nodes = -1;
    ASSERT_EQ(std::sscanf(captured.c_str(), "stat01: %d %lld %d %d %d", &elapsed, &nodes, &depth, &left, &total), 5)
        << captured;
    EXPECT_GT(nodes, 0);
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(total, 20);
}

// With a depth limit the analysis searches once per position, then waits: a
// second of main-loop passes writes nothing more (a "." included), and a move
// starts one new search. Both protocol levels (level 1 analyses the engine's
// colour, hence the move that puts Black on move first).
TEST_F(ShellAnalysis, ADepthLimitedAnalysisSearchesOncePerPosition) {
    const std::vector<std::string> starts[] = {
        {"variant crazyhouse", "sd 3", "analyze", "e2e4"},
        {"protocol 2", "new", "variant crazyhouse", "sd 3", "analyze", "e2e4"},
    };
    for (const auto& start : starts) {
        const bool two = start[0] == "protocol 2";
        freezeClock(100000);
        commands(start);
        captured.clear();
        mainLoopIteration(ctx());
        EXPECT_GT(thinkingLines(captured), 0) << two;
        captured.clear();
        for (int i = 0; i < 100; ++i) {
            advanceClock(10);  // as the 10 ms pause of each pass
            if (two && i == 50) command(".");
            mainLoopIteration(ctx());
        }
        EXPECT_EQ(thinkingLines(captured), 0) << two << ": " << captured.substr(0, 300);
        captured.clear();
        command("e7e5");
        mainLoopIteration(ctx());
        EXPECT_GT(thinkingLines(captured), 0) << two;
        captured.clear();
        for (int i = 0; i < 20; ++i) mainLoopIteration(ctx());
        EXPECT_EQ(captured, "") << two;
        command("force");
        resetFrontend();
        editMode().analyzeMode = false;
        unfreezeClock();
    }
}

}  // namespace
