// The command interpreter: one input line (GUI, server interface, command
// files, command line) at a time, carried out on the main thread. A line that
// is no known command is taken as the opponent's move.
#pragma once

#include "board/types.h"

struct SearchContext;

// The search the commands steer: start-up attaches the engine's one context
// before the first line is read (tests attach theirs). Every front end reaches
// it here, since the console hands them bare lines.
void attachSearch(SearchContext& ctx);
SearchContext& engineSearch();

// Sets the search's thread count from a word ("threads", protocol 2's
// "cores", UCI's Threads): a whole number from 1 to kMaxSearchThreads, or
// else the nearest sane count (see threadCountFromText) and false, so the
// caller can say what was wrong. The helper threads follow at once, or, when
// a search runs, at the next search.
bool chooseThreads(const char* word);

// The state start-up leaves before the initialisation file runs, also for the
// tests and the fuzz driver: every setting at its default (no game, no
// partner, pondering allowed), the partner dialogue forgotten, the engine's
// search context with its signals lowered and its per-game state reset, and
// the initial position with the crazyhouse rules, and one search thread.
// Needs the attack tables.
void resetToStartUpState();
// A new game on gameBoard: the board reset, the game mode out of force, the
// partner's state and the learn horizon of the last game cleared, the table's
// age a step on and the search's per-game reset (resetForNewGame), which the
// board, below the tables and the search, cannot ask for.
void resetGameBoard();
// The game-level move (playMove) and take-back (takeBack), each with the
// table's age a step on or back when it is done, and a mating move ending the
// game: the game's own code moves the game through these (UCI's position sets
// the age for itself).
int playGameMove(Move m, int announce);
int takeBackGameMove();
// After a game move: when it mates (and no analysis runs) the result is
// announced and the game is over (force mode, no game in progress).
void endGameIfMated();

// Carries out one line (at most 511 characters, NUL-terminated; a trailing
// newline or carriage return is white space). Installed as the console's line
// handler at start-up: setLineHandler(interpretCommand).
void interpretCommand(char* line);

// True when the word (a line's first word) names one of the interpreter's
// commands rather than a move.
bool isInterpreterKeyword(const char* word);

// Reads bughouse holdings "[White's pieces][Black's pieces]" (piece letters
// P R N B Q in either case; the bracket pair decides the colour) and sets both
// hands of gameBoard. A malformed text changes nothing.
void parseHolding(const char* text);

// How a new game runs the personality file it picks: through the engine's
// search path by default; tests may install their own runner.
using CommandFileRunner = void (*)(const char* fileName);
extern CommandFileRunner commandFileRunner;
