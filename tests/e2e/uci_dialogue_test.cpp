// The engine binary over pipes in its two newer front ends: a UCI dialogue
// from "uci" to "quit", and a protocol-2 xboard start with "-protocol 2".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "eval/nnue/embedded.h"
#include "support/engine_process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The engine in a scratch directory that is also its HOME.
class Engine : public qmtest::EngineProcess {
public:
    Engine(const fs::path& dir, std::vector<std::string> args)
        : EngineProcess(dir, std::move(args), {{"HOME", dir.string()}, {"DB_DIRECTORY", std::nullopt}}) {}
};

class FrontEndE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qm-fe-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Lines between `from` and the end that are not UCI lines.
std::vector<std::string> foreignLines(const std::string& text, std::size_t from) {
    std::vector<std::string> out;
    std::istringstream in(text.substr(from));
    for (std::string l; std::getline(in, l);) {
        bool uci = false;
        for (const char* word : {"id", "option", "uciok", "readyok", "info", "bestmove"}) {
            const std::size_t n = std::strlen(word);
            if (l.compare(0, n, word) == 0 && (l.size() == n || l[n] == ' ')) uci = true;
        }
        if (!uci) out.push_back(l);
    }
    return out;
}

bool isSquare(const std::string& s, std::size_t at) {
    return s.size() >= at + 2 && s[at] >= 'a' && s[at] <= 'h' && s[at + 1] >= '1' && s[at + 1] <= '8';
}

// Coordinate move, promotion in lower case, or drop "P@e4" (`drops` letters allowed).
bool isMoveText(const std::string& m, const std::string& drops = "PNBRQ") {
    if (m.size() == 4 && m[1] == '@') return drops.find(m[0]) != std::string::npos && isSquare(m, 2);
    if (m.size() == 4) return isSquare(m, 0) && isSquare(m, 2);
    if (m.size() == 5) return isSquare(m, 0) && isSquare(m, 2) && std::string("qrbn").find(m[4]) != std::string::npos;
    return false;
}

// "bestmove X" or "bestmove X ponder Y" with moves in UCI text.
bool isBestmoveLine(const std::string& l) {
    std::istringstream in(l);
    std::string a, b, c, d, e;
    in >> a >> b >> c >> d >> e;
    if (a != "bestmove" || !isMoveText(b) || !e.empty()) return false;
    return c.empty() ? d.empty() : c == "ponder" && isMoveText(d);
}

TEST_F(FrontEndE2E, AUciDialogueFromUciToQuit) {
    Engine e(dir, {});
    std::size_t at = 0;
    e.send("uci\n");
    ASSERT_EQ(e.waitLine("id name ", at), "id name Quillmoor 6c.Turbo2xaR3");
    const std::size_t uciStart = at;
    ASSERT_EQ(e.waitLine("uciok", at), "uciok");
    const std::string options = e.output().substr(uciStart, at - uciStart);
    EXPECT_NE(options.find("option name UCI_Variant type combo"), std::string::npos);
    EXPECT_NE(options.find("option name Hash type spin"), std::string::npos);

    e.send("setoption name UCI_Variant value crazyhouse\nsetoption name Hash value 32\nisready\n");
    ASSERT_EQ(e.waitLine("readyok", at), "readyok");
    const std::size_t gameStart = at;
    e.send("ucinewgame\nposition startpos moves e2e4 d7d5 e4d5 d8d5\ngo depth 5\n");
    std::string best = e.waitLine("bestmove ", at);
    ASSERT_NE(best, "") << e.output();
    EXPECT_TRUE(isBestmoveLine(best)) << best;

    // A timed go on a short clock answers well inside it.
    const auto sent = Clock::now();
    e.send("position startpos moves e2e4\ngo wtime 2000 btime 2000 winc 100 binc 100\n");
    best = e.waitLine("bestmove ", at, milliseconds(2000));
    EXPECT_NE(best, "");
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count(), 1500);

    // infinite waits for stop; the info lines come in the meantime.
    e.send("position startpos\ngo infinite\n");
    const std::string info = e.waitLine("info depth ", at);
    for (const char* field : {" score ", " time ", " nodes ", " nps ", " pv "})
        EXPECT_NE(info.find(field), std::string::npos) << field << " in " << info;
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(e.output().find("bestmove", at), std::string::npos);
    e.send("stop\n");
    EXPECT_NE(e.waitLine("bestmove ", at, milliseconds(2000)), "");

    // No legal move.
    e.send("position fen 4k3/8/8/1b6/8/8/5PPP/5qK1[] w - - 0 1\ngo movetime 500\n");
    EXPECT_EQ(e.waitLine("bestmove ", at, milliseconds(2000)), "bestmove 0000");

    EXPECT_EQ(foreignLines(e.output(), gameStart), std::vector<std::string>{});
    e.send("quit\n");
    EXPECT_EQ(e.waitExit(milliseconds(3000)), 0);
}

// What analysis clients ask of the process: a node limit that ends the
// search by itself, a mate limit, several lines per depth, and a mated
// position's score before its bestmove.
TEST_F(FrontEndE2E, UciLimitsAndSeveralLinesEndToEnd) {
    Engine e(dir, {});
    std::size_t at = 0;
    e.send("uci\n");
    ASSERT_EQ(e.waitLine("uciok", at), "uciok");
    e.send("position startpos moves e2e4 d7d5 e4d5 d8d5\ngo nodes 30000\n");
    EXPECT_NE(e.waitLine("bestmove ", at, milliseconds(5000)), "");

    e.send("position fen 6k1/5p1p/6p1/8/8/8/5PPP/6K1[QQ] w - - 0 1\ngo mate 2\n");
    const std::size_t mateFrom = at;
    EXPECT_NE(e.waitLine("bestmove ", at, milliseconds(5000)), "");
    EXPECT_NE(e.output().find(" score mate 2 ", mateFrom), std::string::npos) << e.output().substr(mateFrom);

    e.send("setoption name MultiPV value 3\nposition startpos moves e2e4 d7d5 e4d5 d8d5\ngo depth 3\n");
    const std::size_t linesFrom = at;
    EXPECT_NE(e.waitLine("bestmove ", at, milliseconds(5000)), "");
    for (const char* rank : {"info depth 3 seldepth ", " multipv 1 ", " multipv 2 ", " multipv 3 "})
        EXPECT_NE(e.output().find(rank, linesFrom), std::string::npos) << rank;

    e.send("position fen 4k3/8/8/1b6/8/8/5PPP/5qK1[] w - - 0 1\ngo movetime 500\n");
    EXPECT_EQ(e.waitLine("info depth 0", at, milliseconds(2000)), "info depth 0 score mate 0");
    EXPECT_EQ(e.waitLine("bestmove ", at, milliseconds(2000)), "bestmove 0000");
    e.send("quit\n");
    EXPECT_EQ(e.waitExit(milliseconds(3000)), 0);
}

TEST_F(FrontEndE2E, ALongUciGameLineIsReadWhole) {
    Engine e(dir, {});
    std::size_t at = 0;
    e.send("uci\n");
    ASSERT_EQ(e.waitLine("uciok", at), "uciok");
    std::string line = "position startpos moves";
    for (int i = 0; i < 50; ++i) line += " g1f3 g8f6 f3g1 f6g8";
    line += " e2e4 g8f6\n";  // 202 plies, about 1000 characters
    e.send(line);
    e.send("go depth 3\n");
    const std::string best = e.waitLine("bestmove ", at);
    // White to move after ...Nf6: a white move, in the position with e4 played.
    ASSERT_NE(best, "");
    EXPECT_EQ(e.output().find("info string"), std::string::npos) << e.output();
    e.send("quit\n");
    EXPECT_EQ(e.waitExit(milliseconds(3000)), 0);
}

TEST_F(FrontEndE2E, ProtocolTwoAnswersFeaturesPingsAndKeepsRunningOnExit) {
    Engine e(dir, {"-protocol", "2"});
    std::size_t at = 0;
    const auto sent = Clock::now();
    e.send("xboard\nprotover 2\n");
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)), "feature option=\"Profile -combo classic /// *strong\"");
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)), "feature option=\"MultiPV -spin 1 1 64\"");
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)), "feature option=\"MoveOverhead -spin 10 0 5000\"");
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)), "feature option=\"SkillLevel -spin 20 0 20\"");
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)), "feature option=\"UCI_LimitStrength -check 0\"");
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)), "feature option=\"UCI_Elo -spin 1500 1270 3000\"");
    // The net file in use (the built-in one's name, or <none>) and the choice of the net.
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)).rfind("feature option=\"EvalFile -file ", 0), 0u);
    // The bughouse boards' net: the one built in for them, or <none>.
    const std::string bughouseNet =
        nnue::hasEmbeddedNetwork(nnue::NetSlot::Bughouse) ? nnue::embeddedNetName(nnue::NetSlot::Bughouse) : "<none>";
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)),
              "feature option=\"BughouseEvalFile -file " + bughouseNet + "\"");
    EXPECT_EQ(e.waitLine("feature ", at, milliseconds(2000)), "feature option=\"UseNet -check 1\"");
    const std::string features = e.waitLine("feature ", at, milliseconds(2000));
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - sent).count(), 1000);
    EXPECT_NE(features.find(" ping=1 "), std::string::npos) << features;
    EXPECT_NE(features.find(" setboard=1 "), std::string::npos);
    EXPECT_EQ(features.substr(features.size() - 6), "done=1");

    e.send("new\nvariant crazyhouse\nforce\nping 1\n");
    EXPECT_EQ(e.waitLine("pong ", at), "pong 1");
    e.send("setboard 4k3/8/8/8/8/8/8/4K2r b - - 0 1\nping 2\n");
    EXPECT_EQ(e.waitLine("tellusererror ", at), "tellusererror Illegal position: 4k3/8/8/8/8/8/8/4K2r b - - 0 1");
    EXPECT_EQ(e.waitLine("pong ", at), "pong 2");
    e.send("setboard 4k3/8/8/8/8/8/8/R3K3[Q] w Q - 0 1\nfoo\nanalyze\n");
    EXPECT_EQ(e.waitLine("Error ", at), "Error (unknown command): foo");
    std::this_thread::sleep_for(milliseconds(300));
    e.send(".\nexit\nping 3\n");
    EXPECT_EQ(e.waitLine("pong ", at), "pong 3");
    EXPECT_TRUE(e.running());  // exit left analysis only
    // The engine moves from the set position when told to.
    e.send("go\n");
    const std::string move = e.waitLine("move ", at, milliseconds(10000));
    EXPECT_TRUE(move.size() > 5 && isMoveText(move.substr(5), "Q")) << move;
    e.send("ping 4\n");
    EXPECT_EQ(e.waitLine("pong ", at), "pong 4");
    e.send("quit\n");
    EXPECT_EQ(e.waitExit(milliseconds(3000)), 0);
}

// xboard reads a line up to its "\n": a line ended by "\r" runs into the
// next one (a "stat01:" reply, the next thinking line), which it then drops.
// The analysis runs from the start position and from a set position, and
// "." reports it.
TEST_F(FrontEndE2E, ProtocolTwoAnalysisEndsEveryLineWithANewline) {
    Engine e(dir, {"-protocol", "2"});
    std::size_t at = 0;
    const auto expectRunning = [&](const char* where) {
        std::this_thread::sleep_for(milliseconds(400));
        e.send(".\n");
        const std::string status = e.waitLine("stat01: ", at);
        int elapsed = -1, depth = -1, left = -1, total = -1;
        long long nodes = -1;
        ASSERT_EQ(std::sscanf(status.c_str(), "stat01: %d %lld %d %d %d", &elapsed, &nodes, &depth, &left, &total),
                  5) << where << ": " << status;
        EXPECT_GT(nodes, 0) << where;
        EXPECT_GT(depth, 0) << where;
        EXPECT_GT(total, 0) << where;
    };
    e.send("xboard\nprotover 2\nnew\nvariant crazyhouse\nanalyze\n");
    expectRunning("start position");
    e.send("setboard r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 4 4\n");
    expectRunning("set position");
    e.send("exit\nquit\n");
    EXPECT_EQ(e.waitExit(milliseconds(3000)), 0);
    const std::string out = e.output();
    EXPECT_EQ(out.find('\r'), std::string::npos);
    const std::size_t stat = out.find("stat01: ");
    ASSERT_NE(stat, std::string::npos);
    EXPECT_EQ(out[stat - 1], '\n');
    // The analysis wrote thinking lines, each a line of its own.
    int thinking = 0;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
        int d = 0, score = 0, cs = 0;
        long long n = 0;
        if (std::sscanf(l.c_str(), "%d %d %d %lld", &d, &score, &cs, &n) == 4 && d > 0) ++thinking;
    }
    EXPECT_GT(thinking, 0);
}

// A GUI that pings while the engine thinks gets every pong, in order, after
// the move.
TEST_F(FrontEndE2E, ProtocolTwoAnswersAHundredPingsAfterTheMove) {
    Engine e(dir, {"-protocol", "2"});
    std::string pings;
    for (int i = 1; i <= 100; ++i) pings += "ping " + std::to_string(i) + "\n";
    e.send("xboard\nprotover 2\nnew\nvariant crazyhouse\ntime 6000\notim 6000\ngo\n" + pings);
    ASSERT_TRUE(e.waitForOutput("pong 100\n", milliseconds(15000))) << e.output();
    const std::string out = e.output();
    std::size_t at = out.find("\nmove ");
    ASSERT_NE(at, std::string::npos);
    for (int i = 1; i <= 100; ++i) {
        const std::size_t pong = out.find("\npong " + std::to_string(i) + "\n", at);
        ASSERT_NE(pong, std::string::npos) << "pong " << i << " missing or out of order";
        at = pong + 1;
    }
    e.send("quit\n");
    EXPECT_EQ(e.waitExit(milliseconds(3000)), 0);
}

TEST_F(FrontEndE2E, WithoutTheOptionProtocolOneIsUnchanged) {
    Engine e(dir, {});
    std::size_t at = 0;
    e.send("xboard\nprotover 2\nping 1\nexit\n");
    EXPECT_EQ(e.waitLine("Illegal move: ping 1", at), "Illegal move: ping 1");
    EXPECT_EQ(e.waitExit(milliseconds(3000)), 0);  // exit ends the process
    EXPECT_EQ(e.output().find("feature"), std::string::npos);
}

}  // namespace
