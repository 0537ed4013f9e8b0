// Shared set-up for the evaluation tests: the start-up tables built once, a
// Board reset to the initial position under crazyhouse rules, and positions
// reached by playing coordinate moves ("e2e4", "N@f3", "e7e8q").
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/attacks.h"
#include "eval/classic/eval.h"
#include "eval/classic/movetests.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"
#include "movegen/legality.h"
#include "core/settings.h"
#include "support/coords.h"

namespace evaltest {

using qmtest::sq;

// Plays the moves with the Board's make routine, each checked for legality
// first (which, like a search node, records the capture ordering's best gain
// at the ply before the move).
inline ::testing::AssertionResult play(Board& b, const char* moves) {
    std::istringstream in(moves);
    std::string text;
    while (in >> text) {
        const Move m = qmtest::moveOn(b, text);
        if (!isLegalMove(b, m)) return ::testing::AssertionFailure() << "illegal move " << text << " in " << moves;
        b.makeMove(m);
    }
    return ::testing::AssertionSuccess();
}

// From- and to-square of the last move of a move text.
inline Square lastFrom(const char* moves) {
    std::string s(moves);
    std::string last = s.substr(s.find_last_of(' ') + 1);
    return last[1] == '@' ? kDropFrom : sq(last.c_str());
}
inline Square lastTo(const char* moves) {
    std::string s(moves);
    std::string last = s.substr(s.find_last_of(' ') + 1);
    return sq(last.c_str() + 2);
}

inline Board& testBoard() {
    static Board b;  // far too large for the stack
    return b;
}

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool built = false;
        resetAllSettings();
        if (!built) {
            // The start-up order: attack tables, king zones, piece-square
            // tables with the default defactor.
            initAttackTables();
            buildKingZones();
            buildPieceSquareTables();
            built = true;
        }
        b.resetBoard();
        useCrazyhouseRules(b);
    }
    void TearDown() override { resetAllSettings(); }

    Board& b = testBoard();
};

}  // namespace evaltest
