#include <cstring>

#include "board/board.h"
#include "notation/notation.h"
#include "protocol/interpreter.h"
#include "core/settings.h"

namespace {

// Piece letter of a hand, either case; 0 for anything else (the king included:
// a king is never in hand).
PieceType holdingPiece(char c) {
    const PieceType t = charToPiece(c);
    return t == kKing ? kEmpty : t;
}

// The hash keys carry one term per piece of a type in hand, for counts up to
// this many; a larger count has no key and cannot be a real hand.
constexpr int kMaxHeld = 16;

}  // namespace

void parseHolding(const char* text) {
    int counts[2][7] = {};
    const char* p = text;
    for (Colour c = kWhite; c <= kBlack; ++c) {
        p = std::strchr(p, '[');
        if (p == nullptr) return;
        ++p;
        for (; *p != ']'; ++p) {
            PieceType t = holdingPiece(*p);
            if (t == kEmpty) return;  // a foreign letter, or the text ended inside the brackets
            if (++counts[c][t] > kMaxHeld) return;
        }
        ++p;  // past the ']'
    }
    // A hand that grew got a piece from the partner's board, where a capture
    // was made: the partner is not sitting any more.
    bool arrived = false;
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kPawn; t <= kQueen; ++t) arrived |= counts[c][t] > gameBoard.holdings[c][t];
    // setHolding keeps material and the hash key in step with each count.
    // Pawn, rook, knight, bishop, queen: the piece codes run in that order.
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kPawn; t <= kQueen; ++t) gameBoard.setHolding(c, t, counts[c][t]);
    if (arrived && !gameBoard.isCrazyhouse()) partnerBoardMoved();
}
