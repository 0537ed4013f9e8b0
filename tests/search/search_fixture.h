// Shared set-up for the search tests: the start-up tables once, a captured
// output channel, a frozen clock, and positions given as a FEN-like text
// followed by moves in coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "eval/classic/eval.h"
#include "eval/classic/movetests.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"
#include "movegen/legality.h"
#include "search/classic/search.h"
#include "search/root.h"
#include "search/search.h"
#include "search/strong/search.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "support/legal.h"
#include "support/engine.h"
#include "tables/tt.h"

namespace searchtest {

inline std::string captured;
inline void captureOutput(const char* text, std::size_t length) { captured.append(text, length); }
inline int linesSeen = 0;
inline void countLine(char*) { ++linesSeen; }

using qmtest::ctx;
using qmtest::findLegalMove;

class SearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(qmtest::prepareEngineOnce());
    }

    void SetUp() override {
        captured.clear();
        setOutputSink(captureOutput);
        resetAllSettings();
        ctx().signals = SearchSignals{};
        resetQueueForTests();
        linesSeen = 0;
        setLineHandler(countLine);
        freezeClock(1000000);
        ctx().times.allotted = kNoTimeLimit;  // the polls stop a search whose time is up
        ttClear();
        historyReset(ctx().history);
        resetCounters();
    }

    void TearDown() override {
        setOutputSink(nullptr);
        unfreezeClock();
        ctx().signals.stopSearch = false;
    }

    static void resetCounters() {
        ctx().counters.searches = ctx().counters.quiesces = ctx().counters.ttHits = 0;
        ttNewSlotCount = 0;
    }

    // Sets gameBoard (crazyhouse or bughouse rules) to the position and plays
    // the moves, then copies it into ctx().board.
    void setPosition(const char* fen, const char* moves = "", bool crazy = true) {
        if (crazy)
            useCrazyhouseRules(gameBoard);
        else
            useBughouseRules(gameBoard);
        ASSERT_TRUE(setupPosition(gameBoard, fen)) << fen;
        char word[16];
        const char* p = moves;
        while (*p) {
            while (*p == ' ') ++p;
            int k = 0;
            while (*p && *p != ' ' && k < 15) word[k++] = *p++;
            word[k] = '\0';
            if (k == 0) break;
            Move m = findLegalMove(gameBoard, word);
            ASSERT_TRUE(isRealMove(m)) << "no legal move " << word;
            gameBoard.makeMove(m);
        }
        gameBoard.clockMs[kWhite] = 600000;
        gameBoard.clockMs[kBlack] = 600000;
        gameBoard.stampClock();
        gameBoard.copyBoard(ctx().board);
    }

    // A fixed-depth root search of gameBoard as the move routine starts one:
    // fresh counters, a fresh copy, iterations 1 .. depth - 1.
    Move searchToDepth(int depth, int& score) {
        resetCounters();
        gameBoard.copyBoard(ctx().board);
        editParams().sd = depth;
        ctx().signals.stopSearch = ctx().signals.searchAgain = ctx().signals.moveNow = false;
        Move best = kNoMove;
        rootSearch(ctx(), 32, best, score);
        return best;
    }
};

// Parses the "Found move:" summary.
struct Summary {
    std::string move;
    int score = 0, fply = -1;
    long long searches = -1, quiesces = -1;
    bool found = false;
};
inline Summary parseSummary(const std::string& out) {
    Summary s;
    auto at = out.rfind("Found move: ");
    if (at == std::string::npos) return s;
    char move[16];
    if (std::sscanf(out.c_str() + at, "Found move: %15s %d fply: %d  searches: %lld quiesces: %lld", move, &s.score,
                    &s.fply, &s.searches, &s.quiesces) == 5) {
        s.move = move;
        s.found = true;
    }
    return s;
}

// A full-width negamax over the legal moves to `depth` quarter plies, with the
// strong search's quiescence at its leaves and the search's mate convention:
// the score a plain principal variation search must find.
inline int minimax(SearchContext& c, int depth, int ply) {
    if (depth < 4) return strongQuiesce(c, kNoScore, -kNoScore, ply, 0);
    Board& b = c.board;
    Move list[kMaxMoves];
    const int n = generateLegalMoves(b, list);
    int best = n == 0 ? kMatedScore : kNoScore;
    for (int i = 0; i < n; ++i) {
        b.makeMove(list[i]);
        const int v = -minimax(c, depth - 4, ply + 1);
        b.unmakeMove();
        if (v > best) best = v;
    }
    return best <= -kMateScoreBound ? best + kMateStep : best;
}

}  // namespace searchtest
