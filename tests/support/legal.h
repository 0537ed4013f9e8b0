// Moves from coordinate text matched against the legal move list, for tests of
// the move generator and everything above it.
#pragma once

#include <string>

#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "support/coords.h"

namespace qmtest {

// The legal move of b that the text names (promotion letter in either case),
// or kNoMove.
inline Move findLegalMove(Board& b, std::string text) {
    if (text.size() > 4) text[4] = char(text[4] | 0x20);
    if (text.size() >= 4 && text[1] == '@') text[0] = char(text[0] & ~0x20);
    Move list[kMaxMoves];
    const int n = generateLegalMoves(b, list);
    for (int i = 0; i < n; ++i)
        if (coordinateText(list[i]) == text) return list[i];
    return kNoMove;
}

}  // namespace qmtest

namespace qmtest {

// Plays space-separated coordinate moves, each matched against the legal
// list; false at the first one that is not legal.
inline bool playLegalMoves(Board& b, const std::string& line) {
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        const Move m = findLegalMove(b, word);
        if (!isRealMove(m)) return false;
        b.makeMove(m);
    }
    return true;
}

}  // namespace qmtest
