// The protocol levels in front of the interpreter: level 1 leaves every line
// to it unchanged; level 2 adds the feature line, ping, setboard, memory,
// leaving analysis with "exit", "." and the unknown-command error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "tables/tt.h"
#include <algorithm>
#include "protocol/frontend.h"
#include "protocol/protocol2.h"
#include "search/search.h"
#include "search/timecontrol.h"

namespace {

using qmtest::captured;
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
        EXPECT_EQ(protocol2Output, c.level == 2 ? 1 : 0) << c.line;
    }
    levelTwo();
    resetFrontend();
    EXPECT_EQ(protocol2Output, 0);
}

// UCI reads the engine's thinking lines in protocol 1's form, even after a
// "-protocol 2" on the command line.
TEST_F(Protocol2Test, UciAfterLevelTwoGetsProtocolOneOutput) {
    levelTwo();
    setUciOutputForTests(qmtest::captureOutput);
    char line[] = "uci";
    frontendInputLine(line);
    EXPECT_TRUE(uciActive());
    EXPECT_EQ(protocol2Output, 0);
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

TEST_F(Protocol2Test, ProtoverAnswersOneFeatureLineAtLevelTwoOnly) {
    EXPECT_EQ(send("protover 2"), "");
    levelTwo();
    const std::string features = send("protover 2");
    EXPECT_EQ(features, kFeatureLine);
    for (const char* f : {"ping=1", "setboard=1", "usermove=0", "san=0", "time=1", "draw=0", "sigint=0",
                          "sigterm=0", "reuse=1", "analyze=1", "colors=1", "memory=1",
                          "myname=\"Quillmoor 6c.Turbo2xaR3\"", "variants=\"crazyhouse,bughouse\""})
        EXPECT_NE(features.find(std::string(" ") + f + " "), std::string::npos) << f;
    EXPECT_EQ(features.rfind("feature ", 0), 0u);
    EXPECT_EQ(features.substr(features.size() - 7), "done=1\n");
    EXPECT_EQ(std::count(features.begin(), features.end(), '\n'), 1);
    EXPECT_EQ(send("protover 1"), "");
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
    installFrontend();
    sendAll({"new", "variant crazyhouse", "force", "e2e4"});
    // Black to move; "go" makes the engine Black and owes a move.
    send("go");
    EXPECT_EQ(send("ping 5"), "");
    EXPECT_EQ(send("ping 6"), "");
    EXPECT_EQ(deferredPongCount(), 2);
    // The polls' time hook does not send them while the move is owed.
    captured.clear();
    timeIsUpHook();
    EXPECT_EQ(captured, "");
    // The move is made as the main loop makes it; the next poll sends both, in order.
    ASSERT_EQ(playMove(textToMove(gameBoard, "e7e5"), 1), 0);
    captured.clear();
    timeIsUpHook();
    EXPECT_EQ(captured, "pong 5\npong 6\n");
    EXPECT_EQ(deferredPongCount(), 0);
    EXPECT_EQ(send("ping 7"), "pong 7\n");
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
    gameBoard.setClock(kWhite, 4321);
    EXPECT_EQ(send("setboard r3k3/8/8/8/8/8/8/4K2R[Qn] b Kq - 0 20"), "");
    EXPECT_EQ(gameBoard.getSideToMove(), kBlack);
    EXPECT_EQ(gameBoard.getPly(), 1);
    EXPECT_EQ(gameBoard.getHolding(kWhite, kQueen), 1);
    EXPECT_EQ(gameBoard.getHolding(kBlack, kKnight), 1);
    EXPECT_EQ(gameBoard.getClock(kWhite), 4321);
    EXPECT_EQ(forceMode, 1);  // still recording only
    EXPECT_EQ(gameInProgress, 1);
    // Moves continue from it, and takebacks stop at it.
    EXPECT_EQ(send("N@d2"), "");
    EXPECT_EQ(gameBoard.pieceAt(makeSquare(3, 1)), kKnight);
    EXPECT_EQ(send("undo"), "");
    EXPECT_EQ(send("undo"), "Cannot undo move\n");
    EXPECT_EQ(gameBoard.getHolding(kBlack, kKnight), 1);
    // The engine plays the side not to move until "go".
    EXPECT_EQ(gameBoard.getEngineColour(), kWhite);
}

TEST_F(Protocol2Test, SetboardStartsAGameWhenNoneIsInProgress) {
    levelTwo();
    EXPECT_EQ(gameInProgress, 0);
    EXPECT_EQ(send("setboard 4k3/8/8/8/8/8/8/4K2R[] w K - 0 1"), "");
    EXPECT_EQ(gameInProgress, 1);
    EXPECT_EQ(send("e1g1"), "");
    EXPECT_EQ(gameBoard.pieceAt(makeSquare(5, 0)), kRook);
}

TEST_F(Protocol2Test, AnImpossiblePositionIsRefusedAndTheGameStaysAsItWas) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "force", "e2e4"});
    const std::uint64_t key = gameBoard.hashKey;
    const int ply = gameBoard.getPly();
    for (const char* fen : {"", "8/8/8/8/8/8/8/8 w - - 0 1", "4k3/8/8/8/8/8/8/4K2r b - -",
                            "P3k3/8/8/8/8/8/8/4K3 w - -", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[K] w"}) {
        EXPECT_EQ(send(std::string("setboard ") + fen), "tellusererror Illegal position\n") << fen;
        EXPECT_EQ(gameBoard.hashKey, key) << fen;
        EXPECT_EQ(gameBoard.getPly(), ply) << fen;
    }
    EXPECT_EQ(send("e7e5"), "");  // the game goes on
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
    EXPECT_EQ(analyzeMode, 1);
    EXPECT_EQ(send("exit"), "");
    EXPECT_EQ(analyzeMode, 0);
    EXPECT_EQ(forceMode, 1);
    EXPECT_EQ(stopSearch, 1);  // a running analysis ends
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

TEST_F(Protocol2Test, CommandsAGuiMaySendAreAcceptedSilently) {
    levelTwo();
    sendAll({"new", "variant crazyhouse", "force"});
    for (const char* line : {"accepted ping", "rejected usermove", "ics -", "hint", "bk", "nopost", "cores 4",
                             "egtpath syzygy /tmp", "pause", "resume", "st 10", "nps 1000", "option Foo=1",
                             "xboard", "random", "computer", "name Foo", "post", "hard", "easy", "level 0 1 0"})
        EXPECT_EQ(send(line), "") << line;
}

}  // namespace
