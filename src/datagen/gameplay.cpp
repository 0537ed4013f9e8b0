/*
 * Supplies the steps of a self-play game: clearing what earlier games left in the context, drawing
 * a random start, searching a position with a node budget and counting repeated positions.
 * playRandomStart uses searchPosition to throw out lopsided starts. A search works on a copy in
 * ctx.board, so the game's own board stays untouched.
 */
#include "datagen/gameplay.h"

#include <cstring>

#include "board/setup.h"
#include "movegen/legality.h"
#include "search/root.h"
#include "search/strong/order.h"
#include "tables/tt.h"

void forgetEarlierGames(SearchContext& ctx) {
    ttClear();
    historyReset(ctx.history);
    resetStrongState(ctx.strong);
}

Searched searchPosition(SearchContext& ctx, const Board& game, long long nodes) {
    game.copyBoard(ctx.board);
    ctx.board.engineColour = ctx.board.sideToMove;
    ctx.counters = NodeCounters{};
    ctx.signals.stopSearch = ctx.signals.searchAgain = ctx.signals.moveNow = false;
    RootOptions options;
    options.standalone = true;
    options.nodes = nodes;
    Searched s;
    rootSearch(ctx, kLastIteration + 1, s.best, s.score, options);
    ctx.signals.stopSearch = false;
    return s;
}

void playRandomStart(SearchContext& ctx, const SelfPlaySettings& settings, GameRandom& random, Board& game,
                     Rules rules) {
    Move list[kMaxMoves];
    constexpr int kTries = 50;
    for (int attempt = 0;; ++attempt) {
        std::memset(static_cast<void*>(&game), 0, sizeof game);
        useRules(game, rules);
        placeInitialPosition(game);
        const int span = settings.maxRandomPlies - settings.minRandomPlies + 1;
        // With limits 4 and 7 span is 4, so the draw adds 0 to 3 plies.
        const int plies = settings.minRandomPlies + (span > 1 ? random.below(span) : 0);
        bool dead = false;
        for (int i = 0; i < plies && !dead; ++i) {
            const int n = generateLegalMoves(game, list);
            if (n == 0)
                dead = true;
            else
                game.makeMove(list[random.below(n)]);
        }
        // A start without a legal move is retried even past kTries, so the returned board has one.
        if (dead || generateLegalMoves(game, list) == 0) continue;
        if (attempt + 1 >= kTries) return;  // take what came rather than loop on
        const Searched s = searchPosition(ctx, game, settings.nodes);
        if (s.score != kNoScore && s.score >= -settings.openingScoreLimit && s.score <= settings.openingScoreLimit)
            return;
    }
}

int PositionsSeen::occurrences(const Board& b) const {
    int n = 0;
    // The same key with the other side to move is not a repeat.
    for (const auto& [key, side] : seen) n += key == b.hashKey && side == b.sideToMove;
    return n;
}
