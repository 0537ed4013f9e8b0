// Pieces that arrive during a search. In bughouse the partner's board passes
// pieces at any moment, and the server's "holding" may change a hand of the
// game while the engine searches its move: the search then starts again on
// the new hands, as a player looks again when the pocket changes. A repeat of
// the hands searched changes nothing.
//
// The cost is bounded: at most kMostArrivalRestarts restarts a turn, and a
// restarted move search keeps its move's budget, counted from the same clock
// stamp (the time already used counts; the clock does not start again), with
// at least kArrivalFloorShare of the budget left to it. The strong profile's
// aim is counted from the restart, never past that cap. The table and the
// history stay; the helper threads take up the new board as the search
// starts again.
#pragma once

#include "search/context.h"

constexpr int kMostArrivalRestarts = 3;
constexpr double kArrivalFloorShare = 0.25;

// A search of gameBoard's position starts (a pass of the move decision, the
// pondering): the game's hands are the ones it searches. A new turn starts
// the count of restarts again.
void watchArrivals(SearchContext& ctx);

// The game's hands were just set (the "holding" command). A running move
// search or pondering of the watched position whose hands they change stops
// and starts again; a search already stopping (a move, "?", its time) is left
// to end as it would.
void followArrivals(SearchContext& ctx);

// After the root search's time allocation: a search restarted for new hands
// gets its move's budget (above); any other records its own as the move's.
void keepArrivalBudget(SearchContext& ctx);

// True (once) when the pondering just ended was stopped for new hands: it is
// to start again on them.
bool takeArrivalRestart(SearchContext& ctx);
