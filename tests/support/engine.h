// The start-up tables and hooks a searching engine needs, for tests of the
// search and the layers above it, and small helpers on captured output.
#pragma once

#include <memory>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "eval/classic/eval.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"
#include "search/root.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "core/console.h"
#include "tables/tt.h"

namespace qmtest {

// The search context of the test executable, as start-up owns one for the
// process: allocated once, wired to the hooks by buildEngineTables (and to the
// front ends by the protocol fixtures).
inline SearchContext& ctx() {
    static const std::unique_ptr<SearchContext> context = std::make_unique<SearchContext>();
    return *context;
}

// The search's share of every polling pass, as the front end's pass hook runs
// it, for tests without the front end.
inline void searchPass() { searchPollPass(ctx()); }

// A new game as the front ends start one (resetGameBoard): the board reset,
// the table's age a step on and the search's per-game reset.
inline void newGame() {
    gameBoard.resetBoard();
    ttAgeBy(1);
    resetForNewGame(ctx());
}

// What start-up builds before the first board reset: attack tables, king
// zones, piece-square tables, the hash tables and the polls' pass hook, for
// ctx() (which has no host: the game clock times it).
inline bool buildEngineTables() {
    initAttackTables();
    buildKingZones();
    buildPieceSquareTables();
    if (ttAllocate(kDefaultTableBytes) != 0) return false;
    pollPassHook = searchPass;
    return true;
}

// The tables built and a crazyhouse game started, once per test process
// (a suite's SetUpTestSuite); false when the tables could not be built.
inline bool prepareEngineOnce() {
    static bool done = false;
    if (done) return true;
    done = true;
    if (!buildEngineTables()) return false;
    // The position keys are drawn by the board reset.
    useCrazyhouseRules(gameBoard);
    newGame();
    return true;
}

inline int countOf(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace qmtest
