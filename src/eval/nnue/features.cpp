/*
 * Lists the net inputs a position sets from one view: each colour's board pieces, then its hand.
 */
#include "eval/nnue/features.h"

#include "board/attacks.h"

namespace nnue {

int activeFeatures(const Board& b, Colour view, std::uint16_t* out) {
    int n = 0;
    for (Colour c = kWhite; c <= kBlack; ++c) {
        Bitboard pieces = b.byColour[c];
        while (pieces) {
            const Square s = popLowest(pieces);
            out[n++] = std::uint16_t(boardFeature(view, c, b.squares[s], s));
        }
        for (PieceType t = kPawn; t <= kQueen; ++t) {
            // With a pawn cap of 16, 18 pawns in hand set only steps 0 to 15.
            const int count = b.holdings[c][t] < kHandCap[t] ? b.holdings[c][t] : kHandCap[t];
            for (int i = 0; i < count; ++i) out[n++] = std::uint16_t(handFeature(view, c, t, i));
        }
    }
    return n;
}

}  // namespace nnue
