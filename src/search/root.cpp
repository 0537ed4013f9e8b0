// The root search: iterative deepening over the legal moves of ctx.board,
// a null window at the best score for every move but the first, a re-sort of
// the root list after every iteration, and the thinking output.
#include "search/root.h"
#include "search/signals.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "board/board.h"
#include "eval/shared/terms.h"
#include "movegen/legality.h"
#include "movegen/movesort.h"
#include "notation/notation.h"
#include "search/arrivals.h"
#include "search/search.h"
#include "search/skill.h"
#include "search/profile.h"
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
        if (learnHorizon == 0) learnHorizon = gameBoard.gamePly();
        return ":-))";
    }
    if (score > 140) return ":-)";
    if (score > -140) return ":-|";
    if (score > -500) return ":-(";
    if (learnHorizon == 0) learnHorizon = -gameBoard.gamePly();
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

// A node limit from a search's start to every way out: the polls, which
// test it, come every 512th of it per thread (at most at their usual pace).
class NodeLimit {
public:
    NodeLimit(SearchContext& ctx, long long nodes) : ctx(ctx), on(nodes > 0) {
        ctx.root.nodeLimit = nodes;
        if (!on) return;
        const long long calls = nodes / (512LL * mode().threads) + 1;
        saved = setPollInterval(int(calls < kPollInterval ? calls : kPollInterval));
    }
    ~NodeLimit() {
        ctx.root.nodeLimit = 0;
        if (on) setPollInterval(saved);
    }
    NodeLimit(const NodeLimit&) = delete;
    NodeLimit& operator=(const NodeLimit&) = delete;

private:
    SearchContext& ctx;
    bool on;
    int saved = 0;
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
    const AnalysisState& a = ctx.analysis;
    const bool excluding = mode().analyzeMode && a.excludedCount > 0 && a.excludedKey == gameBoard.hashKey;
    if (!options.keep && !options.only && !excluding) return n;
    const auto listed = [](const Move* moves, int count, Move m) {
        for (int j = 0; j < count; ++j)
            if (moves[j] == m) return true;
        return false;
    };
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if ((!options.keep || options.keep(ctx.board, list[i])) &&
            (!options.only || listed(options.only, options.onlyCount, list[i])) &&
            !(excluding && listed(a.excluded, a.excludedCount, list[i])))
            list[kept++] = list[i];
    list[kept] |= invalidMoveBit;
    return kept;
}

// A line at or above a mate in `moves` moves (none for 0).
bool mateLimitReached(int score, int moves) { return moves > 0 && score >= mateScore(moves); }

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
        const int s = searchWithRequests(ctx, ctx.profile->firstRootMove, list[0], depth, rootScore);
        if (ctx.signals.stopSearch) return;
        rootScore = ctx.root.scores[0] = s;
        for (int i = 1; i < n; ++i) {
            ctx.root.moveIndex = i;
            const int v = searchWithRequests(ctx, ctx.profile->laterRootMove, list[i], depth, rootScore);
            if (ctx.signals.stopSearch) return;
            ctx.root.scores[i] = v;
            if (v > rootScore) rootScore = v;
        }
        sortMovesByScore(list, ctx.root.scores, n);
    }
}

void searchPollPass(SearchContext& ctx) {
    const bool timeUp = ctx.host ? ctx.host->timeIsUp(ctx) : timeIsUp(ctx, gameBoard);
    const bool nodesUp = ctx.root.nodeLimit > 0 && allThreadNodes(ctx) >= ctx.root.nodeLimit;
    if (timeUp || nodesUp) interruptSearch(ctx);
    // No status line while nothing is searched (an analysis that is finished
    // or waits for its side to be on move).
    if (mode().analyzeMode && mode().gameInProgress && !ctx.analysis.over) statusLine(ctx);
}

namespace {

// A thinking line of `length` moves from the root, its rank `multiPv`. The
// line is played out on the Board, so that a line too long for the Board's
// room is cut where the room ends and the breakdown can be taken after its
// shown moves.
void thinkingLine(SearchContext& ctx, int score, const Move* pv, int length, int multiPv, int now) {
    const bool whisper = ctx.board.isCrazyhouse() && ctx.signals.stopSearch;
    char breakdown[shared::kEvalBreakdownSize] = "";
    int made = 0;
    for (int i = 0; i < length && boardHasRoom(ctx.board); ++i) {
        ctx.board.makeMove(pv[i]);
        if (++made == kShownMoves && whisper && score <= kMateScoreBound)
            ctx.profile->breakdown(ctx.board, breakdown, sizeof breakdown);
    }
    if (whisper && score <= kMateScoreBound && made < kShownMoves)
        ctx.profile->breakdown(ctx.board, breakdown, sizeof breakdown);

    SearchInfo info;
    info.depth = ctx.root.iterationDepth;
    info.score = score;
    info.elapsedMs = now - ctx.times.start;
    info.sinceLineMs = now - ctx.times.lastThink;
    info.nodes = reportedNodes(ctx);
    info.allNodes = allThreadNodes(ctx);
    info.selDepth = ctx.root.selDepth;
    info.hashPermille = ttFillPermille();
    info.pv = pv;
    info.pvCount = made;
    info.multiPv = multiPv;
    info.analysing = mode().analyzeMode;
    if (whisper) {
        info.kind = ReportKind::Whisper;
        if (score <= kMateScoreBound) {
            info.mood = moodOf(score);
            info.breakdown = breakdown;
        }
    }
    report(ctx, info);

    while (made-- > 0) ctx.board.unmakeMove();
}

}  // namespace

void thinkingOutput(SearchContext& ctx, int score) {
    const int now = nowMs();
    if ((now - ctx.times.lastThink) / 10 < 2 && !mode().analyzeMode && !(ctx.host && ctx.host->wantsEveryLine()))
        return;
    thinkingLine(ctx, score, ctx.stack.pv[0], ctx.stack.pvLength[0], 1, now);
    ctx.times.lastThink = ctx.times.lastStatus = now;
}

void linesOutput(SearchContext& ctx) {
    const int now = nowMs();
    const RootLines& lines = ctx.root.lines;
    for (int j = 0; j < lines.count; ++j)
        thinkingLine(ctx, lines.line[j].score, lines.line[j].pv, lines.line[j].length, j + 1, now);
    ctx.times.lastThink = ctx.times.lastStatus = now;
}

long long allThreadNodes(const SearchContext& ctx) {
    return reportedNodes(ctx) + (ctx.profile->usesHelpers ? helperNodes(ctx) : 0);
}

long long reportedNodes(const SearchContext& ctx) {
    return ctx.profile->reportedNodes(ctx);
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
    ctx.analysis.excludedCount = 0;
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

// The root's search of one move, as the profile gives it.
using RootMoveSearch = int (*)(SearchContext&, Move, int, int);

// The line of the root move just searched (its child's line after it) into
// `lines`, ranked by score among the k kept; a line that ranks below them
// all, when k are kept, is dropped.
void keepLine(SearchContext& ctx, RootLines& lines, int k, Move m, int score) {
    ctx.stack.adoptLine(0, m);
    int at = lines.count < k ? lines.count : k - 1;
    if (lines.count == k && lines.line[at].score >= score) return;
    while (at > 0 && lines.line[at - 1].score < score) {
        lines.line[at] = lines.line[at - 1];
        --at;
    }
    RootLine& line = lines.line[at];
    line.move = m;
    line.score = score;
    line.length = ctx.stack.pvLength[0];
    for (int j = 0; j < line.length; ++j) line.pv[j] = ctx.stack.pv[0][j];
    if (lines.count < k) ++lines.count;
}

// One iteration of a search for the k best root moves (MultiPV): the first k
// of the list (the last iteration's best) each get an exact score, searched
// as the first move is; every later move is searched against the k-th best
// score so far, and one that beats it gets its exact score and takes the
// k-th place. False when the search was stopped in it: its lines are then
// incomplete and the last iteration's stand.
bool multiPvIteration(SearchContext& ctx, int k, int depth, bool firstIteration, RootMoveSearch first,
                      RootMoveSearch later) {
    Move* list = ctx.stack.moves[0];
    const int n = ctx.root.moveCount;
    RootLines& lines = ctx.root.building;
    lines.count = 0;
    for (int i = 0; i < n; ++i) {
        ctx.root.moveIndex = i;
        int v;
        if (i < k) {
            v = searchWithRequests(ctx, first, list[i], depth, firstIteration ? kNoScore : ctx.root.scores[i]);
        } else {
            const int bound = lines.line[k - 1].score;
            v = searchWithRequests(ctx, later, list[i], depth, bound);
            if (!ctx.signals.stopSearch && v <= bound) {
                ctx.root.scores[i] = v;
                continue;
            }
        }
        if (ctx.signals.stopSearch) return false;
        ctx.root.scores[i] = v;
        keepLine(ctx, lines, k, list[i], v);
    }
    // The kept lines first, in their order; the others as they scored.
    sortMovesByScore(list, ctx.root.scores, n);
    for (int j = 0; j < lines.count; ++j) {
        int at = j;
        while (list[at] != lines.line[j].move) ++at;
        for (; at > j; --at) {
            std::swap(list[at], list[at - 1]);
            std::swap(ctx.root.scores[at], ctx.root.scores[at - 1]);
        }
        ctx.root.scores[j] = lines.line[j].score;
    }
    ctx.root.lines = lines;
    return true;
}

// A weakened search plays the line its level picks among the lines: that
// line becomes the search's best move, score and principal variation.
void playSkillLine(SearchContext& ctx, double skill, Move& bestMove, int& rootScore) {
    const std::uint64_t seed = mode().skillSeed != 0 ? mode().skillSeed : ctx.skill.gameSeed;
    const int pick = chooseSkillLine(ctx.root.lines, skill, skillRandom(seed, ctx.board));
    const RootLine& line = ctx.root.lines.line[pick];
    bestMove = line.move;
    rootScore = line.score;
    ctx.stack.pvLength[0] = line.length;
    for (int j = 0; j < line.length; ++j) ctx.stack.pv[0][j] = line.pv[j];
}


// One root search from its start to its answer, on rootSearch's stack: the
// root move list and what was settled about it before the iterations, the
// best move and score so far (the caller's words, so that every way out
// leaves the answer there) and the line a lost position falls back on.
struct RootRun {
    RootRun(SearchContext& ctx, const RootOptions& options, Move& bestMove, int& rootScore, int maxIterations)
        : ctx(ctx), options(options), profile(*ctx.profile), bestMove(bestMove), rootScore(rootScore),
          maxIterations(maxIterations) {}

    SearchContext& ctx;
    const RootOptions& options;
    const SearchProfile& profile;
    Move& bestMove;
    int& rootScore;
    int maxIterations;

    Move* list = nullptr;  // ctx.stack.moves[0]
    int n = 0;             // the root moves searched
    bool speaks = false;   // thinking lines, the result and the partner's tells
    // An analysis from its start: a search of the engine's own move that
    // analysis took over has a game's limits, not the analysis's.
    bool analysing = false;
    bool everyLine = false;  // the host wants every thinking line
    int multiPv = 1;         // 1: the plain principal variation search
    double skill = kFullSkillLevel;
    long long nodeBudget = 0;  // a weakened search's, from its second iteration on

    int start = 1;              // the first iteration searched
    bool hashFound = false;     // the table's move and score stand for iteration `start`
    bool limitReached = false;  // ended at a depth or mate limit, not by a stop
    IterationPace pace;

    // The move that once had the best score, and its line: a lost position
    // plays it, and its report and the result then show that line.
    int bestEver = kNoScore;
    Move bestMoveEver = kNoMove;
    RootLine everLine;

    bool sitting() const { return partner().engineSitting && !options.decisionHoldsWaits && !options.standalone; }
    void think(int score) {
        if (speaks) thinkingOutput(ctx, score);
    }
    // The closing report of every way out: the best move and the line.
    void result(bool summary) {
        if (speaks) reportResult(ctx, bestMove, rootScore, summary);
    }
    // The principal variation in ctx.stack is that of m, scored s.
    void keepIfBestEver(Move m, int s) {
        if (s <= bestEver) return;
        bestEver = s;
        bestMoveEver = m;
        everLine.length = ctx.stack.pvLength[0];
        for (int j = 0; j < everLine.length; ++j) everLine.pv[j] = ctx.stack.pv[0][j];
    }
};

// The context's per-search records as a root search starts, the profile
// being the game's.
void beginRootSearch(SearchContext& ctx, const RootOptions& options) {
    ctx.profile = &gameProfile(ctx.board);
    if (ctx.profile->usesHelpers) followThreadCount(ctx);
    ctx.skill.weakened = false;
    ctx.standaloneNodeLimit =
        options.standalone && options.nodes > 0 ? ctx.counters.searches + ctx.counters.quiesces + options.nodes : 0;
    ctx.times.start = ctx.times.lastThink = nowMs();
    ctx.root.iterationDepth = 0;
    ctx.root.moveIndex = 0;
    ctx.root.selDepth = 0;
    ctx.root.lines.count = 0;
    ctx.analysis.depthSearched = 0;
    ctx.analysis.current = true;
    ctx.analysis.over = false;
}

// The root moves the options keep, the lines to search and the level to
// play at.
void prepareRootMoves(RootRun& run) {
    SearchContext& ctx = run.ctx;
    const RootOptions& options = run.options;
    run.speaks = !options.standalone;
    run.analysing = mode().analyzeMode;
    run.rootScore = kNoScore;
    ctx.root.scores[1] = kNoScore;
    ctx.board.inCheck[ctx.board.ply] = 0;
    run.list = ctx.stack.moves[0];
    run.n = rootMoves(ctx, run.list, options);
    ctx.root.moveCount = run.n;
    int wantedLines = options.multiPv > 0 ? options.multiPv : options.standalone ? 1 : mode().multiPv;
    // The level to play at: the caller's, else the settings' in a game's
    // search; analysis and standalone searches at full strength.
    run.skill = options.skillLevel;
    if (run.skill < 0) run.skill = options.standalone || mode().analyzeMode ? kFullSkillLevel : skillOfSettings();
    run.nodeBudget = skillNodeBudget(run.skill);
    ctx.skill.nodeBudget = 0;  // the first iteration is always searched whole
    ctx.skill.weakened = run.nodeBudget != 0;
    if (run.nodeBudget != 0 && wantedLines < kSkillLines) wantedLines = kSkillLines;
    if (wantedLines > kMaxMultiPv) wantedLines = kMaxMultiPv;
    // With one line (or one move) the plain principal variation search.
    run.multiPv = wantedLines < run.n ? wantedLines : run.n;
    run.everyLine = run.speaks && ctx.host && ctx.host->wantsEveryLine();
}

// The answers that need no iteration: a crazyhouse game's only move, no move
// at all, a game with no room left on the Board. True when the search has
// answered.
bool answeredWithoutIterations(RootRun& run) {
    SearchContext& ctx = run.ctx;
    if (run.n == 1 && ctx.board.isCrazyhouse() && !mode().analyzeMode) {
        // A host that wants every line gets one iteration's, with a score,
        // or all it asked for under a depth limit.
        if (!run.everyLine) {
            run.bestMove = run.list[0];
            run.result(false);
            return true;
        }
        if (params().sd == 0) run.maxIterations = 2;
    }
    if (run.n == 0) {
        answerWithoutMove(ctx, run.options, run.analysing, run.bestMove, run.rootScore);
        return true;
    }
    // A search interrupted before its first result still answers with a
    // legal move rather than whatever the caller's word held.
    run.bestMove = run.list[0];
    // A game that has filled the Board's move record leaves no room to search.
    if (!boardHasRoom(ctx.board)) {
        run.result(false);
        return true;
    }
    return false;
}

// The table's entry, the root's draw score, the clock and the helpers.
void prepareIterations(RootRun& run) {
    SearchContext& ctx = run.ctx;
    // The table's move stands for the first iterations of one line only:
    // the other lines need iterations of their own.
    if (const RootEntry entry = run.multiPv > 1 ? RootEntry{} : adoptRootEntry(ctx, run.n, run.speaks, run.rootScore);
        entry.adopted) {
        run.bestMove = run.bestMoveEver = run.list[0];
        run.hashFound = true;
        run.start = entry.firstIteration;
    }

    // Every return to the root position inside the search scores as a draw
    // weighted by the rating difference.
    if (!mode().analyzeMode) ttStore(ctx.board, 32, kNoMove, -mode().ratingDiff, kNoScore, -kNoScore);

    ctx.times.target = 0.0;
    if (run.options.standalone)
        ctx.times.allotted = kNoTimeLimit;
    else
        run.profile.allocateTime(ctx);
    if (!run.options.standalone) keepArrivalBudget(ctx);  // a restart for new hands keeps its move's budget
    // The profile's helpers, if it has any, search the same root until the
    // iterations end, whichever way they end.
    // (A weakened search runs on the main thread alone: its budget and its
    // choice are then the same every time.)
    if (run.profile.usesHelpers && run.nodeBudget == 0) startHelpers(ctx, run.list, run.n);
}

// Whether the iteration ctx.root.iterationDepth is to be searched: not past
// the caller's limit or the last one (unless the engine sits), nor once the
// clock or the depth setting ends the search.
bool startIteration(RootRun& run) {
    SearchContext& ctx = run.ctx;
    if (ctx.root.iterationDepth >= run.maxIterations && !run.sitting()) {
        run.limitReached = true;
        return false;
    }
    if (ctx.root.iterationDepth > kLastIteration) {
        if (run.sitting()) waitWhileSitting(ctx);
        run.limitReached = true;
        return false;
    }
    ctx.root.moveIndex = 0;
    run.profile.iterationStarts(ctx, run.rootScore);
    const bool timeUp = !run.options.standalone && ctx.root.iterationDepth >= 2 && !run.profile.iterationDue(ctx, run.pace);
    if ((timeUp || (params().sd != 0 && ctx.root.iterationDepth >= params().sd)) && !run.sitting()) {
        ctx.signals.stopSearch = true;
        run.limitReached = true;
        return false;
    }
    return true;
}

// A game's search ends at a mate score, as its profile judges it, or when
// `onlyChoice`; an analysis, and a sitting engine that is not pondering,
// search on.
void stopIfDecided(RootRun& run, bool onlyChoice) {
    SearchContext& ctx = run.ctx;
    if (mode().analyzeMode || (run.sitting() && !ctx.signals.pondering)) return;
    if (run.profile.mateEndsSearch(ctx, run.rootScore) || onlyChoice) ctx.signals.stopSearch = true;
}

// One iteration of the k best lines (MultiPV): its best line becomes the
// search's. False when the search ends with it.
bool multiPvStep(RootRun& run, int depth) {
    SearchContext& ctx = run.ctx;
    if (!multiPvIteration(ctx, run.multiPv, depth, ctx.root.iterationDepth == run.start, run.profile.firstRootMove,
                          run.profile.laterRootMove))
        return false;
    const RootLine& top = ctx.root.lines.line[0];
    run.bestMove = top.move;
    run.rootScore = top.score;
    ctx.stack.pvLength[0] = top.length;
    for (int j = 0; j < top.length; ++j) ctx.stack.pv[0][j] = top.pv[j];
    run.keepIfBestEver(run.bestMove, run.rootScore);
    if (run.speaks) linesOutput(ctx);
    ctx.analysis.depthSearched = ctx.root.iterationDepth;
    if (mateLimitReached(run.rootScore, run.options.mateMoves)) {
        run.limitReached = true;
        return false;
    }
    ctx.skill.nodeBudget = run.nodeBudget;
    if (run.nodeBudget != 0 && ctx.counters.searches + ctx.counters.quiesces >= run.nodeBudget) return false;
    run.pace.record(run.bestMove, run.rootScore);
    stopIfDecided(run, false);
    return !ctx.signals.stopSearch;
}

// The first root move of an iteration (the last iteration's best, or the
// table's move, whose score stands for the first iteration searched) sets
// the score the others must beat. False when the search ends with it.
bool searchFirstMove(RootRun& run, int depth) {
    SearchContext& ctx = run.ctx;
    int s;
    if (run.hashFound) {
        run.hashFound = false;
        s = run.rootScore;
    } else {
        s = searchWithRequests(ctx, run.profile.firstRootMove, run.list[0], depth, run.rootScore);
    }
    if (ctx.signals.stopSearch) return false;

    run.rootScore = s;
    run.bestMove = run.list[0];
    ctx.root.scores[0] = s;
    ctx.stack.adoptLine(0, run.list[0]);
    run.keepIfBestEver(run.list[0], s);
    run.think(run.rootScore);
    if (mateLimitReached(run.rootScore, run.options.mateMoves)) {
        run.limitReached = true;
        return false;
    }
    run.profile.firstMoveScored(ctx, s);
    return true;
}

// The other root moves, each against the best score so far: one that beats
// it becomes the best move, with its line.
void searchLaterMoves(RootRun& run, int depth) {
    SearchContext& ctx = run.ctx;
    for (int i = 1; i < run.n; ++i) {
        ctx.root.moveIndex = i;
        const int v = searchWithRequests(ctx, run.profile.laterRootMove, run.list[i], depth, run.rootScore);
        if (ctx.signals.stopSearch) break;
        ctx.root.scores[i] = v;
        if (v > run.rootScore) {
            run.bestMove = run.list[i];
            run.rootScore = v;
            ctx.stack.adoptLine(0, run.list[i]);
            run.think(run.rootScore);
            if (mateLimitReached(run.rootScore, run.options.mateMoves)) break;
        }
    }
}

// One iteration of the principal variation search over the root list, which
// is sorted by score after it. False when the search ends with it.
bool singleLineStep(RootRun& run, int depth) {
    SearchContext& ctx = run.ctx;
    if (!searchFirstMove(run, depth)) return false;
    searchLaterMoves(run, depth);
    if (mateLimitReached(run.rootScore, run.options.mateMoves)) {
        run.limitReached = true;
        return false;
    }

    sortMovesByScore(run.list, ctx.root.scores, run.n);
    if (!ctx.signals.stopSearch) {
        ctx.analysis.depthSearched = ctx.root.iterationDepth;
        run.pace.record(run.bestMove, run.rootScore);
    }
    // Every other move mated: nothing is left to choose, unless the host
    // asked for a depth with a single move to search.
    stopIfDecided(run, ctx.root.scores[1] < -mateScore(3) && !(run.n == 1 && run.everyLine));
    return !ctx.signals.stopSearch;
}

// Iterative deepening from run.start until a limit, the clock, a mate or a
// stop ends it; the helpers stop with it.
void iterate(RootRun& run) {
    SearchContext& ctx = run.ctx;
    for (ctx.root.iterationDepth = run.start; startIteration(run); ++ctx.root.iterationDepth) {
        const int depth = iterationDepthQuarterPlies(ctx.root.iterationDepth);
        if (!(run.multiPv > 1 ? multiPvStep(run, depth) : singleLineStep(run, depth))) break;
    }
    stopHelpers(ctx);
}

// The search's lines as its answer: the level's pick for a weakened search,
// else the best line (the single line's record with one line).
void settleLines(RootRun& run) {
    SearchContext& ctx = run.ctx;
    ctx.skill.nodeBudget = 0;
    ctx.skill.weakened = false;
    if (run.nodeBudget != 0 && ctx.root.lines.count > 1) playSkillLine(ctx, run.skill, run.bestMove, run.rootScore);
    if (run.multiPv <= 1) {
        RootLine& line = ctx.root.lines.line[0];
        line.move = run.bestMove;
        line.score = run.rootScore;
        line.length = ctx.stack.pvLength[0];
        for (int j = 0; j < line.length; ++j) line.pv[j] = ctx.stack.pv[0][j];
        ctx.root.lines.count = 1;
    }
}

// When everything looks lost, play the move that once had the best score.
void fallBackWhenLost(RootRun& run) {
    SearchContext& ctx = run.ctx;
    if (run.rootScore > -10000 || !isRealMove(run.bestMoveEver) || mode().analyzeMode ||
        run.bestMove == run.bestMoveEver)
        return;
    run.bestMove = run.bestMoveEver;
    ctx.stack.pvLength[0] = run.everLine.length;
    for (int j = 0; j < run.everLine.length; ++j) ctx.stack.pv[0][j] = run.everLine.pv[j];
    // A client that reads every line sees the move it will get.
    if (run.everyLine) thinkingOutput(ctx, run.bestEver);
}

// The partner's tells, the last line, the result and the summary; an
// analysis that reached its limit waits for a new one.
void finishRootSearch(RootRun& run) {
    SearchContext& ctx = run.ctx;
    if (!run.analysing && run.speaks) tellPartnerNeeds(ctx, run.bestMove, run.rootScore);

    // A game's move search closes with its last line and the summary.
    const bool summary = run.speaks && !ctx.signals.searchAgain && !mode().analyzeMode && !mode().forceMode;
    if (summary) {
        thinkingOutput(ctx, run.rootScore);
        ctx.times.end = nowMs();
    }
    run.result(summary);
    if (summary) ctx.times.total += ctx.times.end - ctx.times.start;

    // The analysis waits for the command that asks for a new one (the main
    // loop starts no search meanwhile), unless one came while it ran.
    if (run.analysing && mode().analyzeMode && ctx.analysis.current && run.limitReached) ctx.analysis.done = true;
    if (mode().forceMode && ctx.root.iterationDepth >= 32 && !run.options.standalone) waitForInput();
}

}  // namespace

void rootSearch(SearchContext& ctx, int maxIterations, Move& bestMove, int& rootScore, const RootOptions& options) {
    beginRootSearch(ctx, options);
    const SearchOverMark overMark{ctx.analysis};
    const PollsOff pollsOff(options.standalone);
    const NodeLimit nodeLimit(ctx, options.standalone ? 0 : options.nodes);
    RootRun run(ctx, options, bestMove, rootScore, maxIterations);
    prepareRootMoves(run);
    if (answeredWithoutIterations(run)) return;
    prepareIterations(run);
    iterate(run);
    settleLines(run);
    fallBackWhenLost(run);
    finishRootSearch(run);
}
