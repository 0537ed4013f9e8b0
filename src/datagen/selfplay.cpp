#include "datagen/selfplay.h"

#include <cstring>
#include <memory>
#include <utility>

#include "board/score.h"
#include "board/setup.h"
#include "core/settings.h"
#include "movegen/legality.h"
#include "search/root.h"
#include "search/search.h"
#include "search/strong/order.h"
#include "tables/tt.h"

namespace {

// splitmix64: the game's own random numbers, the same on every machine.
class GameRandom {
public:
    GameRandom(std::uint64_t seed, std::uint32_t game) : state(seed * 0x9E3779B97F4A7C15ull ^ (game + 1) * 0xD1B54A32D192ED03ull) {}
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
    int score = kNoScore;  // kNoScore for a single legal move, played unsearched
};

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

// The start: the initial position and a few random legal plies, drawn again
// while they leave a position without moves or one the search finds lopsided.
void playRandomStart(SearchContext& ctx, const SelfPlaySettings& settings, GameRandom& random, Board& game) {
    Move list[kMaxMoves];
    constexpr int kTries = 50;
    for (int attempt = 0;; ++attempt) {
        std::memset(static_cast<void*>(&game), 0, sizeof game);
        useCrazyhouseRules(game);
        placeInitialPosition(game);
        const int span = settings.maxRandomPlies - settings.minRandomPlies + 1;
        const int plies = settings.minRandomPlies + (span > 1 ? random.below(span) : 0);
        bool dead = false;
        for (int i = 0; i < plies && !dead; ++i) {
            const int n = generateLegalMoves(game, list);
            if (n == 0)
                dead = true;
            else
                game.makeMove(list[random.below(n)]);
        }
        if (dead || generateLegalMoves(game, list) == 0) continue;
        if (attempt + 1 >= kTries) return;  // take what came rather than loop on
        const Searched s = searchPosition(ctx, game, settings.nodes);
        if (s.score != kNoScore && s.score >= -settings.openingScoreLimit && s.score <= settings.openingScoreLimit)
            return;
    }
}

// Times the position (key and side to move) stood in the game so far, this
// time included.
int occurrences(const std::vector<std::pair<std::uint64_t, int>>& seen, const Board& b) {
    int n = 0;
    for (const auto& [key, side] : seen) n += key == b.hashKey && side == b.sideToMove;
    return n;
}

}  // namespace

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
    ttClear();
    historyReset(ctx.history);
    resetStrongState(ctx.strong);
    GameRandom random(seed, gameIndex);
    const auto owned = std::make_unique<Board>();
    Board& game = *owned;
    playRandomStart(ctx, settings, random, game);

    const std::size_t first = out.size();
    std::vector<std::pair<std::uint64_t, int>> seen;
    GameOutcome outcome;
    int whiteAhead = 0, blackAhead = 0;  // plies in a row a side's searches saw it winning
    Move list[kMaxMoves];
    for (;;) {
        const int ply = game.ply - 1;
        outcome.plies = ply;
        seen.emplace_back(game.hashKey, game.sideToMove);
        if (generateLegalMoves(game, list) == 0) {
            const bool mated = sideToMoveInCheck(game);
            outcome.end = mated ? GameEnd::Mate : GameEnd::Stalemate;
            outcome.whiteResult = !mated ? 0 : game.sideToMove == kWhite ? -1 : 1;
            break;
        }
        if (occurrences(seen, game) >= 3) {
            outcome.end = GameEnd::Repetition;
            break;
        }
        if (ply >= settings.moveCap || !boardHasRoom(game)) {
            outcome.end = GameEnd::MoveCap;
            break;
        }
        const Searched s = searchPosition(ctx, game, settings.nodes);
        if (s.score == kNoScore) {
            whiteAhead = blackAhead = 0;
        } else {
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
            out.push_back(encodeRecord(game, s.score, 0, ply, gameIndex));
            if (observer) observer(game, s.best, out.back());
        }
        game.makeMove(s.best);
    }
    // The result for each record's side to move (flags bit 0: Black).
    for (std::size_t i = first; i < out.size(); ++i) {
        const int black = out[i].bytes[38] & 1;
        out[i].bytes[39] = std::uint8_t(std::int8_t(black ? -outcome.whiteResult : outcome.whiteResult));
    }
    return outcome;
}
