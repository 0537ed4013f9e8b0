// The root search: iterative deepening over the legal moves of ctx.board,
// a null window at the best score for every move but the first, a re-sort of
// the root list after every iteration, and the thinking output.
#include "search/root.h"
#include "search/signals.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/legality.h"
#include "movegen/movesort.h"
#include "notation/notation.h"
#include "search/search.h"
#include "search/strong_search.h"
#include "search/strong_time.h"
#include "search/teamplay.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "tables/learn.h"
#include "tables/tt.h"

namespace {

const char* moodOf(int score) {
    if (score > 500) {
        if (learnHorizon == 0) learnHorizon = gameBoard.ply;
        return ":-))";
    }
    if (score > 140) return ":-)";
    if (score > -140) return ":-|";
    if (score > -500) return ":-(";
    if (learnHorizon == 0) learnHorizon = -gameBoard.ply;
    return ":-((";
}

void markSearchOver(AnalysisState& analysis) {
    if (analysis.over) return;
    analysis.over = true;
    analysis.overAt = nowMs();
}


// Marks the search over on every way out of rootSearch.
struct SearchOverMark {
    AnalysisState& analysis;
    ~SearchOverMark() { markSearchOver(analysis); }
};

// A standalone search's polls are off from its start to every way out.
class PollsOff {
public:
    explicit PollsOff(bool off) : off(off), saved(off ? setPollInterval(kNoPolls) : 0) {}
    ~PollsOff() {
        if (off) setPollInterval(saved);
    }
    PollsOff(const PollsOff&) = delete;
    PollsOff& operator=(const PollsOff&) = delete;

private:
    bool off;
    int saved;
};

// A sitting bughouse engine deepens past the iteration limit; once the depth
// table is used up it stops deepening and only waits for the command that
// ends the sitting or the search.
void waitWhileSitting(const SearchContext& ctx) {
    while (partner().engineSitting && !ctx.signals.stopSearch) {
        awaitInput(kInputWaitMs);  // blocked on the queue, not spinning
        pollInput();
    }
}

// Team play: a root move scored with the partner's requests
// (partnerRequestBias), searched against the window moved by as much. Mate
// scores stand as found.
int searchWithRequests(SearchContext& ctx, int (*search)(SearchContext&, Move, int, int), Move m, int depth,
                       int previousScore) {
    const int bias = partnerRequestBias(ctx.board, m);
    if (bias == 0) return search(ctx, m, depth, previousScore);
    const int s = search(ctx, m, depth, previousScore - bias);
    return isMateScore(s) ? s : s + bias;
}

// The legal moves of ctx.board the options keep, into list.
int rootMoves(SearchContext& ctx, Move* list, const RootOptions& options) {
    int n = generateLegalMoves(ctx.board, list, ctx.history.targets);
    if (!options.keep) return n;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (options.keep(ctx.board, list[i])) list[kept++] = list[i];
    list[kept] |= invalidMoveBit;
    return kept;
}

}  // namespace

bool helperSkipsIteration(int helper, int iteration) {
    // Helper h (from 0 here) falls in group g where 0, 2, 6, 12, ... (g (g + 1))
    // start the groups; its shift in the group is its place in it.
    int h = helper - 1, group = 0;
    while (h >= 2 * group + 2) {
        h -= 2 * group + 2;
        ++group;
    }
    const int block = group + 1;
    return ((iteration + h) / block) % 2 != 0;
}

void helperRootSearch(SearchContext& ctx, int helper) {
    Move* list = ctx.stack.moves[0];
    const int n = ctx.root.moveCount;
    int rootScore = kNoScore;
    for (int iteration = 1; iteration <= kLastIteration; ++iteration) {
        if (helperSkipsIteration(helper, iteration)) continue;
        ctx.root.iterationDepth = iteration;
        ctx.root.moveIndex = 0;
        const int depth = iterationDepthQuarterPlies(iteration);
        const int s = searchWithRequests(ctx, strongFirstRootMove, list[0], depth, rootScore);
        if (ctx.signals.stopSearch) return;
        rootScore = ctx.root.scores[0] = s;
        for (int i = 1; i < n; ++i) {
            ctx.root.moveIndex = i;
            const int v = searchWithRequests(ctx, strongRootMove, list[i], depth, rootScore);
            if (ctx.signals.stopSearch) return;
            ctx.root.scores[i] = v;
            if (v > rootScore) rootScore = v;
        }
        sortMovesByScore(list, ctx.root.scores, n);
    }
}

void searchPollPass(SearchContext& ctx) {
    const bool timeUp = ctx.host ? ctx.host->timeIsUp(ctx) : timeIsUp(ctx, gameBoard);
    if (timeUp) interruptSearch(ctx);
    // No status line while nothing is searched (an analysis that is finished
    // or waits for its side to be on move).
    if (mode().analyzeMode && mode().gameInProgress && !ctx.analysis.over) statusLine(ctx);
}

int searchFirstRootMove(SearchContext& ctx, Move m, int depth, int p) {
    ctx.board.makeMove(m);
    int learned = learnProbe(ctx.board);
    ctx.times.allotted -= 4 * learned;
    int x = alphaBeta(ctx, learned - p - 1, learned - p, depth - 4, 1, 0);
    ctx.board.unmakeMove();
    int s = learned - x;
    if (ctx.signals.stopSearch) return 0;

    ctx.board.makeMove(m);
    int y = s >= p + 1 ? alphaBeta(ctx, kNoScore, x, depth - 4, 1, 0) : alphaBeta(ctx, x, -kNoScore, depth - 4, 1, 0);
    ctx.board.unmakeMove();
    return ctx.signals.stopSearch ? 0 : learned - y;
}

int searchRootMove(SearchContext& ctx, Move m, int depth, int p) {
    ctx.board.makeMove(m);
    int learned = learnProbe(ctx.board);
    ctx.times.allotted -= 4 * learned;
    int r = -2;
    if (kingAttackers(ctx.board, ctx.board.sideToMove) != 0 || moveThreatens(ctx.board, moveTo(m)) ||
        moveAnswersThreat(ctx.board, moveFrom(m), moveTo(m)))
        r = 0;
    int x = alphaBeta(ctx, learned - p - 1, learned - p, depth - 4 + r, 1, 0);
    ctx.board.unmakeMove();
    int s = learned - x;
    if (ctx.signals.stopSearch) return 0;
    if (s < p + 1) return s;

    ctx.board.makeMove(m);
    int y = alphaBeta(ctx, kNoScore, x, depth - 4 + r, 1, 0);
    ctx.board.unmakeMove();
    return ctx.signals.stopSearch ? 0 : learned - y;
}

void thinkingOutput(SearchContext& ctx, int score) {
    const int now = nowMs();
    const int elapsed = now - ctx.times.lastThink;
    if (elapsed / 10 < 2 && !mode().analyzeMode) return;

    // The variation is played out on the Board, so that a line too long for
    // the Board's room is cut where the room ends and the breakdown can be
    // taken at its end.
    int made = 0;
    for (int i = 0; i < ctx.stack.pvLength[0] && boardHasRoom(ctx.board); ++i) {
        ctx.board.makeMove(ctx.stack.pv[0][i]);
        if (++made == kShownMoves) break;
    }

    SearchInfo info;
    info.depth = ctx.root.iterationDepth;
    info.score = score;
    info.elapsedMs = now - ctx.times.start;
    info.sinceLineMs = elapsed;
    info.nodes = reportedNodes(ctx);
    info.pv = ctx.stack.pv[0];
    info.pvCount = made;
    info.analysing = mode().analyzeMode;
    char breakdown[kEvalBreakdownSize] = "";
    if (ctx.board.isCrazyhouse() && ctx.signals.stopSearch) {
        info.kind = ReportKind::Whisper;
        if (score <= kMateScoreBound) {
            info.mood = moodOf(score);
            evalBreakdown(ctx.board, breakdown, sizeof breakdown);
            info.breakdown = breakdown;
        }
    }
    report(ctx, info);

    while (made-- > 0) ctx.board.unmakeMove();
    ctx.times.lastThink = ctx.times.lastStatus = now;
}

long long reportedNodes(const SearchContext& ctx) {
    if (ctx.profile == Profile::Strong) return ctx.counters.searches + ctx.counters.quiesces;
    return ctx.counters.searches;
}

void statusLine(SearchContext& ctx) {
    const int now = nowMs();
    if (now - ctx.times.lastStatus <= 4000 || ctx.times.lastStatus - ctx.times.start <= 200) return;
    const Move m = ctx.stack.moves[0][ctx.root.moveIndex];
    if (isRealMove(m)) {
        SearchInfo info;
        info.kind = ReportKind::Status;
        info.sinceLineMs = now - ctx.times.lastThink;
        info.nodes = reportedNodes(ctx);
        info.move = m;
        info.ttFullPercent = ttFillPercent();
        info.analysing = mode().analyzeMode;
        report(ctx, info);
    }
    ctx.times.lastStatus = now;
}

void reportResult(SearchContext& ctx, Move best, int score, bool summary) {
    SearchInfo info;
    info.kind = ReportKind::Result;
    info.move = best;
    info.score = score;
    info.depth = ctx.root.iterationDepth;
    info.nodes = ctx.counters.searches;
    info.quiesces = ctx.counters.quiesces;
    info.ttHits = ctx.counters.ttHits;
    info.ttFullPercent = ttFillPercent();
    info.allottedMs = int(ctx.times.allotted);
    info.elapsedMs = (summary ? ctx.times.end : nowMs()) - ctx.times.start;
    info.pv = ctx.stack.pv[0];
    info.pvCount = ctx.stack.pvLength[0];
    info.analysing = mode().analyzeMode;
    info.summary = summary;
    report(ctx, info);
}

void report(SearchContext& ctx, const SearchInfo& info) {
    if (ctx.host)
        ctx.host->report(info);
    else
        writeXboardReport(info, XboardDialect{mode().protocol2Output, mode().xboardMode}, output);
}

SearchProgress searchProgress(const SearchContext& ctx) {
    SearchProgress p;
    if (!ctx.analysis.current) return p;
    const int elapsed = (ctx.analysis.over ? ctx.analysis.overAt : nowMs()) - ctx.times.start;
    p.elapsedCs = elapsed > 0 ? elapsed / 10 : 0;
    p.nodes = reportedNodes(ctx);
    p.moveCount = ctx.root.moveCount;
    if (ctx.analysis.over) {
        p.depth = ctx.analysis.depthSearched;
        if (ctx.root.moveCount > 0) p.move = ctx.stack.moves[0][0];
        return p;
    }
    p.depth = ctx.root.iterationDepth;
    if (ctx.root.moveIndex >= 0 && ctx.root.moveIndex < ctx.root.moveCount) {
        p.movesLeft = ctx.root.moveCount - ctx.root.moveIndex - 1;
        p.move = ctx.stack.moves[0][ctx.root.moveIndex];
    }
    return p;
}

void startNewAnalysis(SearchContext& ctx) {
    ctx.analysis.current = false;
    ctx.analysis.done = false;
}

bool analysisFinished(const SearchContext& ctx) { return ctx.analysis.done; }

bool searchRunning(const SearchContext& ctx) { return !ctx.analysis.over || ctx.signals.pondering; }

namespace {

// No legal move: the marked first move as the answer, the "#-0" line, and
// (unless the caller holds its own waits) the wait for the command that
// changes the position.
void answerWithoutMove(SearchContext& ctx, const RootOptions& options, bool analysing, Move& bestMove,
                       int rootScore) {
    Move* list = ctx.stack.moves[0];
    list[0] |= invalidMoveBit;
    ctx.root.moveIndex = 0;
    bestMove = list[0];
    if (!options.standalone) {
        SearchInfo info;
        info.kind = ReportKind::NoMove;
        info.score = kNoScore;
        report(ctx, info);
        reportResult(ctx, bestMove, rootScore, false);
    }
    markSearchOver(ctx.analysis);
    // Set before the wait: the command that ends it may ask for a new analysis.
    if (analysing) ctx.analysis.done = true;
    if (!options.decisionHoldsWaits && !options.standalone) waitForInput();
}

struct RootEntry {
    bool adopted = false;
    int firstIteration = 1;
};

// The root position's table entry. An exact one whose move is among the n
// legal root moves becomes the first of them, with its score as the root
// score, and the iterations go on past its depth. Any other entry (also an
// exact one whose move is not legal here: a key collision, or a bughouse drop
// of a piece that was only assumed) gives its score only.
RootEntry adoptRootEntry(SearchContext& ctx, int n, bool speaks, int& rootScore) {
    RootEntry entry;
    const std::optional<TTEntry> e = ttProbe(ctx.board);
    if (!e) return entry;
    ++ctx.counters.ttHits;
    rootScore = e->score;
    if (e->bound() != kBoundExact || !isRealMove(e->move)) return entry;
    Move* list = ctx.stack.moves[0];
    int index = 0;
    while (index < n && list[index] != e->move) ++index;
    if (index == n) return entry;
    list[index] = list[0];
    list[0] = e->move;
    ctx.stack.pvLength[0] = ctx.stack.pvLength[1] = 0;
    entry.adopted = true;
    entry.firstIteration = e->depth / 4 + 1;
    ctx.analysis.depthSearched = entry.firstIteration;  // as the <already searched> line shows it
    if (speaks) {
        SearchInfo info;
        info.kind = ReportKind::AlreadySearched;
        info.depth = entry.firstIteration;
        info.score = rootScore;
        info.move = e->move;
        report(ctx, info);
    }
    return entry;
}

}  // namespace

void rootSearch(SearchContext& ctx, int maxIterations, Move& bestMove, int& rootScore, const RootOptions& options) {
    ctx.profile = mode().profile;
    if (ctx.profile == Profile::Strong) followThreadCount(ctx);
    ctx.nodeLimit = options.nodes > 0 ? ctx.counters.searches + ctx.counters.quiesces + options.nodes : 0;
    ctx.times.start = ctx.times.lastThink = nowMs();
    ctx.root.iterationDepth = 0;
    ctx.root.moveIndex = 0;
    ctx.analysis.depthSearched = 0;
    ctx.analysis.current = true;
    ctx.analysis.over = false;
    const SearchOverMark overMark{ctx.analysis};
    const PollsOff pollsOff(options.standalone);
    const bool speaks = !options.standalone;
    const auto think = [&ctx, speaks](int score) {
        if (speaks) thinkingOutput(ctx, score);
    };
    // An analysis from its start: a search of the engine's own move that
    // analysis took over has a game's limits, not the analysis's.
    const bool analysing = mode().analyzeMode;
    bool limitReached = false;
    rootScore = kNoScore;
    int bestEver = kNoScore;
    Move bestMoveEver = kNoMove;
    ctx.root.scores[1] = kNoScore;
    bool hashFound = false;
    int start = 1;

    ctx.board.inCheck[ctx.board.ply] = 0;
    Move* list = ctx.stack.moves[0];
    const int n = rootMoves(ctx, list, options);
    ctx.root.moveCount = n;
    const auto sitting = [&options] {
        return partner().engineSitting && !options.decisionHoldsWaits && !options.standalone;
    };

    // The closing report of every way out: the best move and the line.
    const auto result = [&ctx, speaks, &bestMove, &rootScore](bool summary) {
        if (speaks) reportResult(ctx, bestMove, rootScore, summary);
    };

    if (n == 1 && ctx.board.isCrazyhouse() && !mode().analyzeMode) {
        bestMove = list[0];
        result(false);
        return;
    }
    if (n == 0) {
        answerWithoutMove(ctx, options, analysing, bestMove, rootScore);
        return;
    }
    // A search interrupted before its first result still answers with a
    // legal move rather than whatever the caller's word held.
    bestMove = list[0];
    // A game that has filled the Board's move record leaves no room to search.
    if (!boardHasRoom(ctx.board)) {
        result(false);
        return;
    }

    if (const RootEntry entry = adoptRootEntry(ctx, n, speaks, rootScore); entry.adopted) {
        bestMove = bestMoveEver = list[0];
        hashFound = true;
        start = entry.firstIteration;
    }

    // Every return to the root position inside the search scores as a draw
    // weighted by the rating difference.
    if (!mode().analyzeMode) ttStore(ctx.board, 32, kNoMove, -mode().ratingDiff, kNoScore, -kNoScore);

    // The profile's clock and root-move searches.
    const bool strong = ctx.profile == Profile::Strong;
    ctx.times.target = 0.0;
    if (options.standalone)
        ctx.times.allotted = kNoTimeLimit;
    else if (strong)
        allocateStrongTime(ctx);
    else
        allocateTime(ctx);
    const auto firstMoveSearch = strong ? strongFirstRootMove : searchFirstRootMove;
    const auto laterMoveSearch = strong ? strongRootMove : searchRootMove;
    IterationPace pace;
    // The strong search's helpers, if any, search the same root until the
    // loop ends, whichever way it ends.
    if (strong) startHelpers(ctx, list, n);

    for (ctx.root.iterationDepth = start;; ++ctx.root.iterationDepth) {
        if (ctx.root.iterationDepth >= maxIterations && !sitting()) {
            limitReached = true;
            break;
        }
        if (ctx.root.iterationDepth > kLastIteration) {
            if (sitting()) waitWhileSitting(ctx);
            limitReached = true;
            break;
        }
        ctx.root.moveIndex = 0;
        if (!strong && ctx.board.isCrazyhouse() && rootScore <= -10000 && ctx.root.iterationDepth > 5)
            ctx.times.allotted *= 2;
        const bool timeUp = !options.standalone && ctx.root.iterationDepth >= 2 &&
                            (strong ? !strongIterationDue(ctx, pace) : timeIsUp(ctx, gameBoard));
        if ((timeUp || (params().sd != 0 && ctx.root.iterationDepth >= params().sd)) && !sitting()) {
            ctx.signals.stopSearch = true;
            limitReached = true;
            break;
        }
        const int depth = iterationDepthQuarterPlies(ctx.root.iterationDepth);

        int s;
        if (hashFound) {
            hashFound = false;
            s = rootScore;
        } else {
            s = searchWithRequests(ctx, firstMoveSearch, list[0], depth, rootScore);
        }
        if (ctx.signals.stopSearch) break;

        rootScore = s;
        bestMove = list[0];
        ctx.root.scores[0] = s;
        if (s > bestEver) {
            bestEver = s;
            bestMoveEver = list[0];
        }
        ctx.stack.adoptLine(0, list[0]);
        think(rootScore);

        if (!strong && ctx.board.isCrazyhouse() && s + 80 < ctx.root.scores[1] && ctx.root.iterationDepth > 3 &&
            gameBoard.clockMs[gameBoard.sideToMove] > 4 * ctx.times.allotted)
            ctx.times.allotted *= 2;

        for (int i = 1; i < n; ++i) {
            ctx.root.moveIndex = i;
            int v = searchWithRequests(ctx, laterMoveSearch, list[i], depth, rootScore);
            if (ctx.signals.stopSearch) break;
            ctx.root.scores[i] = v;
            if (v > rootScore) {
                bestMove = list[i];
                rootScore = v;
                ctx.stack.adoptLine(0, list[i]);
                think(rootScore);
            }
        }

        sortMovesByScore(list, ctx.root.scores, n);
        if (!ctx.signals.stopSearch) {
            ctx.analysis.depthSearched = ctx.root.iterationDepth;
            pace.record(bestMove, rootScore);
        }

        if (!mode().analyzeMode && (!sitting() || ctx.signals.pondering)) {
            const bool mate = strong ? strongMateSettled(ctx, rootScore)
                                     : rootScore > kMateScoreBound || rootScore < -kMateScoreBound;
            if (mate || ctx.root.scores[1] < -mateScore(3)) ctx.signals.stopSearch = true;
        }
        if (ctx.signals.stopSearch) break;
    }
    stopHelpers(ctx);

    // When everything looks lost, play the move that once had the best score.
    if (rootScore <= -10000 && isRealMove(bestMoveEver) && !mode().analyzeMode) bestMove = bestMoveEver;
    if (!analysing && speaks) tellPartnerNeeds(ctx, bestMove, rootScore);

    // A game's move search closes with its last line and the summary.
    const bool summary = speaks && !ctx.signals.searchAgain && !mode().analyzeMode && !mode().forceMode;
    if (summary) {
        thinkingOutput(ctx, rootScore);
        ctx.times.end = nowMs();
    }
    result(summary);
    if (summary) ctx.times.total += ctx.times.end - ctx.times.start;

    // The analysis waits for the command that asks for a new one (the main
    // loop starts no search meanwhile), unless one came while it ran.
    if (analysing && mode().analyzeMode && ctx.analysis.current && limitReached) ctx.analysis.done = true;
    if (mode().forceMode && ctx.root.iterationDepth >= 32 && !options.standalone) waitForInput();
}
