// The thread count as the front ends set it: the "threads" command (also on
// the command line), protocol 2's "cores", UCI's Threads option; bad counts
// refused with a message and the count left as it was; and searches on four
// threads: a command runs while every helper stands still unless it changes
// nothing they read (then they search on), and the node limit, searchmoves
// and MultiPV hold for all the threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "eval/nnue/network.h"
#include "eval/nnue/nnue_fixture.h"
#include "support/scratch_dir.h"
#include "core/launch.h"
#include "movegen/legality.h"
#include "notation/notation.h"
#include "protocol/frontend.h"
#include "protocol/protocol2.h"
#include "search/root.h"
#include "search/threads.h"

namespace {

using qmtest::captured;
using qmtest::ctx;

// One line through the front end's line handler, as the polls hand it over;
// what it wrote.
std::string send(const std::string& line) {
    captured.clear();
    char buffer[kLineSize];
    std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
    frontendInputLine(buffer);
    return captured;
}

struct CountCase {
    const char* line;
    const char* reply;
    int threads;  // the count afterwards, the helpers made for it
};

// In order: each count starts from the one the row before left.
template <std::size_t N>
void expectCounts(const CountCase (&cases)[N]) {
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(send(c.line), c.reply);
        EXPECT_EQ(mode().threads, c.threads);
        EXPECT_EQ(searchThreads(ctx()), c.threads);
    }
}

class ThreadCount : public qmtest::FrontendTest {
protected:
    void TearDown() override {
        run("threads 1");
        FrontendTest::TearDown();
    }
};

TEST_F(ThreadCount, TheThreadsCommandTakesCountsFromOneToTheCap) {
    const CountCase cases[] = {
        {"threads", "Threads: 1\n", 1},
        {"threads 4", "Threads: 4\n", 4},
        {"threads", "Threads: 4\n", 4},
        {"threads many", "Error (threads must be 1 to 64): many\nThreads: 4\n", 4},
        {"threads 2x", "Error (threads must be 1 to 64): 2x\nThreads: 4\n", 4},
        {"threads 0", "Error (threads must be 1 to 64): 0\nThreads: 4\n", 4},
        {"threads 3", "Threads: 3\n", 3},
        {"threads -5", "Error (threads must be 1 to 64): -5\nThreads: 3\n", 3},
        {"threads 64", "Threads: 64\n", 64},
        {"threads 2", "Threads: 2\n", 2},
        {"threads 65", "Error (threads must be 1 to 64): 65\nThreads: 2\n", 2},
        {"threads 99", "Error (threads must be 1 to 64): 99\nThreads: 2\n", 2},
        {"threads 99999999999999999999999", "Error (threads must be 1 to 64): 99999999999999999999999\nThreads: 2\n", 2},
        {"threads 1", "Threads: 1\n", 1},
    };
    expectCounts(cases);
}

TEST_F(ThreadCount, TheCommandLineAndANewStartSetIt) {
    char program[] = "quillmoor", dash[] = "-threads", three[] = "3";
    char* argv[] = {program, dash, three};
    EXPECT_EQ(commandLineToCommands(3, argv, frontendCommand), 1);
    EXPECT_EQ(mode().threads, 3);
    EXPECT_EQ(searchThreads(ctx()), 3);
    resetToStartUpState();
    EXPECT_EQ(mode().threads, 1);
    EXPECT_EQ(searchThreads(ctx()), 1);
}

TEST_F(ThreadCount, ProtocolTwoOffersSmpAndTakesCores) {
    send("protocol 2");
    EXPECT_NE(send("protover 2").find(" smp=1 "), std::string::npos);
    const CountCase cases[] = {
        {"cores 4", "", 4},
        {"cores 0", "Error (cores must be 1 to 64): 0\n", 4},
        {"cores 2", "", 2},
        {"cores", "Error (cores must be 1 to 64): \n", 2},
        {"cores 500", "Error (cores must be 1 to 64): 500\n", 2},
        {"cores 1", "", 1},
    };
    expectCounts(cases);
}

class UciThreads : public qmtest::UciFrontendTest {
protected:
    void TearDown() override {
        editMode().threads = 1;
        followThreadCount(ctx());
        UciFrontendTest::TearDown();
    }
    static std::string line(const std::string& text) { return send(text); }
};

TEST_F(UciThreads, TheThreadsOptionIsListedAndSet) {
    EXPECT_NE(line("uci").find("option name Threads type spin default 1 min 1 max 64\n"), std::string::npos);
    const CountCase cases[] = {
        {"setoption name Threads value 4", "", 4},
        {"setoption name threads value 0", "info string Threads must be 1 to 64 (not 0): using 4\n", 4},
        {"setoption name Threads value 3", "", 3},
        {"setoption name Threads value lots", "info string Threads must be 1 to 64 (not lots): using 3\n", 3},
        {"setoption name Threads value 1000", "info string Threads must be 1 to 64 (not 1000): using 3\n", 3},
        {"setoption name Threads value 64", "", 64},
    };
    expectCounts(cases);
    EXPECT_NE(line("uci").find("option name Threads type spin default 64 min 1 max 64\n"), std::string::npos);
}

// Whether the helpers stood still when the engine answered "isready" and
// "uci", and how often they searched on through a "readyok".
bool idleAtReady = false, idleAtUciOk = false;
int readyWhileSearching = 0;
void observeReady(const char* text, std::size_t length) {
    const std::string written(text, length);
    if (written.find("readyok") != std::string::npos) {
        idleAtReady = helpersIdle(ctx());
        if (!idleAtReady) ++readyWhileSearching;
    }
    if (written.find("uciok") != std::string::npos) idleAtUciOk = helpersIdle(ctx());
    qmtest::captureOutput(text, length);
}

// The strong profile on four threads answers "go depth" with a legal move;
// an infinite search answers "isready" while its helpers search on, takes
// "uci" while they stand still, carries on with them afterwards, and ends on
// "stop" with every thread idle.
TEST_F(UciThreads, AFourThreadSearchAnswersAndStopsForEveryCommand) {
    setUciOutputForTests(observeReady);  // taken when UCI starts
    line("uci");
    line("setoption name Profile value strong");
    line("setoption name Threads value 4");
    line("position startpos moves e2e4 e7e5 g1f3");
    std::string out = line("go depth 8");
    const std::size_t at = out.find("bestmove ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream words(out.substr(at + 9));
    std::string text;
    words >> text;
    EXPECT_TRUE(isLegalMove(gameBoard, textToMove(gameBoard, text.c_str()))) << text;

    idleAtReady = true;
    idleAtUciOk = false;
    feedInput("isready\nuci\nstop\n");
    out = line("go infinite");
    EXPECT_NE(out.find("readyok\n"), std::string::npos);
    EXPECT_NE(out.find("uciok\n"), std::string::npos);
    EXPECT_NE(out.find("bestmove "), std::string::npos);
    EXPECT_FALSE(idleAtReady);
    EXPECT_TRUE(idleAtUciOk);
    EXPECT_EQ(helperPauses(ctx()), 2);  // "uci" and "stop"
    EXPECT_TRUE(helpersIdle(ctx()));
    EXPECT_GT(helperNodes(ctx()), 0);
}

// A stream of "isready", one at every poll of a four-thread search to a
// fixed depth: every one is answered while the helpers search on, none
// pauses them, and their nodes stay a real share of the main thread's (a
// front end that paused them for each would leave them idle at every
// answer and restarting all the time).
int readiesSent = 0;
void oneMoreReadyAfterEach(char* text) {
    frontendInputLine(text);
    if (std::string(text).rfind("isready", 0) == 0 && ++readiesSent < 1000) feedInput("isready\n");
}

TEST_F(UciThreads, AStreamOfIsreadyLeavesTheHelpersSearching) {
    setUciOutputForTests(observeReady);
    line("uci");
    line("setoption name Threads value 4");
    line("ucinewgame");  // nothing in the table to shorten the search
    line("position startpos moves e2e4 e7e5 g1f3 b8c6");
    readiesSent = readyWhileSearching = 0;
    setLineHandler(oneMoreReadyAfterEach);
    feedInput("isready\n");
    const std::string out = line("go depth 11");
    setLineHandler(frontendInputLine);
    ASSERT_NE(out.find("bestmove "), std::string::npos) << out;
    EXPECT_GE(readiesSent, 20);
    EXPECT_EQ(qmtest::countOf(out, "readyok\n"), readiesSent);
    EXPECT_EQ(readyWhileSearching, readiesSent);
    EXPECT_EQ(helperPauses(ctx()), 0) << readiesSent << " isready";
    const long long mainNodes = ctx().counters.searches + ctx().counters.quiesces;
    EXPECT_GT(helperNodes(ctx()), mainNodes / 10) << "main " << mainNodes;
}

// The limits of a go hold for every thread: the node limit counts the
// helpers' nodes (the main thread's polls see their count, so a loaded
// machine may let them run a little past it), searchmoves and the lines of
// MultiPV are the main search's.
TEST_F(UciThreads, LimitsHoldOnFourThreads) {
    line("uci");
    line("setoption name Threads value 4");
    line("position startpos moves e2e4 d7d5 e4d5 d8d5 b1c3 d5a5");
    std::string out = line("go nodes 200000");
    ASSERT_NE(out.find("bestmove "), std::string::npos) << out;
    EXPECT_GT(helperNodes(ctx()), 0);
    EXPECT_GE(allThreadNodes(ctx()), 200000);
    EXPECT_LE(allThreadNodes(ctx()), 250000);

    out = line("go searchmoves a2a3 h2h3 depth 6");
    const std::size_t at = out.find("bestmove ");
    ASSERT_NE(at, std::string::npos) << out;
    const std::string best = out.substr(at + 9, 4);
    EXPECT_TRUE(best == "a2a3" || best == "h2h3") << out;

    line("setoption name MultiPV value 3");
    out = line("go depth 5");
    // The last depth's three lines, ranked 1 to 3, and the closing line.
    std::istringstream in(out);
    std::vector<std::string> ranks;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("info depth 5 ", 0) != 0) continue;
        const std::size_t m = l.find(" multipv ");
        ranks.push_back(m == std::string::npos ? "" : l.substr(m + 9, 1));
    }
    EXPECT_EQ(ranks, (std::vector<std::string>{"1", "2", "3", "1"})) << out;
    line("setoption name MultiPV value 1");
}

// Protocol 2's analysis on four threads, one line at each poll: the
// commands that change nothing the helpers read leave them searching; those
// that change the table, the settings, the partner's wishes, the thread
// count or a net pause them while they run (a reallocated table under searching
// helpers would end the process), and the analysis goes on until "exit".
struct PauseCase {
    const char* line;
    int pauses;  // that the line adds
};
const PauseCase kAnalysisLines[] = {
    {"ping 1", 0},         {".", 0},          {"time 6000", 0},           {"otim 5900", 0},
    {"post", 0},           {"nopost", 0},     {"hard", 0},                {"easy", 0},
    {"computer", 0},       {"name Bo", 0},    {"rating 2000 1900", 0},    {"ics freechess.org", 0},
    {"accepted ping", 0},  {"hint", 0},       {"ptell help", 0},          {"hash 32", 1},
    {"memory 16", 1},      {"ptell sit", 1},  {"cores 4", 1},             {"sd 30", 1},
    {"capext 4", 1},       {"level 40 5 0", 1}, {"option MultiPV=1", 1},  {"ping 2", 0},
    {"exit", 1},
};
std::span<const PauseCase> analysisLines;
std::size_t analysisLine = 0;
std::vector<int> pausesAfter;
std::vector<bool> searchingAfter;
void nextAnalysisLine(char* text) {
    frontendInputLine(text);
    pausesAfter.push_back(helperPauses(ctx()));
    searchingAfter.push_back(!helpersIdle(ctx()));
    if (++analysisLine < analysisLines.size()) {
        feedInput(analysisLines[analysisLine].line);
        feedInput("\n");
    }
}

class XboardThreads : public qmtest::FrontendTest {
protected:
    void TearDown() override {
        editMode().threads = 1;
        followThreadCount(ctx());
        FrontendTest::TearDown();
    }

    // The set-up lines, then an analysis that takes `lines` one at each poll
    // ("exit" last): each line pauses the helpers as often as its row says,
    // and they search again after every line but the last.
    static void expectPausesWhileAnalysing(std::initializer_list<const char*> setUp,
                                           std::span<const PauseCase> lines) {
        installFrontend(ctx());
        for (const char* l : setUp) {
            char buffer[kLineSize];
            std::snprintf(buffer, sizeof buffer, "%s", l);
            frontendCommand(buffer);
        }
        analysisLines = lines;
        analysisLine = 0;
        pausesAfter.clear();
        searchingAfter.clear();
        setLineHandler(nextAnalysisLine);
        feedInput(lines[0].line);
        feedInput("\n");
        Move m = kNoMove;
        chooseMove(ctx(), m);
        setLineHandler(frontendInputLine);
        ASSERT_EQ(pausesAfter.size(), lines.size()) << captured;
        int pauses = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const PauseCase& c = lines[i];
            SCOPED_TRACE(c.line);
            pauses += c.pauses;
            EXPECT_EQ(pausesAfter[i], pauses);
            EXPECT_EQ(searchingAfter[i], i + 1 < lines.size());
        }
        EXPECT_TRUE(helpersIdle(ctx()));
        EXPECT_GT(helperNodes(ctx()), 0);
    }
};

TEST_F(XboardThreads, AnalysisPausesOnlyForCommandsThatChangeWhatHelpersRead) {
    expectPausesWhileAnalysing({"protocol 2", "cores 4", "new", "variant crazyhouse", "analyze"}, kAnalysisLines);
    EXPECT_NE(captured.find("pong 2"), std::string::npos);
}

// A bughouse analysis on four threads, its helpers evaluating with the
// bughouse slot's net: BughouseEvalFile replaces that net in a poll of the
// analysis while every helper stands still (a net freed under searching
// helpers is what the thread sanitizer's build would report), a refused
// file pauses them too and changes nothing, and the analysis goes on with
// the new net.
TEST_F(XboardThreads, ABughouseNetIsReplacedOnlyWhileTheHelpersStandStill) {
    qmtest::ScratchDirectory scratch{"qm-threads-net"};
    ASSERT_TRUE(scratch.ready());
    for (const auto& [file, seed] : {std::pair{"first.nnue", 41u}, std::pair{"second.nnue", 42u}}) {
        const std::vector<unsigned char> image = nnuetest::netImage(nnuetest::randomWeights(seed));
        std::FILE* f = std::fopen(file, "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
        std::fclose(f);
    }
    const PauseCase lines[] = {
        {"ping 1", 0},
        {"option BughouseEvalFile=second.nnue", 1},
        {"option BughouseEvalFile=missing.nnue", 1},
        {"ping 2", 0},
        {"exit", 1},
    };
    expectPausesWhileAnalysing(
        {"protocol 2", "cores 4", "new", "variant bughouse", "option BughouseEvalFile=first.nnue", "analyze"}, lines);
    EXPECT_NE(captured.find("pong 2"), std::string::npos);
    EXPECT_NE(captured.find("Error (BughouseEvalFile): cannot open missing.nnue"), std::string::npos) << captured;
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), "second.nnue");
    nnuetest::unloadNets();
}

}  // namespace
