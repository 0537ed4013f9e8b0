// The benchmark: a fixed set of crazyhouse and bughouse positions, each
// searched to one fixed depth from cleared tables, so that the total node
// count is a signature of the search. A change that alters what the search
// does changes the signature; one that only makes it faster does not.
//
// Every position starts from the same state whatever ran before: the
// context's Board is cleared and set up from the position's text, the
// transposition table is aged empty, the context's history tables are reset
// and the engine parameters are the defaults. The search has no clock, reads no input (lines wait in the queue
// until the bench is over), prints no thinking lines, tells the partner
// nothing and consults no learn table.
//
// The game is left as it was: the bench never touches gameBoard, and the
// settings, flags and the context's node counters, allotted time and history
// tables it changes are put back when it ends. Only the transposition table is left empty (aged, as "go"
// and a new game leave it), so the game's next search finds nothing of its own.
#pragma once

#include "core/settings.h"
#include "search/context.h"

// The depth of the signature, as "sd" takes it: iterations 1 to
// kBenchDepth - 1 are searched.
constexpr int kBenchDepth = 10;
// The strong profile's search is far more selective: its signature is taken
// deeper, for about as many nodes.
constexpr int kStrongBenchDepth = 14;
// The depths "bench N" accepts, the same range as "sd" searches.
constexpr int kBenchMinDepth = 2;
constexpr int kBenchMaxDepth = 32;

struct BenchTotals {
    long long nodes = 0;  // alphaBeta calls plus quiescence nodes, as the summary counts them
    int ms = 0;
};

// Searches every position to `depth` with the profile's search and prints one
// line per position ("bench 3: e2e4 123456 nodes") and the closing line
// "bench: N nodes in T ms, K nps". Each profile has its signature
// (tests/bench.signature, tests/bench-strong.signature).
BenchTotals runBench(SearchContext& ctx, int depth, Profile profile = kDefaultProfile);

// The "bench [depth] [classic|strong]" command: the words (empty ones left
// out; the profile defaults to the engine's default, the depth to the profile's) are read and
// checked, then runBench. Refused with a message, searching nothing, while
// a search or analysis runs: the bench would take over the search's tables
// under it.
void benchCommand(SearchContext& ctx, const char* firstWord, const char* secondWord = "");
