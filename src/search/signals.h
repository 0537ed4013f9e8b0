// The front ends' hold on a running search: each command that must stop,
// restart or hurry the search raises its signals here. The search polls input
// itself, so these run on the search's own thread, between its nodes.
#pragma once

#include "board/types.h"
#include "search/context.h"

// Stops the running search or pondering; a sitting engine's pondering goes
// on until its partner sends what it waits for.
void interruptSearch(SearchContext& ctx);
// Stops the thinking and starts it again (the position or the clock changed).
void restartThinking(SearchContext& ctx);
// Plays the best move found so far ("?").
void requestMoveNow(SearchContext& ctx);
// The partner told the move to play: it ends any sit and the search, and the
// move routine plays it.
void takePartnerMove(SearchContext& ctx, Move m);
// A new game or a new position: the engine stops sitting, the running search
// ends with a move at once and is not restarted.
void resetSearchFlags(SearchContext& ctx);
