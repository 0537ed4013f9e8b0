// The search's narrower generators: static exchange evaluation, capture
// ordering, check evasions and quiet contact/knight checks. They follow the
// move-list conventions of movegen.h (count returned, end mark after the last
// move, room for kMaxMoves words).
#pragma once

#include "movegen/movegen.h"

// What `side` wins on the move's to-square when both sides keep capturing
// there, cheapest attacker first, with x-rays through the pieces that have
// captured. Kings never join the exchange; a king capture counts the king as 0.
int exchangeScore(const Board& b, Colour side, Move m);
// The same for any move of `side`, drops included: a drop wins nothing and
// stands to lose the dropped piece.
int moveExchangeScore(const Board& b, Colour side, Move m);

// Good captures score at least this much in orderCaptures.
constexpr int kGoodCaptureScore = 20;

// Sorts the captures from `list` up to the end mark by exchange score, highest
// first (stable), records the best score (0 if none is positive) in
// b.bestCaptureGain[b.ply] and returns the position just past the last good
// capture, or `list` when there is none. Captures onto empty squares (en
// passant, promotion pushes) score a knight.
Move* orderCaptures(Board& b, MoveList list);

// Replies to a check; the side to move must be in check. Captures of a single
// checker by unpinned pieces (pawns capturing onto the last rank promote to
// queen, then knight) and king captures of unattacked pieces. The piece tested
// for a pin is lifted off its square and put back, so the Board ends unchanged.
int generateEvasionCaptures(Board& b, MoveList list);
// Blocks of a single distant checker by moves and drops, then king steps to
// unattacked empty squares.
int generateEvasionNonCaptures(const Board& b, MoveList list);

// Contact checks the enemy king alone could answer, and knight checks from
// unattacked squares, by moves and by drops onto empty squares.
int generateQuietChecks(const Board& b, MoveList list);
