// "bench" in the middle of a game, through the interpreter: the game, its
// settings and its search go on as if no bench had run, and a bench asked
// for while the engine ponders is refused without touching the search.
#include <algorithm>
#include <memory>
#include <cstring>

#include "board/verify.h"
#include "engine_fixture.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "search/root.h"

namespace qmtest {
namespace {

// Boards are large; the copies live outside the stack.
Board gameBefore;

// The settings and counters of a game that a bench must leave as they were.
std::vector<double> gameSettings() {
    const EngineParams& p = params();
    const GameMode& m = mode();
    return {double(p.sd),           double(p.capext),           double(p.checkext),  double(p.forceext),
            double(p.nullreduct),   double(gameBoard.isCrazyhouse()), double(m.forceMode), double(m.gameInProgress),
            double(m.analyzeMode),  double(m.ponderAllowed),    double(m.learning),  double(m.ratingDiff),
            double(ctx().signals.stopSearch),  double(ctx().signals.searchAgain),  double(ctx().signals.moveNow),    double(ctx().signals.pondering),
            double(ctx().counters.searches), double(ctx().counters.quiesces), double(ctx().counters.ttHits),
            ctx().times.allotted,
            double(params().pieceValue[kQueen])};
}

// True when no entry of the transposition table can be found or is of the
// current age: the table as ttClear leaves it.
bool tableAgedEmpty() {
    for (int side = 0; side < 2; ++side)
        for (std::uint64_t i = 0; i < ttEntries; ++i) {
            const TTEntry e = ttSlotEntry(ttTables[side][i]);
            if (e.keyLow != 0 || e.keyHigh != 0 || e.age() == ttAge) return false;
        }
    return true;
}

class BenchCommandTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        setLineHandler(interpretCommand);
        freezeClock(1000000);
    }

    // The engine's move decision, played as the main loop plays it; returns
    // everything written meanwhile (thinking, summary, the move).
    std::string engineMoves() {
        captured.clear();
        Move m = kNoMove;
        chooseMove(ctx(), m);
        EXPECT_TRUE(isLegalMove(gameBoard, m));
        playMove(m, 1);
        return captured;
    }

    void keepGame() { std::memcpy(static_cast<void*>(&gameBefore), &gameBoard, sizeof(Board)); }

    void expectGameKept() {
        char why[kVerifyTextSize] = "";
        EXPECT_TRUE(sameBoard(gameBefore, gameBoard, why)) << why;
        // Byte for byte: the moves, the undo records, the clocks and the
        // engine's colour too.
        EXPECT_EQ(std::memcmp(&gameBefore, &gameBoard, sizeof(Board)), 0);
    }
};

// The same game twice: once with a bench after White's second move, right
// before the engine's search for its answer, once with only the table emptied
// there (all a bench leaves changed). The search must come out the same to
// the node.
TEST_F(BenchCommandTest, ABenchBetweenMovesLeavesTheGameAsItWas) {
    for (const char* profile : {"classic", "strong"}) {
        SCOPED_TRACE(profile);
        std::string nextMove[2];
        for (int withBench = 0; withBench < 2; ++withBench) {
            SCOPED_TRACE(withBench ? "with a bench" : "without");
            resetEngine();
            runAll({std::string("profile ") + profile, "variant crazyhouse", "easy", "sd 8", "capext 3",
                    "qvalue 420", "time 30000", "otim 29000", "e2e4"});
            engineMoves();  // the history and the counters are the game's now
            run("d2d4");

            // Both profiles' move-order records: what the game's next search goes on from.
            const auto history = std::make_unique<HistoryTables>(ctx().history);
            const auto strong = std::make_unique<StrongSearchState>(ctx().strong);
            const auto learned = [](const auto& table) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(&table);
                return std::any_of(bytes, bytes + sizeof table, [](unsigned char c) { return c != 0; });
            };
            ASSERT_TRUE(learned(history->counters) || learned(history->quiet));
            keepGame();
            const std::vector<double> settings = gameSettings();

            if (withBench) {
                const std::string out = run("bench 8");
                EXPECT_NE(out.find(" nodes in "), std::string::npos) << out;
                expectGameKept();
                EXPECT_EQ(gameSettings(), settings);
                EXPECT_EQ(std::memcmp(history.get(), &ctx().history, sizeof(HistoryTables)), 0);
                EXPECT_EQ(std::memcmp(strong.get(), &ctx().strong, sizeof(StrongSearchState)), 0);
                EXPECT_TRUE(tableAgedEmpty());
            } else {
                ttClear();
            }

            nextMove[withBench] = engineMoves();
        }
        EXPECT_NE(nextMove[0].find("Found move: "), std::string::npos) << nextMove[0];
        EXPECT_EQ(nextMove[1], nextMove[0]);
    }
}

// The bench would take over the search's Board and tables under it: a
// "bench" that arrives in one of the pondering's polls is refused there, and
// the lines after it are carried out as usual.
TEST_F(BenchCommandTest, ABenchAskedForWhileTheEnginePondersIsRefused) {
    runAll({"variant crazyhouse", "sd 6", "e2e4"});
    engineMoves();
    keepGame();
    captured.clear();
    feedInput("bench 2\nforce\n");
    ponder(ctx());  // ends on "force"
    EXPECT_NE(captured.find("Error (not while searching or analysing): bench\n"), std::string::npos) << captured;
    EXPECT_EQ(captured.find("bench:"), std::string::npos) << captured;
    EXPECT_EQ(mode().forceMode, 1);
    EXPECT_EQ(queuedLineCount(), 0);
    expectGameKept();
}

}  // namespace
}  // namespace qmtest
