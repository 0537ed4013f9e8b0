#include "search/bench.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "board/board.h"
#include "eval/nnue/network.h"
#include "movegen/movegen.h"
#include "notation/fen.h"
#include "notation/notation.h"
#include "search/profile.h"
#include "search/root.h"
#include "search/search.h"
#include "search/strong/order.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "tables/tt.h"

namespace {

struct BenchPosition {
    const char* fen;
    bool crazyhouse;  // else bughouse rules, the hands as the partner's game filled them
};

// Opening, middlegame with pieces in hand, tactics, a side in check and a late
// position, in both variants. Changing the list changes the signature.
constexpr BenchPosition kPositions[] = {
    // Crazyhouse: the start.
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1", true},
    // Crazyhouse middlegame: a pawn in Black's camp, pieces in both hands.
    {"3r3r/pkpbq1p1/2n1pn1p/3p4/2PP1B1b/2P2p1N/PP2QPPP/R3K2R[BPn] w KQ - 0 19", true},
    // Crazyhouse tactics: the queen on d6 falls to the rook on d1.
    {"N1b2k2/pp4rp/3qp3/5n2/4pRP1/2P3N1/P4K2/R2Q1B1R[BPPPPPbnppp] w - - 0 41", true},
    // Crazyhouse, White in check from the bishop on f2.
    {"3r3r/p2k2p1/P1bppn1p/3p1NN1/3P4/2P2P2/PP2Qb1P/R3K1R1[BPqbnpp] w Q - 0 31", true},
    // Crazyhouse, late: both kings open, hands full of pawns.
    {"N1b2kr1/pp2q1pp/3Pp3/5n1N/3BpRPp/2P3P1/P4K2/R2Q1B1R[BPPPnp] b - - 0 38", true},
    // Bughouse opening with a piece from the partner's game.
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[Np] w KQkq - 2 3", false},
    // Bughouse middlegame, large hands on both sides.
    {"r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1[QRNPbpp] w - - 0 8", false},
    // Bughouse, White in check along the open diagonal: blocks by drops.
    {"rnb1kbnr/pppp1ppp/8/4p3/4P2q/8/PPPP2PP/RNBQKBNR[NPp] w KQkq - 1 3", false},
};
constexpr int kPositionCount = int(sizeof kPositions / sizeof kPositions[0]);

// A variable (or array) that takes its saved value back when the bench ends.
// The copy is kept on the heap: the strong search's records run to megabytes.
template <typename T>
class Restored {
public:
    explicit Restored(T& place) : place(place), saved(std::make_unique<T>(place)) {}
    ~Restored() { place = *saved; }
    Restored(const Restored&) = delete;
    Restored& operator=(const Restored&) = delete;

private:
    T& place;
    std::unique_ptr<T> saved;
};

// Searches one position from a state that nothing before it has touched.
// Returns the best move; `nodes` gets the count, 0 for a position refused.
Move searchPosition(SearchContext& ctx, const BenchPosition& p, long long& nodes) {
    nodes = 0;
    // Nothing of an earlier search or game is left in the Board (the search
    // reads per-ply records such as bestCaptureGain of the root ply).
    std::memset(static_cast<void*>(&ctx.board), 0, sizeof ctx.board);
    useRules(ctx.board, p.crazyhouse ? Rules::Crazyhouse : Rules::Bughouse);
    const FenResult r = readFen(ctx.board, p.fen);
    if (r != FenResult::Ok) {
        outputf("bench: position refused (%s): %s\n", fenResultText(r), p.fen);
        return kNoMove;
    }
    ctx.board.engineColour = ctx.board.sideToMove;

    ttClear();
    historyReset(ctx.history);
    resetStrongState(ctx.strong);
    ctx.counters = NodeCounters{};
    ttNewSlotCount = 0;
    ctx.signals.stopSearch = ctx.signals.searchAgain = ctx.signals.moveNow = false;

    RootOptions options;
    options.standalone = true;
    Move best = kNoMove;
    int score = 0;
    rootSearch(ctx, kLastIteration + 1, best, score, options);
    // With helper threads the total is theirs too (and no signature).
    nodes = ctx.counters.searches + ctx.counters.quiesces + helperNodes(ctx);
    return best;
}

}  // namespace

BenchTotals runBench(SearchContext& ctx, int depth, Profile profile) {
    // What a game or a command may have set and the bench changes, put back
    // on the way out. The history tables and the strong search's records
    // (killers, continuation history) belong to the game too: its next search
    // goes on from them.
    const Restored<bool> keptAnalyze(editMode().analyzeMode), keptLearning(editMode().learning);
    const Restored<int> keptRating(editMode().ratingDiff);
    const Restored<Profile> keptProfile(editMode().profile);
    const Restored<bool> keptChosen(editMode().profileChosen);
    const Restored<EngineParams> keptParams(editParams());
    const bool keptStop = ctx.signals.stopSearch;
    const Restored<bool> keptAgain(ctx.signals.searchAgain), keptMoveNow(ctx.signals.moveNow), keptPonder(ctx.signals.pondering);
    const Restored<PartnerState> keptPartner(editPartner());
    const Restored<double> keptAllotted(ctx.times.allotted);
    const Restored<NodeCounters> keptCounters(ctx.counters);
    const std::uint64_t keptNewSlots = ttNewSlotCount;
    const Restored<HistoryTables> keptHistory(ctx.history);
    const Restored<StrongSearchState> keptStrong(ctx.strong);

    // The default parameters, none of the game's modes, no partner.
    resetParameters();
    editParams().sd = depth;
    editMode().analyzeMode = editMode().learning = false;
    editMode().ratingDiff = 0;
    chooseProfile(profile);  // its bughouse positions too
    ctx.signals.pondering = false;
    PartnerState& p = editPartner();
    p.engineSitting = p.sitting = p.saidGo = false;
    p.told.dead = 0;
    std::memset(p.told.forbids, 0, sizeof p.told.forbids);
    std::memset(p.told.wants, 0, sizeof p.told.wants);

    // The table's size is part of the result: the signature is for the default
    // (and one thread: the strong profile's helpers search too).
    const SearchProfile& searching = searchProfile(profile);
    if (searching.usesHelpers) followThreadCount(ctx);
    char threads[32] = "";
    if (searching.usesHelpers && searchThreads(ctx) > 1) std::snprintf(threads, sizeof threads, ", %d threads", searchThreads(ctx));
    // The nets are part of the result too: their names, when the strong
    // profile evaluates with them (the bughouse slot's on the bughouse positions).
    std::string nets;
    if (searching.mayUseNet && mode().useNet) {
        if (nnue::activeNetwork(nnue::NetSlot::Crazyhouse))
            nets += ", net " + nnue::networkSource(nnue::NetSlot::Crazyhouse);
        if (nnue::activeNetwork(nnue::NetSlot::Bughouse))
            nets += ", bughouse net " + nnue::networkSource(nnue::NetSlot::Bughouse);
    }
    outputf("bench: %d positions, depth %d, %llu MiB table%s%s%s\n", kPositionCount, depth,
            (unsigned long long)(ttEntries * 2 * sizeof(TTEntry) >> 20),
            searching.benchNote, threads, nets.c_str());
    BenchTotals totals;
    const int start = nowMs();
    for (int i = 0; i < kPositionCount; ++i) {
        long long nodes = 0;
        const Move best = searchPosition(ctx, kPositions[i], nodes);
        char text[16] = "-";
        if (isRealMove(best)) moveToText(best, text);
        outputf("bench %d: %s %lld nodes\n", i + 1, text, nodes);
        totals.nodes += nodes;
    }
    totals.ms = nowMs() - start;
    // Nothing of the bench is found or kept by the game's next search.
    ttClear();
    ttNewSlotCount = keptNewSlots;
    ctx.signals.stopSearch = keptStop;
    const long long nps = totals.nodes * 1000 / (totals.ms > 0 ? totals.ms : 1);
    outputf("bench: %lld nodes in %d ms, %lld nps\n", totals.nodes, totals.ms, nps);
    return totals;
}

void benchCommand(SearchContext& ctx, const char* firstWord, const char* secondWord) {
    if (searchRunning(ctx) || mode().analyzeMode) {
        output("Error (not while searching or analysing): bench\n");
        return;
    }
    int depth = 0;  // the profile's default
    Profile profile = kDefaultProfile;
    for (const char* word : {firstWord, secondWord}) {
        if (word == nullptr || word[0] == '\0' || profileFromName(word, profile)) continue;
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(word, &end, 10);
        if (errno != 0 || *end != '\0' || n < kBenchMinDepth || n > kBenchMaxDepth) {
            outputf("Error (bench depth must be %d to %d): %.40s\n", kBenchMinDepth, kBenchMaxDepth, word);
            return;
        }
        depth = int(n);
    }
    if (depth == 0) depth = searchProfile(profile).benchDepth;
    runBench(ctx, depth, profile);
}
