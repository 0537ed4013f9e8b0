// One self-play crazyhouse game of the strong profile at a fixed node count
// per move, from a start of a few random legal plies, and the positions of
// it that a learner should see, as training records (datagen/record.h).
//
// A game is fixed by its seed and index alone: the tables and the search's
// history are cleared before it, the search is standalone (no clock, no
// input, no output) and stops on its node count, and the random plies come
// from a generator of the game's own.
//
// Kept positions (the filter): from ply kFirstKeptPly on, the side to move not
// in check, a scored search (not a forced single move), no mate score, and a
// best move that is neither a capture nor a promotion: a learner of the
// static evaluation should see quiet positions, whose score the evaluation
// can know without a search.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "datagen/record.h"
#include "search/context.h"

struct SelfPlaySettings {
    long long nodes = 6000;     // per move (the strong search's count)
    int minRandomPlies = 4;     // the start: this many to maxRandomPlies random legal plies
    int maxRandomPlies = 8;
    int openingScoreLimit = 400;  // a start the first search scores beyond +-this is drawn again
    int firstKeptPly = 16;
    int moveCap = 400;         // plies; a game that reaches it is a draw
    int resignScore = 1200;    // a side the searches of resignPlies plies in a row
    int resignPlies = 6;       // see at least this far behind loses
};

// How a game ended; Stuck only in bughouse (datagen/bughouse.h).
enum class GameEnd { Mate, Stalemate, Repetition, MoveCap, Resign, Stuck };
constexpr int kGameEnds = 6;

struct GameOutcome {
    int whiteResult = 0;  // 1 White won, 0 draw, -1 Black won
    int plies = 0;
    GameEnd end = GameEnd::MoveCap;
};

// Called with every kept position (the game's Board before the move), the
// move the search chose and the record, whose result is still 0: the game
// has not ended yet.
using KeptPositionObserver = std::function<void(const Board&, Move, const PositionRecord&)>;

// Plays game `game` of the run seeded `seed` in ctx (its Board, tables and
// history are overwritten) and appends its kept positions, results filled
// in, to `out`.
GameOutcome playSelfPlayGame(SearchContext& ctx, const SelfPlaySettings& settings, std::uint64_t seed,
                             std::uint32_t game, std::vector<PositionRecord>& out,
                             const KeptPositionObserver& observer = nullptr);

// Whether a position and the search's answer to it pass the filter above.
bool keepsPosition(const Board& b, int ply, int score, Move best, const SelfPlaySettings& settings);

// The settings a generating run pins: the strong profile, one thread, no
// depth limit, no learning, analysis or rating bias.
void pinSelfPlaySettings();
