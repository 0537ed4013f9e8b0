// The evaluation's pieces that both profiles use, named so that a call from
// either profile says it takes a shared part: board control, the king danger
// of a king scaled by the hand of the side that attacks it, the pieces a
// bughouse side misses in hand, the Board's piece-square sum (kept by the
// board from the tables of eval/shared/tables.h) and the kibitz breakdown.
//
// All of it reads the Board and the settings only: no state of its own, no
// allocation.
#pragma once

#include <cstddef>

#include "board/board.h"

namespace shared {

// Attackers over files c to g, White's less Black's, and the classic term
// made of it (x bcfactor).
int controlBalance(const Board& b);
int boardControl(const Board& b);
// The danger around `king` (>= 0), and the factor of the hand of `holder`
// (2..12) that scales it.
int kingDanger(const Board& b, Colour king);
int handFactor(const Board& b, Colour holder);
// The danger of `king` scaled by the hand of the side that attacks it.
inline int handKingDanger(const Board& b, Colour king) { return kingDanger(b, king) * handFactor(b, opposite(king)); }
// >= 0, bughouse only, while the partner may still pass pieces.
int missingInHand(const Board& b, Colour c);
// The piece-square values of the pieces on the board, White minus Black.
inline int pieceSquareSum(const Board& b) { return b.pieceSquare; }

// "#" when the side to move is mated, else the terms from the engine's point
// of view: "(M: %+i D: %+i C: %+i KW: %+i KB: %+i )" (material, piece-square
// sum, control, the two hand-scaled king dangers). At most `size`
// characters are written, the terminating NUL included: a buffer of
// kEvalBreakdownSize always holds the whole text, a smaller one gets it
// truncated, never overrun. The mate test generates moves on the Board,
// which is left as it was.
constexpr std::size_t kEvalBreakdownSize = 80;
void evalBreakdown(Board& b, char* text, std::size_t size);

}  // namespace shared
