/*
 * Plays one game as a loop of search, filter and move, and turns the kept positions into training
 * records. Each turn tests for the end of the game first, then searches, then may end the game by
 * resignation, and only after that records the position and plays the move. Records are written
 * with result 0 and patched once the outcome is known, so they are final only when
 * playSelfPlayGame returns.
 */
#include "datagen/selfplay.h"

#include <memory>

#include "board/score.h"
#include "core/settings.h"
#include "datagen/gameplay.h"
#include "movegen/legality.h"
#include "search/search.h"
#include "search/strong/order.h"

void pinSelfPlaySettings() {
    resetParameters();
    editParams().sd = 0;
    chooseProfile(Profile::Strong);
    editMode().threads = 1;
    editMode().learning = false;
    editMode().analyzeMode = false;
    editMode().ratingDiff = 0;
}

bool keepsPosition(const Board& b, int ply, int score, Move best, const SelfPlaySettings& settings) {
    if (ply < settings.firstKeptPly || score == kNoScore || isMateScore(score) || !isRealMove(best)) return false;
    if (sideToMoveInCheck(b)) return false;
    return !isCaptureMove(b, best) && movePromotion(best) == kEmpty;
}

GameOutcome playSelfPlayGame(SearchContext& ctx, const SelfPlaySettings& settings, std::uint64_t seed,
                             std::uint32_t gameIndex, std::vector<PositionRecord>& out,
                             const KeptPositionObserver& observer) {
    // Comes before the random start, which already searches in ctx.
    forgetEarlierGames(ctx);
    GameRandom random(seed, gameIndex);
    const auto owned = std::make_unique<Board>();
    Board& game = *owned;
    playRandomStart(ctx, settings, random, game, Rules::Crazyhouse);

    // The vector may hold records from before this game; only those from here on get its result.
    const std::size_t first = out.size();
    PositionsSeen seen;
    GameOutcome outcome;
    int whiteAhead = 0, blackAhead = 0;  // plies in a row a side's searches saw it winning
    Move list[kMaxMoves];
    for (;;) {
        const int ply = game.ply - 1;
        outcome.plies = ply;
        // Added before the count below, so the third occurrence includes the position now on the
        // Board.
        seen.add(game);
        if (generateLegalMoves(game, list) == 0) {
            const bool mated = sideToMoveInCheck(game);
            outcome.end = mated ? GameEnd::Mate : GameEnd::Stalemate;
            outcome.whiteResult = !mated ? 0 : game.sideToMove == kWhite ? -1 : 1;
            break;
        }
        if (seen.occurrences(game) >= 3) {
            outcome.end = GameEnd::Repetition;
            break;
        }
        if (ply >= settings.moveCap || !boardHasRoom(game)) {
            outcome.end = GameEnd::MoveCap;
            break;
        }
        const Searched s = searchPosition(ctx, game, settings.nodes);
        // A forced move played unsearched has no score and breaks both runs.
        if (s.score == kNoScore) {
            whiteAhead = blackAhead = 0;
        } else {
            // Scores are for the side to move, so -1250 with Black to move counts as 1250 for
            // White.
            const int white = game.sideToMove == kWhite ? s.score : -s.score;
            whiteAhead = white >= settings.resignScore ? whiteAhead + 1 : 0;
            blackAhead = white <= -settings.resignScore ? blackAhead + 1 : 0;
        }
        if (whiteAhead >= settings.resignPlies || blackAhead >= settings.resignPlies) {
            outcome.end = GameEnd::Resign;
            outcome.whiteResult = whiteAhead > 0 ? 1 : -1;
            break;
        }
        if (keepsPosition(game, ply, s.score, s.best, settings)) {
            // Encoded before makeMove, because the score and the side to move belong to the
            // position searched.
            out.push_back(encodeRecord(game, s.score, 0, ply, gameIndex));
            if (observer) observer(game, s.best, out.back());
        }
        game.makeMove(s.best);
    }
    // The result for each record's side to move (flags bit 0: Black).
    for (std::size_t i = first; i < out.size(); ++i) {
        const int black = out[i].bytes[38] & 1;
        // A White win stores 1 where White is to move and -1, the byte 0xFF, where Black is.
        out[i].bytes[39] = std::uint8_t(std::int8_t(black ? -outcome.whiteResult : outcome.whiteResult));
    }
    return outcome;
}
