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
#include "board/setup.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "notation/game.h"
#include "protocol/frontend.h"
#include "protocol/interpreter.h"
#include "search/teamplay.h"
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

// Black to move, White the engine: a knight Black does not hold would mate
// at once (N@f2), so Black sits for it; from the start position it waits for
// nothing a sit of the partner could keep from it.
const char* const kWaitsForAKnight = "6k1/8/8/8/8/8/6PP/6RK b - -";
const char* const kWaitsForNothing = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -";

// The opponent's turn in bughouse: after ten seconds of it the engine asks
// its partner to sit, once, only when its board shows that the opponent
// waits for a piece; the request ends when the opponent no longer waits
// (the piece came, or it moved) or when the clocks say the partner has sat
// long enough, each end with a "go", and its tell goes out again every
// kRequestRepeatMs while it holds.
TEST_F(Shell, BughouseSitRequestWhileTheOpponentWaits) {
    const std::string waits = "tellics ptell sit (my opponent is waiting for something)\n";
    const std::string trouble = "tellics ptell sit (I am in trouble)\n";
    const struct {
        const char* name;
        bool inTrouble;  // the engine's last decision asked for the sit
        const char* fen;
        int clockMs;                      // all four clocks
        std::vector<std::pair<int, std::string>> lines;  // at ms after the turn began
        int untilMs;
        int asks;
        std::string release;  // the "go" that ends it, "" for none
        int releasedAtMs;
    } cases[] = {
        {"no piece to wait for", false, kWaitsForNothing, 60000, {}, 30000, 0, "", -1},
        // 60 s each: the partner may sit 12 s of its 15 s spare; asked at 10 s,
        // told again at 16 s, released at 22 s.
        {"the clocks end it", false, kWaitsForAKnight, 60000, {}, 30000, 2, "tellics ptell go (watch your time)\n", 22000},
        // 20 s each: 5 s to spare, so the partner sits 5 s and is told once.
        {"a short clock ends it sooner", false, kWaitsForAKnight, 20000, {}, 30000, 1,
         "tellics ptell go (watch your time)\n", 15000},
        {"the piece comes", false, kWaitsForAKnight, 60000, {{13000, "holding [] [N] bN"}}, 30000, 1,
         "tellics ptell go (I am ok)\n", 13000},
        // The partner moves on by itself: no "go" is owed.
        {"the partner moves on", false, kWaitsForAKnight, 60000, {{11000, "ptell Ok, I'm moving."}}, 30000, 1, "", -1},
        // A sit the engine asked for in trouble on its own move lasts into
        // the opponent's turn: the clocks end it there (told again at 6 s).
        {"in trouble: the clocks end it", true, kWaitsForNothing, 60000, {}, 30000, 2,
         "tellics ptell go (watch your time)\n", 12000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetGameBoard();
        useBughouseRules(gameBoard);
        ASSERT_TRUE(setupPosition(gameBoard, c.fen));
        editMode().gameInProgress = true;
        editMode().forceMode = false;
        gameBoard.engineColour = kWhite;
        gameBoard.clockMs[kWhite] = gameBoard.clockMs[kBlack] = c.clockMs;
        const double allotted = ctx().times.allotted;
        freezeClock(50000);
        gameBoard.stampClock();
        captured.clear();
        if (c.inTrouble) askPartnerToSit(SitAsk::InTrouble);
        auto lines = c.lines;
        int releasedAt = -1;
        for (int t = 0; t <= c.untilMs; t += 500) {
            freezeClock(50000 + t);
            if (!lines.empty() && lines.front().first <= t) {
                char line[kLineSize];
                std::snprintf(line, sizeof line, "%s", lines.front().second.c_str());
                frontendCommand(line);
                lines.erase(lines.begin());
            }
            const std::size_t before = countOf(captured, "tellics ptell go");
            mainLoopIteration(ctx());
            if (releasedAt < 0 && countOf(captured, "tellics ptell go") > before) releasedAt = t;
        }
        EXPECT_EQ(countOf(captured, c.inTrouble ? trouble : waits), std::size_t(c.asks)) << captured;
        EXPECT_EQ(captured.find("Sorry"), std::string::npos) << captured;
        if (c.release.empty()) {
            EXPECT_EQ(countOf(captured, "tellics ptell go"), 0u) << captured;
        } else {
            EXPECT_EQ(countOf(captured, c.release), 1u) << captured;
            EXPECT_EQ(countOf(captured, "tellics ptell go"), 1u) << captured;
            EXPECT_EQ(releasedAt, c.releasedAtMs) << captured;
        }
        EXPECT_EQ(partner().request.why, SitAsk::None);
        EXPECT_EQ(ctx().times.allotted, allotted);  // the opponent's turn allots nothing
    }
    resetGameBoard();
    editMode().gameInProgress = false;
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

// A protocol-2 game of `plies` knight moves filled in force mode (search
// depth 2, so that every search ends soon).
void fillGameInForceMode(const char* variant, int plies, const char* ponder) {
    for (const char* line : {"protocol 2", "new", variant, "force", ponder, "sd 2"}) command(line);
    for (int i = 0; i < plies; ++i) command(qmtest::knightShuffle(i));
}

// The first legal move of gameBoard, as the opponent would send it.
std::string someLegalMove() {
    Move list[kMaxMoves];
    return generateLegalMoves(gameBoard, list) > 0 ? qmtest::coordinateText(list[0]) : "none";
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

// A game longer than the Board holds goes on: after "go" the engine plays a
// legal move (its own move may be the one that drops the oldest plies of the
// record), the opponent's answer is taken and the engine answers it, with
// and without pondering, in crazyhouse and in bughouse (where the shuffle is
// no draw).
TEST_F(Shell, AGameLongerThanTheBoardHoldsGoesOn) {
    const struct {
        const char* name;
        const char* variant;
        int plies;
        const char* ponder;
    } cases[] = {{"the engine's move drops the oldest plies", "variant crazyhouse", kLastGamePly - 1, "hard"},
                 {"twice the capacity", "variant crazyhouse", 2 * kLastGamePly + 1, "hard"},
                 {"twice the capacity, no pondering", "variant crazyhouse", 2 * kLastGamePly + 1, "easy"},
                 {"bughouse, twice the capacity", "variant bughouse", 2 * kLastGamePly + 1, "easy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillGameInForceMode(c.variant, c.plies, c.ponder);
        ASSERT_EQ(gameBoard.gamePly(), c.plies + 1);
        captured.clear();
        freezeClock(100000);
        {
            const qmtest::Watchdog stopPondering("force\n", 3000);
            command("go");
            runMainLoop(40);
        }
        EXPECT_EQ(countOf(captured, "\nmove "), 1u) << captured;
        EXPECT_EQ(gameBoard.gamePly(), c.plies + 2);
        EXPECT_LE(gameBoard.ply, kLastGamePly);
        EXPECT_EQ(mode().gameInProgress, 1);

        // Force mode ends any pondering; "go" after the answer.
        command("force");
        const std::string answer = someLegalMove();
        captured.clear();
        {
            const qmtest::Watchdog stopPondering("force\n", 3000);
            feedInput((answer + "\ngo\n").c_str());
            runMainLoop(40);
        }
        EXPECT_EQ(captured.find("Illegal"), std::string::npos) << captured;
        EXPECT_EQ(countOf(captured, "\nmove "), 1u) << captured;
        EXPECT_EQ(gameBoard.gamePly(), c.plies + 4);
        EXPECT_EQ(countOf(captured, "1/2-1/2"), 0u);
        restoreIdleEngine();
    }
}

// Analysis past the Board's capacity analyses the position as anywhere (the
// side to move, which protocol-1 analysis follows), takes the moves given and
// claims nothing.
TEST_F(Shell, AnalysisPastTheBoardsCapacityGoesOn) {
    command("analyze");
    command("variant crazyhouse");
    for (int i = 0; i < 2 * kLastGamePly; ++i) command(qmtest::knightShuffle(i));
    ASSERT_EQ(gameBoard.engineColour, gameBoard.sideToMove);
    captured.clear();
    freezeClock(100000);
    const std::string next = qmtest::knightShuffle(2 * kLastGamePly);
    feedInput((next + "\nforce\n").c_str());  // taken by the analysis search's first poll
    runMainLoop(10);
    EXPECT_EQ(captured.rfind("  1  ", 0), 0u) << captured;  // a thinking line first
    EXPECT_EQ(captured.find("Illegal"), std::string::npos) << captured;
    EXPECT_EQ(gameBoard.gamePly(), 2 * kLastGamePly + 2);
    EXPECT_EQ(countOf(captured, "1/2-1/2"), 0u);
    EXPECT_EQ(mode().analyzeMode, 0);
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
