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
#include "shell/settings.h"

namespace mgtest {

inline std::string squareName(Square s) { return {char('a' + fileOf(s)), char('1' + rankOf(s))}; }

// e2e4, e7e8q, P@e4 (the piece letter of a drop in upper case).
inline std::string moveText(Move m) {
    static const char kLetters[] = " PRNBQK";
    static const char kPromo[] = "  rnbq ";
    std::string t;
    if (isDrop(m)) {
        t += kLetters[movePieceType(m)];
        t += '@';
    } else {
        t += squareName(moveFrom(m));
    }
    t += squareName(moveTo(m));
    if (movePromotion(m)) t += kPromo[movePromotion(m)];
    return t;
}

inline std::vector<std::string> texts(const Move* list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(moveText(list[i]));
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

// The legal move whose coordinate text is `text`, or kNoMove.
inline Move findMove(Board& b, const std::string& text) {
    for (Move m : legalMoves(b))
        if (moveText(m) == text) return m;
    return kNoMove;
}

// Plays space-separated coordinate moves; false at the first one that is not
// legal.
inline bool playMoves(Board& b, const std::string& line) {
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        std::string word = line.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        Move m = findMove(b, word);
        if (!isRealMove(m)) return false;
        b.makeMove(m);
    }
    return true;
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
        savedVariant = crazyhouse;
        crazyhouse = 1;
        resetHistoryTargets();
        placeInitialPosition(board);
        useCrazyhouseRules(board);
    }
    void TearDown() override { crazyhouse = savedVariant; }

    void setup(const char* text) { ASSERT_TRUE(setupPosition(board, text)) << text; }
    void bughouse() {
        crazyhouse = 0;
        useBughouseRules(board);
    }

    static Board board;
    int savedVariant = 1;
};
inline Board BoardTest::board;

}  // namespace mgtest
