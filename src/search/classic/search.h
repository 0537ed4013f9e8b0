// The classic profile's node search below the root and the capture
// quiescence search at its leaves: the original engine's, kept exact as the
// reference the classic bench signature guards (new search work goes into
// the strong profile). Fail-soft negamax with the transposition table, a null
// move, check/single-reply/recapture extensions, a reduction of quiet moves
// that neither check nor threaten, and a selective zone near the horizon
// where only good captures and quiet checks are searched. The root's search
// of each move is here too (root_moves.cpp).
//
// Depths, scores and the mate convention are those of search/search.h.
#pragma once

#include "board/types.h"
#include "search/context.h"
#include "search/search.h"

namespace classic {

constexpr int kNoStandPat = -10000;  // selective node that may not stand pat

enum class PhaseKind { AllCaptures, GoodCaptures, QuietChecks };

// Searches ctx.board, on which the move into the node has been made.
int alphaBeta(SearchContext& ctx, int alpha, int beta, int depth, int searchPly, int nullChild);
// One group of moves of a node; updates the node's window and best in place.
bool searchPhase(SearchContext& ctx, int& alpha, int& beta, int& best, Move& bestMove, PhaseKind kind, int depth,
                 int searchPly, Move hashMove);
// Good captures only, fail-soft; stands pat on eval.
int quiesce(SearchContext& ctx, int alpha, int beta, int searchPly);

// The root's search of one move: the first move of an iteration in a null
// window below the previous score, then open on the side it failed to; a
// later move in a null window at the best score (half a ply less when it
// neither checks, threatens nor answers a threat), again without the
// reduction when it beats it. The learned value of the position after the
// move scores it and comes off the allotted time.
int searchFirstRootMove(SearchContext& ctx, Move m, int depth, int previousScore);
int searchRootMove(SearchContext& ctx, Move m, int depth, int previousScore);

}  // namespace classic
