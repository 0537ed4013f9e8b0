// The helper threads of the strong profile's search (lazy SMP): N - 1
// threads beside the main one search the same root, each in a context of its
// own, and share only the transposition table, so what one finds the others
// probe. Only the main thread's search counts: the helpers write nothing,
// read no input, never look at the clock or the game, and their results
// reach the main search through the table alone.
//
// The main context owns the pool. Its threads are made when the count is set
// (with the contexts, allocated then and never during a search) and sleep on
// a condition variable until a search hands them its root; the main thread
// stops them (a raised StopFlag, then a wait until every one is idle)
// before it reports its move.
//
// Nothing a command changes is touched by a helper while the command runs:
// the main thread stops the helpers before it interprets a line inside a
// search (HelpersPaused) and starts them again afterwards from the same root
// unless the command ended the search. So the settings, the partner's
// state, the learn tables, the table's age and the table itself (a "hash"
// reallocates it) are read by helpers only while nothing writes them. The
// front end leaves out the pause only for the commands it knows to change
// nothing of these (protocol/inert.h).
//
// What the pool relies on is checked where it could be broken, and a breach
// ends the process with a message: the table's wholesale changes refuse to
// run while helpers search (the pool marks that time, tables/tt.h), and a
// new root or a restart is refused unless every helper is idle.
#pragma once

#include "search/context.h"

// Threads the search of `main` runs on: 1 + its helpers.
int searchThreads(const SearchContext& main);

// Makes as many helpers as mode().threads asks for (each with a context of
// its own, made here), or ends those beyond it. Not while a search runs, as
// searchRunning says: a count set then takes effect at the next search, which
// calls this before it starts.
void followThreadCount(SearchContext& main);

// The helpers search main.board with the root moves list[0..n) until
// stopHelpers. Nothing without helpers. Their node counts are set back to 0
// before any of them wakes.
void startHelpers(SearchContext& main, const Move* list, int n);
// Raises every helper's stop and waits until all are idle; their node
// counts are then final until the next start.
void stopHelpers(SearchContext& main);
// The nodes (node searches and quiescence nodes) the helpers searched since
// the last start; 0 without helpers. Also while they search (each count is
// a relaxed atomic of its helper's context), as a count still growing;
// exact once stopHelpers has returned.
long long helperNodes(const SearchContext& main);

// No helper is searching (also true without helpers).
bool helpersIdle(const SearchContext& main);

// How often commands paused the helpers in the search the last start began
// (0 without helpers).
int helperPauses(const SearchContext& main);

// Held by the front end while it runs a command that arrived inside a
// search: the helpers stop for it, and take up the search again afterwards
// unless it raised the main search's stop.
class HelpersPaused {
public:
    explicit HelpersPaused(SearchContext& main);
    ~HelpersPaused();
    HelpersPaused(const HelpersPaused&) = delete;
    HelpersPaused& operator=(const HelpersPaused&) = delete;

private:
    SearchContext& main;
    bool paused;
};
