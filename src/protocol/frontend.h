// The line dispatcher in front of the command interpreter. At protocol
// level 1 (the default) every line goes to interpretCommand exactly as
// before; "protocol N" selects the level; at level 2 each line is offered to
// the protocol-2 layer first. When the first line read from standard input
// is "uci", the process speaks UCI from then on.
#pragma once

#include "core/console.h"

class SearchHost;
struct SearchContext;

// Lines of command files and of the command line.
void frontendCommand(char* line);
// Lines from standard input (the console's line handler).
void frontendInputLine(char* line);
// The one place the engine is wired: attaches ctx to the commands, makes the
// front end ctx's search host (the UCI time limits or the game clock), and
// installs frontendInputLine as the line handler, the polls' pass hook
// (deferred pongs, then the search's share of the pass) and their input hold
// hook (lines wait while the owed pongs fill their buffer).
void installFrontend(SearchContext& ctx);
// The search host installFrontend wires in.
SearchHost& frontendHost();
// The polls' pass hook installFrontend installs: pongs that have fallen due,
// then searchPollPass of the attached search.
void frontendPollPass();
// True once the process has switched to UCI.
bool uciActive();
// Where UCI output goes once UCI is spoken: standard output unless a test
// installs its buffer (nullptr restores standard output).
void setUciOutputForTests(OutputSink sink);
// Back to the start-up state (tests): no line seen, no UCI, level 1.
void resetFrontend();
