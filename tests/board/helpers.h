// Small helpers shared by the board tests: square names, move words read off a
// Board, and a fixture that builds the tables once.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "board/verify.h"
#include "support/coords.h"

using qmtest::moveOn;
using qmtest::sq;

inline Bitboard squaresOf(std::initializer_list<const char*> names) {
    Bitboard set = 0;
    for (const char* n : names) set |= Bitboard(1) << sq(n);
    return set;
}

inline void play(Board& b, std::initializer_list<const char*> moves) {
    for (const char* m : moves) b.makeMove(moveOn(b, m));
}

class BoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAttackTables(); }

    // A static Board: the record is large, and the engine's Boards are static too.
    static Board& board() {
        static Board b;
        return b;
    }

    void expectConsistent(const Board& b) {
        char why[kVerifyTextSize] = "";
        EXPECT_TRUE(verifyBoard(b, why)) << why;
    }
};
