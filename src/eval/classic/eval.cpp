// The classic evaluation: the Board's running material and piece-square
// sums, board control, the hand-scaled king danger of both kings and, in
// bughouse, the pieces missing in hand (eval/shared/terms.h).
#include "eval/classic/eval.h"

#include "eval/shared/terms.h"

namespace classic {

int eval(const Board& b) {
    using namespace shared;
    // A king's danger is scaled by the hand of the side that attacks it.
    const int score = b.material + pieceSquareSum(b) + boardControl(b) - handKingDanger(b, kWhite) +
                      handKingDanger(b, kBlack) + missingInHand(b, kBlack) - missingInHand(b, kWhite);
    return b.sideToMove == kWhite ? score : -score;
}

}  // namespace classic
