// Squares, pieces and moves as coordinate text, for tests at every layer:
// "e4", "e2e4", "e7e8q" (promotion letter in either case), "N@f3".
#pragma once

#include <sstream>
#include <string>

#include "board/board.h"

namespace qmtest {

// Ply i (from 0) of a knight shuffle from the start position, which is back
// where it began every four plies: a game as long as a test needs.
inline const char* knightShuffle(int i) {
    static const char* const kMoves[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    return kMoves[i % 4];
}

inline Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

// "d4 e5 f6" as a set of squares.
inline Bitboard squareSet(const char* names) {
    std::istringstream in(names);
    std::string n;
    Bitboard set = 0;
    while (in >> n) set |= Bitboard(1) << sq(n.c_str());
    return set;
}

inline PieceType pieceOfLetter(char c) {
    switch (c | 0x20) {
        case 'p': return kPawn;
        case 'r': return kRook;
        case 'n': return kKnight;
        case 'b': return kBishop;
        case 'q': return kQueen;
        case 'k': return kKing;
        default: return kEmpty;
    }
}

inline std::string squareName(Square s) { return {char('a' + fileOf(s)), char('1' + rankOf(s))}; }

// e2e4, e7e8q, P@e4 (the piece letter of a drop in upper case).
inline std::string coordinateText(Move m) {
    static const char kLetters[] = " PRNBQK";
    static const char kPromo[] = "  rnbq ";
    std::string t = isDrop(m) ? std::string{kLetters[movePieceType(m)], '@'} : squareName(moveFrom(m));
    t += squareName(moveTo(m));
    if (movePromotion(m)) t += kPromo[movePromotion(m)];
    return t;
}

// The move word the text names on b, the moving piece read off the Board; no
// legality test.
inline Move moveOn(const Board& b, const std::string& text) {
    if (text.size() >= 4 && text[1] == '@') return makeDropWord(pieceOfLetter(text[0]), sq(text.c_str() + 2));
    const Square from = sq(text.c_str());
    const PieceType promo = text.size() > 4 ? pieceOfLetter(text[4]) : kEmpty;
    return makeMoveWord(from, sq(text.c_str() + 2), b.squares[from], promo);
}

}  // namespace qmtest
