// What ends a wait of the bughouse move decision, through the real
// interpreter: the server's "holding", the partner's tells, "?", and the
// clock guard. The clock is frozen: a wait on the input queue passes its
// 10 ms at once, and lines arrive at set times of the engine's turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/setup.h"
#include "engine_fixture.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "search/strong/clock.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "support/engine.h"

namespace {

using qmtest::captured;
using qmtest::ctx;

constexpr int kTurnStart = 100000;

// White mates at once with a knight it does not hold: N@f7.
const char* kSmotheredByDrop = "6rk/6pp/8/8/8/8/PPP5/K7 w - -";
// The same with the knight in hand: a real mate, scored as a long one while
// the partner may still pass pieces.
const char* kSmotheredWithKnight = "6rk/6pp/8/8/8/8/PPP5/K7[N] w - -";
const char* kOpening = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Every White move runs into a queen mate no drop can stop.
const char* kMatedNextMove = "8/8/8/6q1/8/8/P4k2/7K w - -";
// 1. f3 e5 2. g4 Qh4+: no legal move, but a piece dropped on g3 or f2 would do.
const char* kFoolsWait = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -";
// From a game: Black's king in check on the back rank, only a pawn in hand
// (no legal move); a knight arriving blocks on b8, a rook would block better.
const char* kBackRankWait = "Q1kr3r/pppqbpBp/1p6/3pNb2/2nP4/2P3P1/P3RP1P/5RK1[PNBp] b - -";

// Lines that reach the input queue at set times of the turn: the polls ask
// the time-up hook first in every pass.
struct Timed {
    int atMs;
    std::string line;
};
std::vector<Timed> script;
std::string outputAtFirstLine;
void releaseScript() {
    while (!script.empty() && nowMs() - kTurnStart >= script.front().atMs) {
        if (outputAtFirstLine.empty()) outputAtFirstLine = captured + " ";
        feedInput((script.front().line + "\n").c_str());
        script.erase(script.begin());
    }
    searchPollPass(ctx());
}

struct Decided {
    Move move = kNoMove;
    int waitedMs = 0;
    std::string text;  // what the engine wrote
};

class BughouseWait : public qmtest::FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        setLineHandler(interpretCommand);
        // The waits below are timed by the strong profile's guard.
        chooseProfile(Profile::Strong);
        script.clear();
        outputAtFirstLine.clear();
    }
    void TearDown() override {
        script.clear();
        FrontendTest::TearDown();
    }

    // A bughouse game with a partner at `fen`, the engine on move with 30 s
    // on both clocks (the strong profile's guard keeps a reserve of 25 s),
    // searching to a fixed depth.
    void start(const char* fen, const std::vector<std::string>& before = {}) {
        runAll({"variant bughouse", "partner bob", "sd 3"});
        ASSERT_TRUE(setupPosition(gameBoard, fen)) << fen;
        gameBoard.engineColour = gameBoard.sideToMove;
        runAll({"time 3000", "otim 3000"});
        runAll(before);
        freezeClock(kTurnStart);
        gameBoard.stampClock();
        pollPassHook = releaseScript;
        captured.clear();
    }

    static Decided decide(const std::vector<Timed>& lines) {
        script = lines;
        Decided d;
        chooseMove(ctx(), d.move);
        d.waitedMs = nowMs() - kTurnStart;
        d.text = captured;
        return d;
    }

    static std::string text(Move m) {
        char buffer[16] = "";
        moveToText(m, buffer);
        return buffer;
    }
};

// The guard's wait on 30 s against 30 s: down to the reserve, and the poll
// that sees it 10 ms on.
const int kGuardWaitMs = 30000 - bughouseSitReserveMs(30000, 30000) + 10;
const std::string kGuardTell = "tellics ptell I can't sit any longer (" +
                               std::to_string((30000 - kGuardWaitMs) / 1000) + " s left), moving\n";

// Each way a wait ends, for each kind of wait. `move` is the move expected,
// "real" for any board move that can be played now, "" for none.
TEST_F(BughouseWait, EachWayAWaitEnds) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<std::string> before;
        std::vector<Timed> lines;
        std::string move;
        int waitedMs;
        int guardTells;
    } cases[] = {
        {"piece: it arrives", kSmotheredByDrop, {}, {{1000, "holding [N] []"}}, "N@f7", 1000, 0},
        {"piece: partner says go", kSmotheredByDrop, {}, {{1000, "ptell go"}}, "real", 1000, 0},
        {"piece: partner's move", kSmotheredByDrop, {}, {{1000, "ptell a2a3"}}, "a2a3", 1000, 0},
        {"piece: move now", kSmotheredByDrop, {}, {{1000, "?"}}, "real", 1000, 0},
        {"piece: nothing will come", kSmotheredByDrop, {}, {{1000, "ptell sitting"}}, "real", 1000, 0},
        {"piece: chat changes nothing", kSmotheredByDrop, {}, {{1000, "ptell hi"}}, "real", kGuardWaitMs, 1},
        {"piece: the clock guard", kSmotheredByDrop, {}, {}, "real", kGuardWaitMs, 1},

        {"sit: partner says go", kOpening, {"ptell sit"}, {{1000, "ptell go"}}, "real", 1000, 0},
        {"sit: partner's move", kOpening, {"ptell sit"}, {{1000, "ptell e2e4"}}, "e2e4", 1000, 0},
        {"sit: move now", kOpening, {"ptell sit"}, {{1000, "?"}}, "real", 1000, 0},
        {"sit: partner cancels", kOpening, {"ptell sit"}, {{1000, "ptell cancel"}}, "real", 1000, 0},
        {"sit: partner is back to normal", kOpening, {"ptell sit"}, {{1000, "ptell x"}}, "real", 1000, 0},
        {"sit: a piece it did not wait for", kOpening, {"ptell sit"}, {{1000, "holding [P] []"}}, "real", kGuardWaitMs, 1},
        {"sit: the clock guard", kOpening, {"ptell sit"}, {}, "real", kGuardWaitMs, 1},

        {"mated: partner says go", kMatedNextMove, {"ptell sitting", "sd 5"}, {{1000, "ptell go"}}, "real", 1000, 0},
        {"mated: move now", kMatedNextMove, {"ptell sitting", "sd 5"}, {{1000, "?"}}, "real", 1000, 0},
        {"mated: the clock guard", kMatedNextMove, {"ptell sitting", "sd 5"}, {}, "real", kGuardWaitMs, 1},
        {"mated: the partner alive again changes nothing", kMatedNextMove, {"ptell sitting", "sd 5"},
         {{1000, "ptell x"}}, "real", kGuardWaitMs, 1},

        // No move to play: only a piece or the end of the game ends the wait.
        {"stuck: a piece arrives", kFoolsWait, {"ptell sitting"}, {{1000, "holding [N] []"}}, "real", 1000, 0},
        {"stuck: go cannot make it move", kFoolsWait, {"ptell sitting"},
         {{1000, "ptell go"}, {9000, "result 0-1"}}, "", 9000, 0},
        {"stuck: no guard", kFoolsWait, {"ptell sitting"}, {{9000, "force"}}, "", 9000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.fen, c.before);
        const Decided d = decide(c.lines);
        EXPECT_EQ(d.waitedMs, c.waitedMs) << d.text;
        if (c.move == "real") {
            EXPECT_TRUE(isLegalMove(gameBoard, d.move)) << text(d.move);
        } else if (c.move.empty()) {
            EXPECT_FALSE(isRealMove(d.move)) << text(d.move);
        } else {
            EXPECT_EQ(text(d.move), c.move);
        }
        EXPECT_EQ(qmtest::countOf(d.text, kGuardTell), c.guardTells) << d.text;
        EXPECT_EQ(qmtest::countOf(d.text, "can't sit"), c.guardTells);
        EXPECT_TRUE(script.empty());  // every line was taken
    }
}

// A piece that arrives while the stuck engine is still searching gives it a
// move: it must not wait on for a change of hands that has already come.
TEST_F(BughouseWait, PieceArrivingDuringTheStuckSearchEndsTheWait) {
    start(kBackRankWait, {"sd 7"});
    setPollInterval(50);  // the line is read in the middle of the search
    const Decided d = decide({{0, "holding [PNB] [pn]"}, {20000, "force"}});
    setPollInterval(kPollInterval);
    EXPECT_EQ(text(d.move), "N@b8") << d.text;
    EXPECT_LT(d.waitedMs, 20000) << d.text;
}

// "sit" holds the move: nothing is played while the partner sits, and "go"
// lets it out at once, whatever the engine thought of the position.
TEST_F(BughouseWait, SitHoldsTheMoveUntilGo) {
    start(kOpening, {"ptell sit"});
    EXPECT_EQ(partner().saidSit, 1);
    const Decided d = decide({{2000, "ptell hello"}, {5000, "ptell go"}});
    EXPECT_EQ(d.waitedMs, 5000);
    EXPECT_TRUE(isLegalMove(gameBoard, d.move)) << text(d.move);
    EXPECT_EQ(partner().saidSit, 0);
    EXPECT_EQ(partner().engineSitting, 0);
}

// A sit ends for good on "go", "cancel" or once the guard has told the
// partner that the engine cannot sit any longer: the next move is not held
// (and nothing is told again).
TEST_F(BughouseWait, ASitEndsForGood) {
    const struct {
        std::vector<Timed> lines;
        int waitedMs;
    } cases[] = {{{{1000, "ptell go"}}, 1000}, {{{1000, "ptell cancel"}}, 1000}, {{}, kGuardWaitMs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waitedMs);
        start(kOpening, {"ptell sit"});
        Decided d = decide(c.lines);
        EXPECT_EQ(d.waitedMs, c.waitedMs);
        EXPECT_EQ(qmtest::countOf(d.text, kGuardTell), c.lines.empty() ? 1 : 0) << d.text;
        EXPECT_EQ(partner().saidSit, 0);
        ASSERT_EQ(playMove(d.move, 0), 0);
        ASSERT_EQ(playMove(textToMove(gameBoard, "e7e5"), 0), 0);
        const int next = nowMs();
        captured.clear();
        d = decide({});
        EXPECT_EQ(nowMs(), next);
        EXPECT_TRUE(isLegalMove(gameBoard, d.move)) << text(d.move);
        EXPECT_EQ(qmtest::countOf(d.text, "can't sit"), 0) << d.text;
    }
}

// The piece the engine waited for lets its drop out, sit or no sit; the
// sit still holds its next move.
TEST_F(BughouseWait, ASitOutlastsThePieceTheEngineWaitedFor) {
    chooseProfile(Profile::Classic);  // its choice at depth 3 is the fork
    start("6k1/3q3p/8/8/8/8/PP6/K7 w - -", {"ptell sit"});  // N@f6+ forks king and queen
    Decided d = decide({{1000, "holding [N] []"}});
    EXPECT_EQ(text(d.move), "N@f6");
    EXPECT_EQ(d.waitedMs, 1000);
    ASSERT_EQ(playMove(d.move, 0), 0);
    ASSERT_EQ(playMove(textToMove(gameBoard, "g8g7"), 0), 0);
    const int next = nowMs();
    d = decide({{next - kTurnStart + 3000, "ptell go"}});
    EXPECT_EQ(nowMs() - next, 3000);
    EXPECT_TRUE(isLegalMove(gameBoard, d.move)) << text(d.move);
}

// While the partner sits, a move the guard forces trades no piece into the
// other game when a quiet move is nearly as good; a trade that wins much is
// still played. Without the sit the engine takes the trade.
TEST_F(BughouseWait, SittingEngineTradesOnlyWhenItPays) {
    const struct {
        const char* fen;
        const char* trade;
        bool sitting;
        bool trades;
    } cases[] = {
        {"3k4/4p3/3r4/8/8/8/3R4/3K4 w - -", "d2d6", false, true},
        {"3k4/4p3/3r4/8/8/8/3R4/3K4 w - -", "d2d6", true, false},
        {"4k3/2p5/3q4/4P3/8/8/8/4K3 w - -", "e5d6", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + (c.sitting ? " sitting" : ""));
        std::vector<std::string> before = {"ptell sitting"};  // no assumed pieces
        if (c.sitting) before.push_back("ptell sit");
        start(c.fen, before);
        const Decided d = decide({});
        EXPECT_TRUE(isLegalMove(gameBoard, d.move)) << text(d.move);
        EXPECT_EQ(text(d.move) == c.trade, c.trades) << text(d.move);
        EXPECT_EQ(d.waitedMs, c.sitting ? kGuardWaitMs : 0);
    }
}

// A legal move the partner tells before the engine's turn is its next move,
// played without a search; an illegal one is forgotten after the decision.
TEST_F(BughouseWait, AToldMoveIsPlayedWithoutASearch) {
    start(kOpening, {"ptell b1c3"});
    Decided d = decide({});
    EXPECT_EQ(text(d.move), "b1c3");
    EXPECT_EQ(qmtest::countOf(d.text, "Found move"), 0) << d.text;
    EXPECT_EQ(partner().move, kNoMove);

    start(kOpening, {"ptell e2e5"});
    d = decide({});
    EXPECT_TRUE(isLegalMove(gameBoard, d.move)) << text(d.move);
    EXPECT_EQ(qmtest::countOf(d.text, "Found move"), 1) << d.text;
    EXPECT_EQ(partner().move, kNoMove);
}

// "go" means a move: with a long mate on the board (a real one, scored long
// while the partner may still pass pieces) the engine plays it at once and
// announces no sit.
TEST_F(BughouseWait, GoPlaysALongMateAtOnce) {
    start(kSmotheredWithKnight, {"ptell go"});
    const Decided d = decide({});
    EXPECT_EQ(text(d.move), "N@f7");
    EXPECT_EQ(d.waitedMs, 0);
    EXPECT_EQ(qmtest::countOf(d.text, "sitting"), 0) << d.text;
}

// Stuck in a check a dropped piece could block, with nothing in hand: a
// "go" from the partner, before the decision or during its wait, gets the
// line of a position without a legal move, and the engine waits on for a
// piece; without a "go" there is no such line.
TEST_F(BughouseWait, GoWhileStuckSaysThereIsNoMoveAndWaitsOn) {
    const std::string noMove = "  0 -32000       0        0  #-0   \n";
    const struct {
        const char* name;
        const char* before;
        std::vector<Timed> lines;
        int noMoveLines;
    } cases[] = {
        {"go during the wait", "ptell sitting", {{1000, "ptell go"}, {9000, "result 0-1"}}, 1},
        {"go twice during the wait", "ptell sitting", {{1000, "ptell go"}, {2000, "ptell go"}, {9000, "result 0-1"}}, 2},
        {"go before the decision", "ptell go", {{9000, "result 0-1"}}, 1},
        {"no go", "ptell sitting", {{1000, "ptell hi"}, {9000, "result 0-1"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(kFoolsWait, {c.before});
        const Decided d = decide(c.lines);
        EXPECT_FALSE(isRealMove(d.move)) << text(d.move);
        EXPECT_EQ(d.waitedMs, 9000);  // still waiting until the game ended
        EXPECT_EQ(qmtest::countOf(d.text, noMove), c.noMoveLines) << d.text;
    }
}

// With no legal move the engine tells its partner at once what it needs, in
// the words of its other sitting tells.
TEST_F(BughouseWait, StuckEngineSaysAtOnceWhatItNeeds) {
    for (const char* before : {"ptell sitting", "ptell go", "ptell hi"}) {
        SCOPED_TRACE(before);
        start(kFoolsWait, {before});
        const Decided d = decide({{10, "ptell hi"}, {20000, "force"}});
        EXPECT_FALSE(isRealMove(d.move));
        const std::size_t at = outputAtFirstLine.find("tellics ptell sitting (");
        ASSERT_NE(at, std::string::npos) << outputAtFirstLine;
        EXPECT_NE(outputAtFirstLine.find("). Tell me \"sitting\" if no stuff comes for me or \"go\" to make one move .",
                                         at),
                  std::string::npos)
            << outputAtFirstLine;
        // and again every kRequestRepeatMs until the game is in force mode at 20 s
        EXPECT_EQ(qmtest::countOf(d.text, "tellics ptell sitting ("), 1 + 20000 / kRequestRepeatMs) << d.text;
    }
}

}  // namespace
