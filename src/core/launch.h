// What start-up needs from the outside world before the engine proper runs:
// the engine's file names, the search path by which it finds its command
// files, the reading of a command file, and the turning of the command line
// into interpreter commands. Kept below the board so it is testable alone.
#pragma once

#include <cstdio>

#include "core/console.h"
#include "core/version.h"  // the engine's file names

constexpr int kPathSize = 512;

// The candidates for file `name` in search order: "$DB_DIRECTORY/name" (when
// set), "./name", "$HOME/name" (when set). Writes up to three paths into
// `paths` and returns their number. A candidate whose path does not fit in
// kPathSize bytes is left out rather than cut, so a cut path never opens a
// different file.
int searchPathCandidates(const char* name, char paths[3][kPathSize]);

// The first candidate that opens with `mode`, or nullptr.
FILE* openInSearchPath(const char* name, const char* mode);

// Hands every line of an open command file to `handler`: at most kLineSize-1
// characters at a time (a longer line arrives in pieces), each with its
// newline if it has one; the last pass at end of file hands over an empty
// line. Does not close the file.
void readCommandFile(FILE* file, LineHandler handler);

// Turns the command line into commands: an argument beginning with '-' starts
// a command (without the dash), and each directly following argument that does
// not begin with '-' is appended after one space. Arguments before the first
// dashed one are ignored. A command that would not fit in kLineSize-1
// characters is not handed over at all (a cut command could mean something
// else, such as a smaller number); `rejected`, if given, is told about it.
// Returns the number of commands handed over.
int commandLineToCommands(int argc, char** argv, LineHandler handler,
                          void (*rejected)(const char* firstWord) = nullptr);
