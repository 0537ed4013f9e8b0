// The accumulators of a search: a ring of one entry per Board ply, each the
// feature layer's sums for both perspectives of the position at that ply.
//
// Nothing is pushed when a move is made: the Board already records what each
// move did (the move word, the captured piece, whether it was a promoted
// one, the en-passant square before it, the key before it; a null move leaves
// the key as it was), so an evaluation finds the nearest ply behind it whose
// entry is current and applies the moves from there on, each as a handful of
// weight rows added and subtracted. Plies searched but never evaluated cost
// nothing, and make/unmake and Board copies stay as they were.
//
// An entry is current for a ply when it was built for the same key and the
// same net, told by the net's generation (nnue/network.h): a net loaded
// since, or the other slot's net (a search of a bughouse board after one of
// a crazyhouse board), finds no entry current and builds afresh. The walk
// back stops at the search's root: the game's earlier plies may have had
// their hands changed between moves (bughouse), which the moves do not show,
// so the root itself is built from scratch when its entry is not current.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/nnue/features.h"
#include "eval/nnue/network.h"

namespace nnue {

// Plies kept: more than a search descends (48) plus the root.
constexpr int kAccumulatorPlies = 64;

struct Accumulator {
    alignas(64) std::int16_t values[2][kHidden];  // [perspective colour]
    std::uint64_t key;
    std::uint32_t generation;
    int ply;  // -1: never built
    // The hands of the position, for the thermometer steps of the next move.
    std::uint8_t hands[2][7];
};

struct AccumulatorStack {
    Accumulator entries[kAccumulatorPlies];
    long long refreshes = 0;  // entries built from scratch
    long long updates = 0;    // entries built from the ply before

    AccumulatorStack() { clear(); }
    void clear();
    Accumulator& at(int ply) { return entries[ply & (kAccumulatorPlies - 1)]; }
};

// The accumulator of b's position, brought up to date from the nearest
// current entry at or after `rootPly` (b.ply, or a ply of its history).
const Accumulator& currentAccumulator(const Network& net, const Board& b, AccumulatorStack& stack, int rootPly);

// Both perspectives' sums built from scratch into `into` (for the root and
// the tests).
void refreshAccumulator(const Network& net, const Board& b, Accumulator& into);

// The net's score of b for the side to move, in centipawns.
int evaluateNetwork(const Network& net, const Board& b, AccumulatorStack& stack, int rootPly);
int outputOf(const Network& net, const Accumulator& a, Colour sideToMove);

}  // namespace nnue
