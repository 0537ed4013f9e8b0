// Small helpers shared by the board tests: square names, move words read off a
// Board, and a fixture that builds the tables once.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "board/verify.h"

inline Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

inline Bitboard squaresOf(std::initializer_list<const char*> names) {
    Bitboard set = 0;
    for (const char* n : names) set |= Bitboard(1) << sq(n);
    return set;
}

// "e2e4", "e7e8q", "N@f3": the moving piece is read from the Board.
inline Move moveOn(const Board& b, const char* text) {
    static const char kLetters[] = " prnbqk";
    if (text[1] == '@') {
        PieceType t = PieceType(std::strchr(kLetters, text[0] | 0x20) - kLetters);
        return makeDropWord(t, sq(text + 2));
    }
    Square from = sq(text), to = sq(text + 2);
    PieceType promo = text[4] ? PieceType(std::strchr(kLetters, text[4]) - kLetters) : 0;
    return makeMoveWord(from, to, b.pieceAt(from), promo);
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
