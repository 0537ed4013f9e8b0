// The strong profile's search: a principal variation search below the root
// (null windows after the first move, re-searched when they fail high), with
// the table's cut-offs only off the principal variation, mate-distance
// bounds, the null move, static-evaluation pruning near the leaves, late-move
// reductions and pruning, exchange pruning of captures and drops, a bounded
// check extension, and a quiescence search with exchange and delta pruning
// and checks in its first and third plies.
//
// Depths, scores and the mate convention are those of search.h: quarter
// plies, centipawns for the side to move, a mated node scores -30000 (in
// bughouse nearer 0 by the pieces missing in hand) and every node of the
// losing side steps its score 10 towards 0; a bughouse node without a move
// that a drop of the partner's piece may still save scores kBughouseStuck.
// The scores are relative to the node, so the table stores them as they are.
//
// The strong profile (search/strong/profile.cpp) hands the root search
// (root.cpp) the two root-move functions and pondering its reply search.
// Every function takes the SearchContext it works on.
#pragma once

#include "search/context.h"

// Node searches between two input polls of the main thread's search: with
// about as many quiescence nodes again, a command ("?", "stop", a move, a
// partner's tell) waits a few milliseconds at most.
constexpr int kStrongPollNodes = 2000;

// Searches ctx.board, on which the move into the node has been made, at
// `ply` plies from the root. `cutNode`: the node is expected to fail high
// (the null-window child of a principal variation node's later move, and
// every other child of an expected all-node).
int strongSearch(SearchContext& ctx, int alpha, int beta, int depth, int ply, bool cutNode);
// Captures (and, in the first and third ply, quiet checks) from ctx.board; every
// evasion when in check. `qply` counts the plies of quiescence so far.
int strongQuiesce(SearchContext& ctx, int alpha, int beta, int ply, int qply);

// The root moves of the strong profile, with the signature of
// searchFirstRootMove and searchRootMove (root.h): the first move in an
// aspiration window around the previous score, widened until the score lies
// inside it; every other move in a null window at the best score so far
// (late quiet moves reduced), re-searched with an open upper side when it
// beats it.
int strongFirstRootMove(SearchContext& ctx, Move m, int depth, int previousScore);
int strongRootMove(SearchContext& ctx, Move m, int depth, int previousScore);

// The late-move reduction, in quarter plies, of the `moveNumber`th legal move
// of a node `depth` quarter plies deep, before the node's adjustments.
int lateMoveReduction(int depth, int moveNumber);
