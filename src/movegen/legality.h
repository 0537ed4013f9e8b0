// Legal moves, check and mate.
#pragma once

#include "movegen/movegen.h"

// Every legal move of the side to move into `out` (room for kMaxMoves words):
// captures by descending exchange score, then non-captures, then rook and
// bishop promotions. Writes no end mark. Makes and unmakes each pseudo-legal
// move; the Board is left as it was, apart from bestCaptureGain at its ply.
// The targets order the non-captures (the search passes its own).
int generateLegalMoves(Board& b, MoveList out, const HistoryTargets& targets = kInitialHistoryTargets);
// True if the word is, bit for bit, one of the legal moves of the position.
bool isLegalMove(Board& b, Move m);
// Number of opponent pieces attacking colour c's king (0 = not in check).
int kingAttackers(const Board& b, Colour c);
inline bool sideToMoveInCheck(const Board& b) { return kingAttackers(b, b.sideToMove) != 0; }
// The side to move is in a check that no interposed piece can stop: double
// check, or a check by a knight or from a neighbouring square.
bool isUnblockableCheck(const Board& b);
// The side to move is mated. No stalemate: without check the game goes on. In
// bughouse a blockable check is never mate, since the partner may still pass a
// piece to drop between.
bool isMate(Board& b);
