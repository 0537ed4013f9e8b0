// The protocol levels in front of the interpreter: level 1 leaves every line
// to it unchanged; level 2 adds the feature line, ping, setboard, memory,
// leaving analysis with "exit", "." and the unknown-command error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "search/root.h"
#include "search/strong/search.h"
#include "tables/tt.h"
#include <algorithm>
#include "protocol/frontend.h"
#include "protocol/protocol2.h"
#include "search/root.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/timecontrol.h"
#include "support/coords.h"

namespace {

using qmtest::captured;
using qmtest::ctx;
using qmtest::exitStatus;

class Protocol2Test : public qmtest::FrontendTest {
protected:
    // One line through the dispatcher; what it wrote.
    std::string send(const std::string& line) {
        captured.clear();
        char buffer[kLineSize];
        std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
        frontendCommand(buffer);
        return captured;
    }
    void sendAll(const std::vector<std::string>& lines) {
        for (const auto& l : lines) send(l);
        captured.clear();
    }
    void levelTwo() { send("protocol 2"); }
};

TEST_F(Protocol2Test, TheProtocolCommandSelectsOneOrTwoAndNothingElse) {
    EXPECT_EQ(protocolLevel, 1);
    struct Case {
        const char* line;
        int level;
    } cases[] = {{"protocol 2", 2}, {"protocol 3", 2}, {"protocol", 2}, {"protocol x", 2},
                 {"protocol 1", 1}, {"protocol 0", 1}, {"  protocol   2  ", 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(send(c.line), "") << c.line;
        EXPECT_EQ(protocolLevel, c.level) << c.line;
        // The layers below learn the level through the output setting.
        EXPECT_EQ(mode().protocol2Output, c.level == 2 ? 1 : 0) << c.line;
    }
    levelTwo();
    resetFrontend();
    EXPECT_EQ(mode().protocol2Output, 0);
}

// UCI reads the engine's thinking lines in protocol 1's form, even after a
// "-protocol 2" on the command line.
TEST_F(Protocol2Test, UciAfterLevelTwoGetsProtocolOneOutput) {
    levelTwo();
    setUciOutputForTests(qmtest::captureOutput);
    char line[] = "uci";
    frontendInputLine(line);
    EXPECT_TRUE(uciActive());
    EXPECT_EQ(mode().protocol2Output, 0);
}

// At level 1 the dispatcher must change nothing: the same lines give the
// same output and the same state as the interpreter alone.
TEST_F(Protocol2Test, LevelOneLinesGoToTheInterpreterUnchanged) {
    const std::vector<std::string> lines = {
        "xboard", "protover 2", "ping 7", "setboard 4k3/8/8/8/8/8/8/4K3 w - -", "memory 32",
        "foo", "hint", ".", "variant crazyhouse", "e2e4", "Nf9", "e7e5", "accepted ping", "undo",
    };
    std::vector<std::string> direct, viaFrontend;
    for (const auto& l : lines) direct.push_back(run(l));
    const std::uint64_t keyDirect = gameBoard.hashKey;
    resetEngine();
    for (const auto& l : lines) viaFrontend.push_back(send(l));
    EXPECT_EQ(viaFrontend, direct);
    EXPECT_EQ(gameBoard.hashKey, keyDirect);
    EXPECT_EQ(send("ping 1"), "Illegal move: ping 1\n");
    EXPECT_EQ(send("protover 2"), "");
    send("exit");
    EXPECT_EQ(exitStatus, 0);  // exit still ends the process at level 1
}

TEST_F(Protocol2Test, ProtoverAnswersTheOptionsAndOneFeatureLineAtLevelTwoOnly) {
    EXPECT_EQ(send("protover 2"), "");
    levelTwo();
    std::string features = send("protover 2");
    const std::string options = "feature option=\"Profile -combo classic /// *strong\"\n"
                                "feature option=\"MultiPV -spin 1 1 64\"\n"
                                "feature option=\"MoveOverhead -spin 10 0 5000\"\n"
                                "feature option=\"SkillLevel -spin 20 0 20\"\n"
                                "feature option=\"UCI_LimitStrength -check 0\"\n"
                                "feature option=\"UCI_Elo -spin 1500 1270 3000\"\n"
                                "feature option=\"EvalFile -file <none>\"\n"
                                "feature option=\"BughouseEvalFile -file <none>\"\n"
                                "feature option=\"UseNet -check 1\"\n";
    ASSERT_EQ(features.substr(0, options.size()), options);
    features.erase(0, options.size());
    EXPECT_EQ(features, kFeatureLine);
    for (const char* f : {"ping=1", "setboard=1", "usermove=0", "san=0", "time=1", "draw=0", "sigint=0",
                          "sigterm=0", "reuse=1", "analyze=1", "colors=1", "memory=1", "smp=1",
                          "myname=\"Quillmoor 6c.Turbo2xaR3\"", "variants=\"crazyhouse,bughouse\""})
        EXPECT_NE(features.find(std::string(" ") + f + " "), std::string::npos) << f;
    EXPECT_EQ(features.rfind("feature ", 0), 0u);
    EXPECT_EQ(features.substr(features.size() - 7), "done=1\n");
    EXPECT_EQ(std::count(features.begin(), features.end(), '\n'), 1);
    EXPECT_EQ(send("protover 1"), "");
}

// The profile is offered as a combo whose default is the one in use, and the
// GUI's "option" sets it; a name the engine did not offer is answered as unknown.
TEST_F(Protocol2Test, TheProfileOptionIsOfferedAndSet) {
    levelTwo();
    EXPECT_EQ(send("option Profile=classic"), "Profile: classic\n");
    EXPECT_EQ(mode().profile, Profile::Classic);
    EXPECT_EQ(send("protover 2").rfind("feature option=\"Profile -combo *classic /// strong\"\n", 0), 0u);
    EXPECT_EQ(send("option Profile=fast"), "Error (profile must be classic or strong): fast\n");
    EXPECT_EQ(send("option Ponder=1"), "Error (unknown option): Ponder\n");
    EXPECT_EQ(mode().profile, Profile::Classic);
    EXPECT_EQ(send("option Profile=strong"), "Profile: strong\n");
    EXPECT_EQ(mode().profile, Profile::Strong);
}

TEST_F(Protocol2Test, PingIsAnsweredAtOnceWhenNothingIsOwed) {
    levelTwo();
    EXPECT_EQ(send("ping 1"), "pong 1\n");
    sendAll({"new", "variant crazyhouse", "force"});
    EXPECT_EQ(send("ping 42"), "pong 42\n");
    sendAll({"e2e4"});  // the engine's colour is to move, but force mode owes no move
    EXPECT_EQ(send("ping 43"), "pong 43\n");
}

TEST_F(Protocol2Test, PingWhileTheEngineOwesAMoveWaitsForTheMove) {
    levelTwo();
    installFrontend(ctx());
    sendAll({"new", "variant crazyhouse", "force", "e2e4"});
    // Black to move; "go" makes the engine Black and owes a move.
    send("go");
    EXPECT_EQ(send("ping 5"), "");
    EXPECT_EQ(send("ping 6"), "");
    EXPECT_EQ(deferredPongCount(), 2);
    // The polls' pass hook does not send them while the move is owed.
    captured.clear();
    pollPassHook();
    EXPECT_EQ(captured, "");
    // The move is made as the main loop makes it; the next poll sends both, in order.
    ASSERT_EQ(playMove(textToMove(gameBoard, "e7e5"), 1), 0);
    captured.clear();
    pollPassHook();
    EXPECT_EQ(captured, "pong 5\npong 6\n");
    EXPECT_EQ(deferredPongCount(), 0);
    EXPECT_EQ(send("ping 7"), "pong 7\n");
}

TEST_F(Protocol2Test, AHundredPingsWhileTheEngineOwesAMoveGetAHundredPongsInOrder) {
    levelTwo();
    installFrontend(ctx());
    sendAll({"new", "variant crazyhouse", "force", "e2e4", "go"});
    std::string expected = "move e7e5\n";
    for (int i = 1; i <= 100; ++i) {
        EXPECT_EQ(send("ping " + std::to_string(i)), "") << i;
        expected += "pong " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(deferredPongCount(), 100);
    captured.clear();
    ASSERT_EQ(playMove(textToMove(gameBoard, "e7e5"), 1), 0);
    pollPassHook();
    EXPECT_EQ(captured, expected);
}

// Pings whose pongs no longer fit stay in the input queue, behind them every
// later line, until the move is out; then every pong follows it in order.
class OwedPongsFullTest : public Protocol2Test {
protected:
    void SetUp() override {
        Protocol2Test::SetUp();
        levelTwo();
        installFrontend(ctx());
        sendAll({"new", "variant crazyhouse", "force", "e2e4", "sd 2", "go"});
        // Pings of the longest words a line carries, until their pongs fill the buffer.
        for (int i = 0; i < 100 && !pongsHoldInput(); ++i) {
            const std::string word = std::string(500, char('a' + i % 26)) + std::to_string(i);
            EXPECT_EQ(send("ping " + word), "");
            owed += "pong " + word + "\n";
        }
        ASSERT_TRUE(pongsHoldInput());
        EXPECT_GT(deferredPongCount(), 32);
        feedInput("ping a\nping b\n");
        EXPECT_EQ(pollInput(), 0);
        EXPECT_EQ(queuedLineCount(), 2);
        EXPECT_EQ(captured, "");
    }
    std::string owed;
};

TEST_F(OwedPongsFullTest, TheQueuedPingsWaitUntilTheMoveIsOut) {
    Move m = kNoMove;
    chooseMove(ctx(), m);  // the search's polls leave the lines where they are
    EXPECT_EQ(queuedLineCount(), 2);
    captured.clear();
    ASSERT_EQ(playMove(m, 1), 0);
    pollInput();
    char move[16];
    moveToText(m, move);
    EXPECT_EQ(captured, std::string("move ") + move + "\n" + owed + "pong a\npong b\n");
    EXPECT_EQ(deferredPongCount(), 0);
}

// A move decision that played nothing ends the hold: the engine cannot move
// without a command, so the pongs go at once rather than wait for ever.
TEST_F(OwedPongsFullTest, ADecisionThatPlaysNoMoveReleasesThem) {
    Move m = kNoMove;
    chooseMove(ctx(), m);
    captured.clear();
    pollInput();
    EXPECT_EQ(captured, owed + "pong a\n");
    EXPECT_EQ(deferredPongCount(), 1);  // owed again, to the move still due
    EXPECT_EQ(queuedLineCount(), 0);
}

TEST_F(Protocol2Test, AnOwedPongIsSentWhenForceEndsTheTurn) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "go"});  // engine White, on move
    EXPECT_EQ(send("ping 9"), "");
    // The next line is carried out first, then the pong follows it.
    EXPECT_EQ(send("force"), "pong 9\n");
}

TEST_F(Protocol2Test, SetboardTakesAValidPositionAsTheFirstOfTheGame) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "force", "e2e4", "e7e5"});
    gameBoard.clockMs[kWhite] = 4321;
    EXPECT_EQ(send("setboard r3k3/8/8/8/8/8/8/4K2R[Qn] b Kq - 0 20"), "");
    EXPECT_EQ(gameBoard.sideToMove, kBlack);
    EXPECT_EQ(gameBoard.ply, 1);
    EXPECT_EQ(gameBoard.holdings[kWhite][kQueen], 1);
    EXPECT_EQ(gameBoard.holdings[kBlack][kKnight], 1);
    EXPECT_EQ(gameBoard.clockMs[kWhite], 4321);
    EXPECT_EQ(mode().forceMode, 1);  // still recording only
    EXPECT_EQ(mode().gameInProgress, 1);
    // Moves continue from it, and takebacks stop at it.
    EXPECT_EQ(send("N@d2"), "");
    EXPECT_EQ(gameBoard.squares[makeSquare(3, 1)], kKnight);
    EXPECT_EQ(send("undo"), "");
    EXPECT_EQ(send("undo"), "Cannot undo move\n");
    EXPECT_EQ(gameBoard.holdings[kBlack][kKnight], 1);
    // The engine plays the side not to move until "go".
    EXPECT_EQ(gameBoard.engineColour, kWhite);
}

TEST_F(Protocol2Test, SetboardStartsAGameWhenNoneIsInProgress) {
    levelTwo();
    EXPECT_EQ(mode().gameInProgress, 0);
    EXPECT_EQ(send("setboard 4k3/8/8/8/8/8/8/4K2R[] w K - 0 1"), "");
    EXPECT_EQ(mode().gameInProgress, 1);
    EXPECT_EQ(send("e1g1"), "");
    EXPECT_EQ(gameBoard.squares[makeSquare(5, 0)], kRook);
}

TEST_F(Protocol2Test, AnImpossiblePositionIsRefusedAndTheGameStaysAsItWas) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "force", "e2e4"});
    const std::uint64_t key = gameBoard.hashKey;
    const int ply = gameBoard.ply;
    // The refusal quotes the position as given, without the blanks around it.
    struct Case {
        const char* line;
        const char* reply;
    } cases[] = {
        {"setboard", "tellusererror Illegal position\n"},
        {"setboard   \t\r", "tellusererror Illegal position\n"},
        {"setboard 4k3/8/8/8/8/8/8/4K2r b - -", "tellusererror Illegal position: 4k3/8/8/8/8/8/8/4K2r b - -\n"},
        {"setboard P3k3/8/8/8/8/8/8/4K3 w - -  \r", "tellusererror Illegal position: P3k3/8/8/8/8/8/8/4K3 w - -\n"},
        {"setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[K] w",
         "tellusererror Illegal position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[K] w\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(c.line), c.reply) << c.line;
        EXPECT_EQ(gameBoard.hashKey, key) << c.line;
        EXPECT_EQ(gameBoard.ply, ply) << c.line;
    }
    EXPECT_EQ(send("e7e5"), "");  // the game goes on
}

// PyChess ends an analysis with "exit" and a setboard of the empty board,
// and shows an error unless the reply names that board.
TEST_F(Protocol2Test, PyChessStopsAnAnalysisWithoutAnError) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "force", "e2e4", "analyze"});
    const std::uint64_t key = gameBoard.hashKey;
    const int ply = gameBoard.ply;
    EXPECT_EQ(send("exit"), "");
    EXPECT_EQ(send("setboard 8/8/8/8/8/8/8/8 w - - 0 1"),
              "tellusererror Illegal position: 8/8/8/8/8/8/8/8 w - - 0 1\n");
    EXPECT_EQ(mode().analyzeMode, 0);
    EXPECT_EQ(gameBoard.hashKey, key);
    EXPECT_EQ(gameBoard.ply, ply);
    EXPECT_EQ(send("e7e5"), "");
}

TEST_F(Protocol2Test, MemorySetsTheTablesAsHashDoes) {
    levelTwo();
    send("memory 32");
    EXPECT_EQ(ttEntries * 2 * sizeof(TTEntry), 33554432u);
    send("memory 8");  // below the floor: the default size
    EXPECT_EQ(ttEntries * 2 * sizeof(TTEntry), 16777216u);
    send("memory 16");
}

TEST_F(Protocol2Test, ExitLeavesAnalysisAndNeverEndsTheProcess) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "analyze"});
    EXPECT_EQ(mode().analyzeMode, 1);
    EXPECT_EQ(send("exit"), "");
    EXPECT_EQ(mode().analyzeMode, 0);
    EXPECT_EQ(mode().forceMode, 1);
    EXPECT_EQ(ctx().signals.stopSearch, 1);  // a running analysis ends
    EXPECT_EQ(exitStatus, -1);
    send("exit");
    EXPECT_EQ(exitStatus, -1);
    send("quit");
    EXPECT_EQ(exitStatus, 0);
}

TEST_F(Protocol2Test, DotIsAStatusLineInAnalysisAndSilentOtherwise) {
    levelTwo();
    EXPECT_EQ(send("."), "");
    sendAll({"new", "variant crazyhouse", "analyze"});
    const std::string status = send(".");
    EXPECT_EQ(status.rfind("stat01: ", 0), 0u) << status;
    EXPECT_EQ(status.find("Illegal"), std::string::npos);
}

// Level 2 analyses the side to move whenever analysis is entered and after
// every setboard, undo or move in it (level 1 keeps to the engine's colour).
TEST_F(Protocol2Test, AnalysisIsOfTheSideToMove) {
    const char* const kWhiteToMove = "setboard 4k3/8/8/8/8/8/8/R3K3[Q] w Q - 0 1";
    const char* const kBlackToMove = "setboard 4k3/8/8/8/8/8/8/R3K3[Q] b Q - 0 1";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Colour side;
    } cases[] = {
        {"entered at the start", {"new", "variant crazyhouse", "analyze"}, kWhite},
        {"entered after a move", {"new", "variant crazyhouse", "force", "e2e4", "analyze"}, kBlack},
        {"entered after setboard", {"new", "variant crazyhouse", "force", kWhiteToMove, "analyze"}, kWhite},
        {"entered after setboard, Black", {"new", "variant crazyhouse", "force", kBlackToMove, "analyze"}, kBlack},
        {"entered again", {"new", "variant crazyhouse", "analyze", "exit", "e2e4", "analyze"}, kBlack},
        {"setboard in it", {"new", "variant crazyhouse", "analyze", kBlackToMove}, kBlack},
        {"a move in it", {"new", "variant crazyhouse", "analyze", "e2e4"}, kBlack},
        {"undo in it", {"new", "variant crazyhouse", "force", "e2e4", "analyze", "undo"}, kWhite},
    };
    for (const Case& c : cases) {
        resetEngine();
        resetFrontend();
        levelTwo();
        sendAll(c.lines);
        EXPECT_EQ(mode().analyzeMode, 1) << c.name;
        EXPECT_EQ(mode().forceMode, 0) << c.name;
        EXPECT_EQ(gameBoard.sideToMove, c.side) << c.name;
        EXPECT_EQ(gameBoard.engineColour, c.side) << c.name;
    }
}

TEST_F(Protocol2Test, EnteringAnalysisStopsTheSearchOfTheEnginesOwnMove) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "go"});
    ctx().signals.stopSearch = false;
    send("analyze");
    EXPECT_EQ(ctx().signals.stopSearch, 1);
    ctx().signals.stopSearch = false;
    send("analyze");  // already analysing: nothing to stop
    EXPECT_EQ(ctx().signals.stopSearch, 0);
}

// A "stat01:" reply, read.
struct Status {
    int elapsed = -1, depth = -1, left = -1, total = -1;
    long long nodes = -1;
    std::string move;
    bool read = false;
};
Status readStatus(const std::string& reply) {
    Status st;
    char move[16] = "";
    st.read = std::sscanf(reply.c_str(), "stat01: %d %lld %d %d %d %15s", &st.elapsed, &st.nodes, &st.depth, &st.left,
                          &st.total, move) == 6;
    st.move = move;
    return st;
}

// "exclude" and "include" choose the root moves of the analysis of this
// position; "all" takes every one, a new position forgets them, and a move
// that is not legal here is refused.
TEST_F(Protocol2Test, ExcludeAndIncludeChooseTheAnalysedRootMoves) {
    levelTwo();
    installFrontend(ctx());
    freezeClock(50000);
    EXPECT_NE(send("protover 2").find(" exclude=1 "), std::string::npos);
    sendAll({"new", "variant crazyhouse", "sd 3", "analyze"});
    const auto analysedMoves = [] {
        Move m = kNoMove;
        chooseMove(ctx(), m);
        std::vector<std::string> moves;
        for (int i = 0; i < ctx().root.moveCount; ++i) moves.push_back(qmtest::coordinateText(ctx().stack.moves[0][i]));
        std::sort(moves.begin(), moves.end());
        return moves;
    };
    const auto has = [](const std::vector<std::string>& moves, const char* m) {
        return std::find(moves.begin(), moves.end(), m) != moves.end();
    };
    EXPECT_EQ(analysedMoves().size(), 20u);
    sendAll({"exclude e2e4", "exclude d2d4", "exclude d2d4"});
    std::vector<std::string> moves = analysedMoves();
    EXPECT_EQ(moves.size(), 18u);
    EXPECT_FALSE(has(moves, "e2e4"));
    EXPECT_FALSE(has(moves, "d2d4"));
    send("include e2e4");
    moves = analysedMoves();
    EXPECT_EQ(moves.size(), 19u);
    EXPECT_TRUE(has(moves, "e2e4"));
    EXPECT_EQ(send("exclude e2e5"), "Illegal move: e2e5\n");
    sendAll({"exclude all", "include g1f3", "include b1c3"});
    EXPECT_EQ(analysedMoves(), (std::vector<std::string>{"b1c3", "g1f3"}));
    send("include all");
    EXPECT_EQ(analysedMoves().size(), 20u);
    // A move in the analysis: the exclusions were for the position before it.
    sendAll({"exclude e2e4", "e2e4"});
    EXPECT_EQ(analysedMoves().size(), 20u);
    send("undo");
    EXPECT_EQ(analysedMoves().size(), 20u);
}

// "." reports the analysis now running: elapsed centiseconds, nodes, depth,
// moves left and in all, the move being searched; once it has searched to its
// limit, where it ended; never the numbers of an earlier search.
TEST_F(Protocol2Test, DotReportsTheAnalysisNowRunningAndNothingOlder) {
    levelTwo();
    installFrontend(ctx());
    freezeClock(50000);
    sendAll({"new", "variant crazyhouse", "sd 20", "analyze"});
    // The first poll of the search, kStrongPollNodes + 1 node searches in, answers "." a simulated
    // 1.23 s after the search started, then ends the search.
    static std::string reply;
    static long long nodesThen;
    setLineHandler([](char* line) {
        advanceClock(1234);
        captured.clear();
        frontendInputLine(line);
        reply = captured;
        nodesThen = reportedNodes(ctx());
        interruptSearch(ctx());
    });
    feedInput(".\n");
    Move m = kNoMove;
    chooseMove(ctx(), m);
    Status running = readStatus(reply);
    ASSERT_TRUE(running.read) << reply;
    EXPECT_EQ(running.elapsed, 123);
    EXPECT_EQ(running.nodes, nodesThen);
    EXPECT_GT(running.nodes, kStrongPollNodes);
    EXPECT_GE(running.depth, 1);
    EXPECT_EQ(running.total, 20);
    EXPECT_GE(running.left, 0);
    EXPECT_LT(running.left, 20);
    EXPECT_TRUE(isLegalMove(gameBoard, textToMove(gameBoard, running.move.c_str()))) << running.move;
    setLineHandler(frontendInputLine);

    // An analysis that has searched to its limit (iterations 1 and 2 of
    // "sd 3"): its own time, its last depth, no move left.
    send("sd 3");
    send("e2e4");
    ttClear();
    chooseMove(ctx(), m);
    advanceClock(5000);
    Status done = readStatus(send("."));
    ASSERT_TRUE(done.read);
    EXPECT_EQ(done.elapsed, 0);
    EXPECT_EQ(done.nodes, reportedNodes(ctx()));
    EXPECT_EQ(done.depth, 2);
    EXPECT_EQ(done.left, 0);
    EXPECT_EQ(done.total, 20);
    EXPECT_EQ(textToMove(gameBoard, done.move.c_str()), ctx().stack.moves[0][0]);

    // Until the next analysis search starts, nothing of the last one.
    const std::string zero = "stat01: 0 0 0 0 0 \n";
    sendAll({"exit", "analyze"});
    EXPECT_EQ(send("."), zero);
    chooseMove(ctx(), m);
    EXPECT_NE(send("."), zero);
    send("d7d5");
    EXPECT_EQ(send("."), zero);
    chooseMove(ctx(), m);
    send("undo");
    EXPECT_EQ(send("."), zero);
    chooseMove(ctx(), m);
    send("setboard 4k3/8/8/8/8/8/8/R3K3[Q] w Q - 0 1");
    EXPECT_EQ(send("."), zero);
}

// An analysis that has reached its depth limit waits; every command that
// changes the position, or enters analysis again, starts a new one.
TEST_F(Protocol2Test, EveryNewPositionEndsAFinishedAnalysis) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "sd 2", "analyze", "e2e4", "e7e5"});
    const std::vector<std::vector<std::string>> changes = {
        {"g1f3"}, {"undo"}, {"remove"}, {"setboard 4k3/8/8/8/8/8/8/R3K3[Q] w Q - 0 1"}, {"variant crazyhouse"},
        {"exit", "analyze"},
    };
    for (const auto& lines : changes) {
        Move m = kNoMove;
        chooseMove(ctx(), m);
        EXPECT_TRUE(analysisFinished(ctx())) << lines[0];
        send(".");
        EXPECT_TRUE(analysisFinished(ctx())) << lines[0];
        sendAll(lines);
        EXPECT_FALSE(analysisFinished(ctx())) << lines[0];
    }
}

TEST_F(Protocol2Test, UnknownWordsGetTheErrorMovesStillGetIllegalMove) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "force"});
    struct Case {
        const char* line;
        const char* reply;
    } cases[] = {
        {"foo", "Error (unknown command): foo\n"},
        {"edit", "Error (unknown command): edit\n"},
        {"xyzzy 1 2", "Error (unknown command): xyzzy\n"},
        {"e2e5", "Illegal move: e2e5\n"},
        {"Nf9", "Illegal move: Nf9\n"},
        {"Q@e9", "Illegal move: Q@e9\n"},
        {"O-O", "Illegal move: O-O\n"},
        {"e2e4", ""},
        {"Nf6", ""},
        {"usermove d2d4", ""},
        {"usermove d2d4", "Illegal move: d2d4\n"},
        {"results 1-0", ""},  // any word beginning with "result" is the interpreter's
    };
    for (const Case& c : cases) EXPECT_EQ(send(c.line), c.reply) << c.line;
}

// Protocol 1 leaves this warning's line open; protocol 2 ends every line.
TEST_F(Protocol2Test, TheMoveWhileTheEngineIsOnMoveWarningEndsItsLine) {
    sendAll({"new", "variant crazyhouse", "go"});
    EXPECT_EQ(send("e2e4"), "It is not your move");
    resetEngine();
    levelTwo();
    sendAll({"new", "variant crazyhouse", "go"});
    EXPECT_EQ(send("e2e4"), "It is not your move\n");
}

TEST_F(Protocol2Test, CommandsAGuiMaySendAreAcceptedSilently) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "force"});
    for (const char* line : {"accepted ping", "rejected usermove", "ics -", "hint", "bk", "nopost", "cores 1",
                             "egtpath syzygy /tmp", "pause", "resume", "st 10", "nps 1000",
                             "xboard", "random", "computer", "name Foo", "post", "hard", "easy", "level 0 1 0"})
        EXPECT_EQ(send(line), "") << line;
}

}  // namespace
