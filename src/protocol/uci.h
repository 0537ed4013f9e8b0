// The UCI front end. The engine's own search, evaluation and time allocation
// do the work: "position" builds gameBoard from the start position or a FEN
// and plays the moves as game moves, "go" maps the UCI clock onto gameBoard's
// clocks (depth onto sd, infinite and ponder onto no limit) and runs the root
// search; its reports become "info" lines and the "bestmove" line, and
// everything the engine writes in its own dialect stays in the log only.
#pragma once

#include <cstddef>

#include "search/report.h"
#include "core/console.h"

// Switches to UCI: output goes through a filter to `downstream` (standard
// output in the program, a buffer in tests), the xboard modes are cleared so
// that the main loop stays idle, and the identification, the options and
// "uciok" are sent. The console is switched to handing lines over whole.
void enterUci(OutputSink downstream);
// A line as the console hands it over in UCI: the command, then (outside a
// search) the commands that waited for the search to end.
void uciInputLine(const char* line);
// One UCI command line. Inside a running search (from its input polls) only
// stop, ponderhit, isready, uci and quit act at once; position, go,
// ucinewgame and setoption wait until the search has answered its bestmove.
void uciCommand(const char* line);
// The polls' time test while UCI is spoken.
bool uciTimeIsUp();
// A report of the search while UCI is spoken: its info line (of a thinking
// line, a stopped search's closing line or the table's stand-in for the
// first iterations), the result's line kept for the ponder move, and the
// engine's own text for the log.
void uciReport(const SearchInfo& info);
// The info line of a report `elapsedMs` after the "go" (with its "\n"), or
// an empty text for the reports that have none. Returns the length.
std::size_t uciInfoLine(const SearchInfo& info, int elapsedMs, char* text, std::size_t size);
// True while a "go" is being carried out.
bool uciSearching();
// The output filter back to plain output and all UCI state cleared (tests).
void leaveUciForTests();
