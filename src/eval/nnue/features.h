// The net's inputs: which features a position sets, from each colour's view.
// The net numbers squares a1 = 0, b1 = 1, ..., h8 = 63 and pieces P N B R Q K
// as 0..5, and sees the board from the perspective's own side (Black's view
// has its ranks mirrored), so one set of weights serves both colours.
//   board: rel * 384 + type * 64 + square (rel 0 own piece, 1 the other's);
//   hand:  768 + rel * 32 + offset[type] + i for i < min(count, cap[type]),
//          a thermometer, so that the first pieces of a kind weigh apart from
//          the later ones and bughouse's larger hands clamp at the cap.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace nnue {

constexpr int kInputs = 832;
constexpr int kHidden = 256;
constexpr int kBoardFeatures = 768;
// Enough for any position: 32 pieces on the board and every hand at its caps.
constexpr int kMaxActiveFeatures = 32 + 2 * 32;

// The net's piece number of the engine's piece type (kPawn..kKing).
constexpr int kNetPiece[7] = {-1, 0, 3, 1, 2, 4, 5};
// Thermometer caps and offsets by engine piece type (pawn..queen).
constexpr int kHandCap[7] = {0, 16, 4, 4, 4, 4, 0};
constexpr int kHandOffset[7] = {0, 0, 24, 16, 20, 28, 0};

// The net's square of an engine square (file * 8 + rank) seen from `view`.
constexpr int netSquare(Colour view, Square s) {
    const int square = rankOf(s) * 8 + fileOf(s);
    return view == kWhite ? square : square ^ 56;
}

constexpr int boardFeature(Colour view, Colour owner, PieceType t, Square s) {
    return (owner == view ? 0 : 384) + kNetPiece[t] * 64 + netSquare(view, s);
}

// The i-th piece (from 0) of type t in owner's hand; only for i < kHandCap[t].
constexpr int handFeature(Colour view, Colour owner, PieceType t, int i) {
    return kBoardFeatures + (owner == view ? 0 : 32) + kHandOffset[t] + i;
}

// The features the position sets from `view`'s side, into `out`
// (kMaxActiveFeatures room); returns their number.
int activeFeatures(const Board& b, Colour view, std::uint16_t* out);

}  // namespace nnue
