// What every self-play game is made of, crazyhouse or bughouse: the game's
// own random numbers, a standalone search at the fixed node count, the
// random start and the repetition count.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/score.h"
#include "datagen/selfplay.h"
#include "search/context.h"

// splitmix64: the game's own random numbers, the same on every machine, so
// that a game is fixed by (seed, index) alone.
class GameRandom {
public:
    GameRandom(std::uint64_t seed, std::uint32_t game)
        : state(seed * 0x9E3779B97F4A7C15ull ^ (game + 1) * 0xD1B54A32D192ED03ull) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % std::uint64_t(n)); }

private:
    std::uint64_t state;
};

struct Searched {
    Move best = kNoMove;
    int score = kNoScore;  // kNoScore for a single legal crazyhouse move, played unsearched
};

// Empties the transposition table and the search's histories, so that a
// game depends on its seed and index alone, not on the games before it.
void forgetEarlierGames(SearchContext& ctx);

// The strong profile's standalone root search of `game` (copied into
// ctx.board, its hands with it) up to `nodes` nodes.
Searched searchPosition(SearchContext& ctx, const Board& game, long long nodes);

// Sets `game` to the initial position under `rules` and plays a few random
// legal plies, drawn again while they leave a position without moves or one
// the first search scores beyond settings.openingScoreLimit.
void playRandomStart(SearchContext& ctx, const SelfPlaySettings& settings, GameRandom& random, Board& game,
                     Rules rules);

// The positions a game has stood in (key and side to move), for repetitions.
class PositionsSeen {
public:
    void add(const Board& b) { seen.emplace_back(b.hashKey, b.sideToMove); }
    // Times b's position stood in the game so far, its last addition included.
    int occurrences(const Board& b) const;

private:
    std::vector<std::pair<std::uint64_t, int>> seen;
};
