// Small tools shared by the move generation tests: positions from text, moves
// as coordinate text, moves from text matched against the legal list, and a
// Board fixture.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "core/settings.h"
#include "support/legal.h"

namespace mgtest {

using qmtest::coordinateText;
using qmtest::findLegalMove;
using qmtest::playLegalMoves;
using qmtest::squareName;

inline std::vector<std::string> texts(const Move* list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(coordinateText(list[i]));
    return out;
}

inline std::vector<Move> legalMoves(Board& b) {
    Move list[kMaxMoves];
    int n = generateLegalMoves(b, list);
    return std::vector<Move>(list, list + n);
}

// All pseudo-legal moves in the order the legal list examines them.
inline std::vector<Move> pseudoLegalMoves(const Board& b) {
    Move list[kMaxMoves];
    int n = generateCaptures(b, list);
    n += generateNonCaptures(b, list + n);
    n += generateUnderpromotions(b, list + n);
    return std::vector<Move>(list, list + n);
}

// Every test starts from initialised tables, the crazyhouse rules and the
// preferred targets in their initial state.
class BoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool tablesReady = false;
        if (!tablesReady) {
            initAttackTables();
            tablesReady = true;
        }
    }
    void SetUp() override {
        placeInitialPosition(board);
        useCrazyhouseRules(board);
    }

    void setup(const char* text) { ASSERT_TRUE(setupPosition(board, text)) << text; }
    void bughouse() {
        useBughouseRules(board);
    }

    static Board board;
    // The preferred targets the quiet moves are listed by.
    HistoryTargets targets = kInitialHistoryTargets;
};
inline Board BoardTest::board;

}  // namespace mgtest
