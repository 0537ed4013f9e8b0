// The UCI front end in-process: the switch on the first line, identification
// and options, positions, go under each kind of limit, stop and ponderhit,
// commands that arrive during a search, and that no line of the engine's own
// dialect reaches the GUI.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "uci_lines.h"
#include "board/setup.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "protocol/frontend.h"
#include "protocol/uci.h"
#include "search/root.h"
#include "search/search.h"
#include "search/strong/clock.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "support/coords.h"
#include "support/watchdog.h"
#include "tables/tt.h"

namespace {

using namespace ucitest;
using qmtest::captured;
using qmtest::ctx;
using qmtest::exitStatus;

TEST_F(UciTest, AFirstLineUciSwitchesTheProcessAndIdentifiesTheEngine) {
    const std::string out = line("uci");
    EXPECT_TRUE(uciActive());
    const auto lines = linesOf(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "id name Quillmoor 6c.Turbo2xaR3");
    EXPECT_EQ(lines.back(), "uciok");
    for (const char* option : {"option name Hash type spin default 16 min 16 ",
                               "option name Ponder type check ",
                               "option name UCI_Variant type combo default crazyhouse var crazyhouse var bughouse",
                               "option name qvalue type spin default 390 ", "option name capext type spin default 2 ",
                               "option name nkfactor type spin default 5 "})
        EXPECT_NE(out.find(option), std::string::npos) << option;
    EXPECT_EQ(line("isready"), "readyok\n");
    EXPECT_EQ(line("uci").substr(0, 8), "id name ");  // asked again, answered again
}

TEST_F(UciTest, UciAfterAnotherFirstLineIsNotASwitch) {
    line("xboard");
    EXPECT_EQ(line("uci"), "Illegal move: uci\n");
    EXPECT_FALSE(uciActive());
}

TEST_F(UciTest, PositionsAreBuiltFromTheStartOrAFenWithMoves) {
    startUci();
    placeInitialPosition(check);
    useCrazyhouseRules(check);
    for (const char* m : {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "P@e6"}) ASSERT_TRUE(playUci(check, m)) << m;
    EXPECT_EQ(line("position startpos moves e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 P@e6"), "");
    EXPECT_EQ(gameBoard.hashKey, check.hashKey);
    EXPECT_EQ(gameBoard.holdings[kBlack][kPawn], 1);
    EXPECT_EQ(gameBoard.sideToMove, kBlack);

    EXPECT_EQ(line("position fen rnb1kbnr/ppp1pppp/8/q7/8/2N5/PPPP1PPP/R1BQKBNR[Pp] w KQkq - 2 4 moves P@e6"), "");
    EXPECT_EQ(gameBoard.hashKey, check.hashKey);
    EXPECT_EQ(gameBoard.ply, 2);

    // The start position again: nothing of the last game is left.
    line("position startpos");
    placeInitialPosition(check);
    EXPECT_EQ(gameBoard.hashKey, check.hashKey);
}

TEST_F(UciTest, BadPositionsAndMovesAreReportedAsInfoStrings) {
    startUci();
    EXPECT_EQ(line("position fen 8/8/8/8/8/8/8/8 w - - 0 1").rfind("info string illegal position", 0), 0u);
    const std::string out = line("position startpos moves e2e4 e7e4 d7d5");
    EXPECT_EQ(out, "info string illegal move e7e4\n");
    EXPECT_EQ(gameBoard.ply, 2);  // the moves before it stand
    EXPECT_EQ(line("position").rfind("info string", 0), 0u);
    EXPECT_EQ(line("frobnicate").rfind("info string unknown command", 0), 0u);
    // However long the game, a legal move is no bad one: a line twice as long
    // as the Board holds is replayed whole.
    std::string full = "position startpos moves";
    const int plies = 2 * kLastGamePly + 1;
    for (int i = 0; i < plies; ++i) full += std::string(" ") + qmtest::knightShuffle(i);
    captured.clear();
    uciCommand(full.c_str());
    EXPECT_EQ(captured, "");
    EXPECT_EQ(gameBoard.gamePly(), plies + 1);
    EXPECT_EQ(gameBoard.sideToMove, kBlack);
}

// After a position line that could not be set up as given, the board holds
// another position (the start, or the moves before the bad one): a move for
// it could be one for the wrong side, so go answers the null move until a
// usable position comes.
TEST_F(UciTest, GoAfterARefusedPositionAnswersTheNullMove) {
    const char* const refused[] = {
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[] b KQkq - 0 1 moves e7e4",
        "position startpos moves e2e4 e7e4",
        "position",
    };
    for (const char* bad : refused) {
        startUci();
        line("position startpos");
        line(bad);
        const std::string out = line("go depth 2");
        EXPECT_NE(out.find("info string no position to search"), std::string::npos) << bad;
        EXPECT_EQ(out.substr(out.rfind("bestmove")), "bestmove 0000\n") << bad;
        line("position startpos moves e2e4");
        EXPECT_NE(line("go depth 2").find("bestmove "), std::string::npos);
        EXPECT_EQ(captured.find("bestmove 0000"), std::string::npos) << bad;
        line(bad);
        line("ucinewgame");
        EXPECT_EQ(line("go depth 2").find("bestmove 0000"), std::string::npos) << bad;
    }
}

TEST_F(UciTest, GoDepthAnswersOneLegalBestmoveAndNothingOfTheXboardDialect) {
    startUci();
    line("position startpos moves e2e4");
    const std::string out = line("go depth 4");
    const auto best = bestmoves(out);
    ASSERT_EQ(best.size(), 1u) << out;
    auto [move, ponder] = parseBest(best[0]);
    gameBoard.copyBoard(check);
    ASSERT_TRUE(playUci(check, move)) << best[0];
    if (!ponder.empty()) {
        EXPECT_TRUE(playUci(check, ponder)) << best[0];
    }
    for (const auto& l : linesOf(out)) {
        if (l.rfind("info ", 0) == 0)
            EXPECT_TRUE(isInfoLine(l)) << l;
        else
            EXPECT_EQ(l.rfind("bestmove ", 0), 0u) << l;
    }
    EXPECT_EQ(params().sd, 0);  // the depth limit was for this go only
    EXPECT_EQ(mode().gameInProgress, 0);
}

TEST_F(UciTest, InfoLinesCarryALegalPrincipalVariation) {
    startUci();
    line("position startpos moves e2e4 e7e5");
    const std::string out = line("go movetime 400");
    int infos = 0;
    for (const auto& l : linesOf(out)) {
        const auto at = l.find(" pv ");
        if (l.rfind("info depth", 0) != 0 || at == std::string::npos) continue;
        ++infos;
        gameBoard.copyBoard(check);
        std::istringstream pv(l.substr(at + 4));
        for (std::string m; pv >> m;) EXPECT_TRUE(playUci(check, m)) << l << " at " << m;
    }
    EXPECT_GT(infos, 0) << out;
    EXPECT_EQ(bestmoves(out).size(), 1u);
}

// Without a legal move the client still gets a score: mate 0 when mated, a
// draw when stalemated, then "bestmove 0000", under any limit.
TEST_F(UciTest, NoLegalMoveAnswersAScoreAndBestmove0000) {
    startUci();
    const struct {
        const char* fen;
        const char* info;
    } cases[] = {
        // White is mated: the queen, guarded by the bishop, gives a contact check.
        {"4k3/8/8/1b6/8/8/5PPP/5qK1[] w - - 0 1", "info depth 0 score mate 0\n"},
        // Black's king has no square and nothing in hand, and is not in check.
        {"k7/2Q5/1K6/8/8/8/8/8[] b - - 0 1", "info depth 0 score cp 0\n"},
    };
    for (const auto& c : cases) {
        line(std::string("position fen ") + c.fen);
        for (const char* go : {"go wtime 1000 btime 1000", "go infinite", "go depth 3"})
            EXPECT_EQ(line(go), std::string(c.info) + "bestmove 0000\n") << c.fen << " " << go;
    }
}

TEST_F(UciTest, MovesAreWrittenTheUciWay) {
    startUci();
    // A drop that mates.
    line("position fen k7/8/1K6/8/8/8/8/8[Q] w - - 0 1");
    auto best = bestmoves(line("go depth 3"));
    ASSERT_EQ(best.size(), 1u);
    auto move = parseBest(best[0]).first;
    EXPECT_EQ(move.substr(0, 2), "Q@") << move;
    gameBoard.copyBoard(check);
    ASSERT_TRUE(playUci(check, move));
    EXPECT_TRUE(isMate(check)) << move;
    // A promotion in lower case.
    line("position fen 8/P6k/8/8/8/8/8/K7[] w - - 0 1");
    best = bestmoves(line("go depth 4"));
    ASSERT_EQ(best.size(), 1u);
    move = parseBest(best[0]).first;
    EXPECT_EQ(move, "a7a8q") << best[0];
}

TEST_F(UciTest, ATimedGoFollowsTheEnginesOwnAllocation) {
    startUci();
    line("position startpos moves e2e4");
    const int start = nowMs();
    // Own clock 3 s: the engine allots itself 100 ms.
    const auto best = bestmoves(line("go wtime 3000 btime 3000 winc 0 binc 0"));
    const int took = nowMs() - start;
    EXPECT_EQ(best.size(), 1u);
    EXPECT_LT(took, 1000);
    EXPECT_EQ(gameBoard.clockMs[kBlack], 3000);
}

TEST_F(UciTest, MovetimeIsKept) {
    startUci();
    line("position startpos");
    const int start = nowMs();
    const auto best = bestmoves(line("go movetime 300"));
    const int took = nowMs() - start;
    EXPECT_EQ(best.size(), 1u);
    EXPECT_GE(took, 200);
    EXPECT_LT(took, 800);
}

// Every time value of go, huge, negative and malformed, as the first go of a
// game: one legal bestmove, the clocks as given (a negative clock means no
// time left), and no overflow on the way (the sanitizer build stops the test
// on one). A depth limit, or a short movetime next to a huge depth, ends the
// searches.
TEST_F(UciTest, GoReadsEveryTimeValueWithoutOverflow) {
    const std::vector<std::string> values = {"2147483647", "99999999999999999999", "-2147483648", "-1", "abc", ""};
    const struct {
        const char* word;
        const char* limit;
        int expected[6];  // White's clock afterwards for each value, or -1 for "not a clock"
    } rows[] = {
        {"wtime", "depth 2", {INT_MAX, INT_MAX, 0, 0, 0, 0}},
        {"btime", "depth 2", {-1}},
        {"winc", "depth 2", {-1}},
        {"binc", "depth 2", {-1}},
        {"movestogo", "depth 2", {-1}},
        {"movetime", "depth 2", {-1}},
        {"depth", "movetime 50", {-1}},
    };
    startUci();
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::string go = std::string("go ") + row.limit + " " + row.word + " " + values[i];
            line("ucinewgame");
            line("position startpos");
            const auto best = bestmoves(line(go));
            ASSERT_EQ(best.size(), 1u) << go;
            placeInitialPosition(check);
            useCrazyhouseRules(check);
            EXPECT_TRUE(playUci(check, parseBest(best[0]).first)) << go << ": " << best[0];
            if (row.expected[0] != -1) {
                EXPECT_EQ(gameBoard.clockMs[kWhite], row.expected[i]) << go;
            }
        }
    }
}

// A huge movetime is a long think: on a frozen clock the search runs to its
// depth limit instead of stopping at its first look at the time.
TEST_F(UciTest, AHugeMovetimeDoesNotAnswerAtOnce) {
    startUci();
    // The classic search: at depth 9 it passes the polling interval, where it looks at the time.
    line("setoption name Profile value classic");
    freezeClock(1000);
    for (const char* moveTime : {"2147483647", "2147483000", "99999999999999999999"}) {
        line("ucinewgame");  // an empty table: the whole search again
        line("position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
        const auto best = bestmoves(line(std::string("go depth 9 movetime ") + moveTime));
        EXPECT_EQ(best.size(), 1u) << moveTime;
        EXPECT_EQ(ctx().root.iterationDepth, 10) << moveTime;  // stopped at the limit, depth 9 done
        EXPECT_GT(ctx().counters.searches, 20002) << "the search looked at the time at least once";
    }
}

// A clock below zero means the engine's time is gone: it answers at once
// instead of searching without a limit.
TEST_F(UciTest, ANegativeClockAnswersQuickly) {
    startUci();
    line("position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    const qmtest::Watchdog stop("stop\n", 5000);
    const int start = nowMs();
    const auto best = bestmoves(line("go wtime -5000 btime 1000"));
    EXPECT_EQ(best.size(), 1u);
    EXPECT_LT(nowMs() - start, 2000);
    EXPECT_EQ(gameBoard.clockMs[kWhite], 0);
}

// After ponderhit the move is timed by the clock of the profile that
// searches: the strong profile's budget (its aim and cap from the clock less
// the overhead), the classic allocation (which has no aim) otherwise.
TEST_F(UciTest, PonderhitTimesTheMoveByTheSearchingProfilesClock) {
    startUci();
    const MoveBudget strong = strongMoveBudget(6000 - mode().moveOverheadMs, 0);
    const struct {
        const char* profile;
        double target;
    } cases[] = {{"strong", strong.target}, {"classic", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        line(std::string("setoption name Profile value ") + c.profile);
        line("position startpos moves e2e4");
        feedInput("ponderhit\n");
        EXPECT_EQ(bestmoves(line("go ponder wtime 6000 btime 6000")).size(), 1u);
        EXPECT_DOUBLE_EQ(ctx().times.target, c.target);
        if (c.target > 0) {
            EXPECT_DOUBLE_EQ(ctx().times.allotted, strong.cap);
        }
    }
}

TEST_F(UciTest, InfiniteAndPonderWaitForStopOrPonderhit) {
    startUci();
    line("position startpos moves e2e4");
    feedInput("isready\nstop\n");
    std::string out = line("go infinite");
    EXPECT_NE(out.find("readyok\n"), std::string::npos);  // answered during the search
    EXPECT_EQ(bestmoves(out).size(), 1u) << out;
    EXPECT_LT(out.find("readyok"), out.find("bestmove"));

    // ponderhit turns the ponder search into a timed one on the given clock.
    const int start = nowMs();
    feedInput("ponderhit\n");
    out = line("go ponder wtime 2000 btime 2000");
    EXPECT_EQ(bestmoves(out).size(), 1u) << out;
    EXPECT_LT(nowMs() - start, 1500);

    // A ponder movetime runs from ponderhit.
    const int hit = nowMs();
    feedInput("ponderhit\n");
    out = line("go ponder movetime 300");
    EXPECT_EQ(bestmoves(out).size(), 1u) << out;
    EXPECT_GE(nowMs() - hit, 200);
    EXPECT_LT(nowMs() - hit, 900);

    // stop ends a ponder search too.
    feedInput("stop\n");
    out = line("go ponder wtime 60000 btime 60000");
    EXPECT_EQ(bestmoves(out).size(), 1u) << out;
}

TEST_F(UciTest, PositionAndGoDuringASearchWaitForItsBestmove) {
    startUci();
    line("position startpos");
    feedInput("position startpos moves e2e4\ngo depth 3\nstop\n");
    const std::string out = line("go infinite");
    const auto best = bestmoves(out);
    ASSERT_EQ(best.size(), 2u) << out;
    placeInitialPosition(check);
    useCrazyhouseRules(check);
    EXPECT_TRUE(playUci(check, parseBest(best[0]).first)) << "first answers the start position";
    gameBoard.copyBoard(check);
    ASSERT_TRUE(playUci(check, parseBest(best[1]).first)) << "second answers 1. e4";
    EXPECT_EQ(gameBoard.sideToMove, kBlack);
}

TEST_F(UciTest, OptionsReachTheEngine) {
    startUci();
    line("setoption name Hash value 32");
    EXPECT_EQ(ttEntries * 2 * sizeof(TTEntry), 33554432u);
    line("setoption name hash value 16");
    EXPECT_EQ(ttEntries * 2 * sizeof(TTEntry), 16777216u);
    // Out of the range listed: refused, the table left as it was.
    line("setoption name Hash value 32");
    EXPECT_EQ(line("setoption name Hash value 5"), "info string Hash must be 16 to 65536 (not 5): using 32\n");
    EXPECT_EQ(ttEntries * 2 * sizeof(TTEntry), 33554432u);
    line("setoption name Hash value 16");
    line("setoption name qvalue value 500");
    EXPECT_EQ(params().pieceValue[kQueen], 500);
    line("setoption name NullReduct value 1");
    EXPECT_EQ(params().nullreduct, 1);
    line("setoption name UCI_Variant value bughouse");
    EXPECT_EQ(gameBoard.rules, Rules::Bughouse);
    EXPECT_TRUE(gameBoard.makeHook == makeBughouse);
    line("setoption name UCI_Variant value crazyhouse");
    EXPECT_EQ(gameBoard.rules, Rules::Crazyhouse);
    EXPECT_TRUE(gameBoard.makeHook == makeCrazyhouse);
    EXPECT_EQ(line("setoption name NoSuchThing value 3").rfind("info string unknown option", 0), 0u);
    EXPECT_EQ(line("setoption name UCI_Variant value atomic").rfind("info string unsupported variant", 0), 0u);
    EXPECT_EQ(gameBoard.rules, Rules::Crazyhouse);

    EXPECT_NE(line("uci").find("option name Profile type combo default strong var classic var strong\n"),
              std::string::npos);
    EXPECT_EQ(line("setoption name Profile value classic"), "");
    EXPECT_EQ(mode().profile, Profile::Classic);
    EXPECT_NE(line("uci").find("option name Profile type combo default classic "), std::string::npos);
    EXPECT_EQ(line("setoption name Profile value fastest"), "info string unknown profile fastest (classic or strong)\n");
    EXPECT_EQ(mode().profile, Profile::Classic);
}

TEST_F(UciTest, UcinewgameAndQuit) {
    startUci();
    line("position startpos moves e2e4");
    line("ucinewgame");
    EXPECT_EQ(gameBoard.ply, 1);
    EXPECT_EQ(mode().gameInProgress, 0);
    line("quit");
    EXPECT_EQ(exitStatus, 0);
}

// The info lines the reports become, byte for byte: mates in moves, UCI's
// lower-case promotions, the drops as the engine writes them, the nodes of
// every thread, the line's rank and the deepest ply, the table's stand-in
// with no nodes, and no line for the reports that have none.
TEST(UciInfoLine, EveryKindOfReport) {
    using qmtest::sq;
    const Move line[3] = {makeMoveWord(sq("e2"), sq("e4"), kPawn), makeMoveWord(sq("e7"), sq("e8"), kPawn, kQueen),
                          makeDropWord(kKnight, sq("f7"))};
    const auto report = [&line](ReportKind kind, int depth, int score, long long nodes, int count) {
        return SearchInfo{.kind = kind, .depth = depth, .score = score, .nodes = nodes / 4, .pv = line,
                          .pvCount = count, .allNodes = nodes, .move = line[0]};
    };
    SearchInfo ranked = report(ReportKind::Thinking, 9, 21, 5000, 2);
    ranked.multiPv = 3;
    ranked.selDepth = 17;
    ranked.hashPermille = 423;
    SearchInfo shallowSel = report(ReportKind::Thinking, 9, 21, 5000, 2);
    shallowSel.selDepth = 4;  // seldepth is never shown below the depth
    const struct {
        const char* what;
        SearchInfo info;
        int elapsedMs;
        const char* expected;
    } cases[] = {
        {"centipawns", report(ReportKind::Thinking, 5, 34, 98765, 1), 500,
         "info depth 5 seldepth 5 multipv 1 score cp 34 nodes 98765 nps 197530 hashfull 0 time 500 pv e2e4\n"},
        {"promotion and drop", report(ReportKind::Thinking, 6, -12, 1000, 3), 250,
         "info depth 6 seldepth 6 multipv 1 score cp -12 nodes 1000 nps 4000 hashfull 0 time 250 pv e2e4 e7e8q N@f7\n"},
        {"mate in 3", report(ReportKind::Thinking, 8, 29970, 10, 1), 10,
         "info depth 8 seldepth 8 multipv 1 score mate 3 nodes 10 nps 1000 hashfull 0 time 10 pv e2e4\n"},
        {"mated in 2", report(ReportKind::Thinking, 8, -29980, 10, 1), 10,
         "info depth 8 seldepth 8 multipv 1 score mate -2 nodes 10 nps 1000 hashfull 0 time 10 pv e2e4\n"},
        {"third line, deep, table filling", ranked, 1000,
         "info depth 9 seldepth 17 multipv 3 score cp 21 nodes 5000 nps 5000 hashfull 423 time 1000 pv e2e4 e7e8q\n"},
        {"seldepth below the depth", shallowSel, 1000,
         "info depth 9 seldepth 9 multipv 1 score cp 21 nodes 5000 nps 5000 hashfull 0 time 1000 pv e2e4 e7e8q\n"},
        {"no line, no time yet", report(ReportKind::Thinking, 3, -5, 10, 0), 0,
         "info depth 3 seldepth 3 multipv 1 score cp -5 nodes 10 nps 10000 hashfull 0 time 0\n"},
        {"a clock behind the go", report(ReportKind::Thinking, 3, 0, 10, 0), -4,
         "info depth 3 seldepth 3 multipv 1 score cp 0 nodes 10 nps 10000 hashfull 0 time 0\n"},
        {"already searched", report(ReportKind::AlreadySearched, 7, -15, 555, 0), 20,
         "info depth 7 seldepth 7 multipv 1 score cp -15 nodes 0 nps 0 hashfull 0 time 20 pv e2e4\n"},
        {"no move", report(ReportKind::NoMove, 0, kNoScore, 0, 0), 5, ""},
        {"status", report(ReportKind::Status, 4, 0, 77, 0), 5, ""},
        {"result", report(ReportKind::Result, 9, 40, 900, 3), 5, ""},
        {"closing line of a stopped search", report(ReportKind::Whisper, 9, 40, 900, 3), 5,
         "info depth 9 seldepth 9 multipv 1 score cp 40 nodes 900 nps 180000 hashfull 0 time 5 pv e2e4 e7e8q N@f7\n"},
    };
    for (const auto& c : cases) {
        char text[512];
        const std::size_t n = uciInfoLine(c.info, c.elapsedMs, text, sizeof text);
        EXPECT_EQ(std::string(text), c.expected) << c.what;
        EXPECT_EQ(n, std::strlen(c.expected)) << c.what;
    }
}

}  // namespace
