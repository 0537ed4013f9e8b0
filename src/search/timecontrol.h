// The clock base both profiles' clocks start from, the bughouse clock guard,
// and the two entries the main loop calls, shared by both profiles:
// chooseMove when the engine is to move (with the bughouse team play: the
// pieces it assumes its partner will pass, and the sit and go tells), and
// ponder when the opponent is to move in crazyhouse, which searches each
// reply with the profile's reply search.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "search/context.h"

// ctx.times.allotted takes this value for a search without a clock.
constexpr double kNoTimeLimit = 100000000.0;

// The game's starting time (ctx.timeControl.startingClock), which the
// crazyhouse allocation adds to the engine's clock, is taken once per game,
// from whichever comes first after the board reset that starts it: the base
// time of a "level", Black's clock as a "time" or "otim" first gives it, or
// Black's clock at the engine's first decision. The ply plays no part, so a
// game that begins with an opening sent in force mode is timed as one played
// from move 1.

// The per-game state that a new game clears (ctx.timeControl.game, through
// resetForNewGame): the watch count, both totals, the turn and the starting
// clock's record (the next game takes its own).
void resetTimeControl(SearchContext& ctx);

// The time control's base time ("level"): the game's starting clock from now on.
void setStartingClock(SearchContext& ctx, int ms);
// The increment per move of the time control, in milliseconds (never negative).
void setIncrement(SearchContext& ctx, int ms);
// Black's clock as the game first shows it: becomes the starting clock unless
// the game already has one.
void takeStartingClock(SearchContext& ctx, int blackClockMs);

// True when the time allotted to the current search is used up, measured from
// the board's clock stamp (the last move or turn change of the game), not from
// the start of the search. Always asked about gameBoard.
bool timeIsUp(const SearchContext& ctx, const Board& b);

// The bughouse clock guard. While the engine waits during its turn (for a
// piece, a long mate, a defence against mate, or because its partner said
// "sit") its clock runs; the wait ends and a move is played once the clock is
// down to the reserve that sitReserveMs gives for the clocks at the start of
// the turn:
// - ahead on time (own >= opp): sitting costs nothing while the engine's
//   clock stays above the opponent's, whose clock stands still; it may sit
//   its lead away and a quarter of the opponent's time more;
// - behind: the opponent can out-sit it, so it sits a quarter of its time
//   shrunk by own / opp, the less the further behind;
// - never below kSitReserveMinMs, a few seconds for the search and the move
//   that follow and for the moves after them.
constexpr int kSitReserveMinMs = 3000;
constexpr int kSitSharePercent = 25;
int sitReserveMs(int ownMs, int oppMs);
// The engine's time left in its turn: its clock as "time" last gave it, less
// the time since its turn began (or since that "time", if it came later).
int ownClockLeftMs(SearchContext& ctx);

// The clock base every profile's clock starts from (search/classic/clock.h,
// search/strong/clock.h): the limits it keeps: no limit under "sd" or in
// analysis, most of the fixed time per move under "st". True when one of
// them set ctx.times.allotted.
bool allocateFixedLimits(SearchContext& ctx);

// The part of a fixed time per move (UCI movetime, xboard st) that a search
// may use: a little is kept back for the answer to travel.
int moveTimeBudget(int ms);

// The engine's move decision for gameBoard's side to move; fills out with the
// move to play (the caller plays it only if it is a real move).
void chooseMove(SearchContext& ctx, Move& out);
// How many times chooseMove has returned: a caller that sees the count move
// on while the engine is still to move knows the move was not played.
int moveDecisionsMade(const SearchContext& ctx);

// Thinks on the opponent's time (crazyhouse) until a command stops it, filling
// the transposition table for the next root search. Never plays a move.
void ponder(SearchContext& ctx);
