// The process itself: start-up, the command files, the command line and the
// main loop that lets the engine move, ponder or watch the clock every 10 ms
// and otherwise drains the input queue.
#pragma once

#include "search/context.h"
#include "core/launch.h"

// The start-up sequence: signals, log, banner, random seed,
// attack/king-zone/piece-square tables, the start-up state of settings and
// game (resetToStartUpState), the hash tables (status 1 and "Not enough memory!" on
// standard error if they cannot be had) and finally the initialisation file.
// Also installs the hooks through which the lower layers call upward and
// attaches ctx, the engine's one search context, to them and the front ends.
void initialiseEngine(SearchContext& ctx);

// Every line of the command file `name`, found on the search path, goes to
// interpretCommand; nothing happens if no candidate opens.
void runCommandFile(const char* name);

// The four game-end lines, once per finished game while no partner is known
// and no analysis runs.
void sendGameEnd();

// The main loop's decision: the engine's move when it is on move, pondering
// in crazyhouse, the bughouse sit request, or the game-end lines. The fuzz
// driver runs it with its own polls, without the pause.
void moveOrWait(SearchContext& ctx);
// One iteration of the main loop: moveOrWait, a 10 ms pause and an input poll.
void mainLoopIteration(SearchContext& ctx);
[[noreturn]] void mainLoop(SearchContext& ctx);

// The process entry: "test"/"speedtest"/"bench"/"datagen" modes, or the engine
// (start-up, the command-line commands, then the main loop, which never
// returns). It owns the search context, allocated once here.
int processEntry(int argc, char** argv);
