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

}  // namespace

void rootSearch(SearchContext& ctx, int maxIterations, Move& bestMove, int& rootScore, const RootOptions& options) {
    ctx.profile = &searchProfile(profileForGame(mode(), ctx.board.isCrazyhouse()));
    const SearchProfile& profile = *ctx.profile;
    if (profile.usesHelpers) followThreadCount(ctx);
    ctx.skill.weakened = false;
    ctx.standaloneNodeLimit = options.standalone && options.nodes > 0 ? ctx.counters.searches + ctx.counters.quiesces + options.nodes : 0;
    ctx.times.start = ctx.times.lastThink = nowMs();
    ctx.root.iterationDepth = 0;
    ctx.root.moveIndex = 0;
    ctx.root.selDepth = 0;
    ctx.root.lines.count = 0;
    ctx.analysis.depthSearched = 0;
    ctx.analysis.current = true;
    ctx.analysis.over = false;
    const SearchOverMark overMark{ctx.analysis};
    const PollsOff pollsOff(options.standalone);
    const NodeLimit nodeLimit(ctx, options.standalone ? 0 : options.nodes);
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
    int wantedLines = options.multiPv > 0 ? options.multiPv : options.standalone ? 1 : mode().multiPv;
    // The level to play at: the caller's, else the settings' in a game's
    // search; analysis and standalone searches at full strength.
    double skill = options.skillLevel;
    if (skill < 0) skill = options.standalone || mode().analyzeMode ? kFullSkillLevel : skillOfSettings();
    const long long nodeBudget = skillNodeBudget(skill);
    ctx.skill.nodeBudget = 0;  // the first iteration is always searched whole
    ctx.skill.weakened = nodeBudget != 0;
    if (nodeBudget != 0 && wantedLines < kSkillLines) wantedLines = kSkillLines;
    if (wantedLines > kMaxMultiPv) wantedLines = kMaxMultiPv;
    // With one line (or one move) the plain principal variation search.
    const int multiPv = wantedLines < n ? wantedLines : n;
    const bool everyLine = speaks && ctx.host && ctx.host->wantsEveryLine();
    const auto sitting = [&options] {
        return partner().engineSitting && !options.decisionHoldsWaits && !options.standalone;
    };

    // The closing report of every way out: the best move and the line.
    const auto result = [&ctx, speaks, &bestMove, &rootScore](bool summary) {
        if (speaks) reportResult(ctx, bestMove, rootScore, summary);
    };

    if (n == 1 && ctx.board.isCrazyhouse() && !mode().analyzeMode) {
        // A host that wants every line gets one iteration's, with a score,
        // or all it asked for under a depth limit.
        if (!everyLine) {
            bestMove = list[0];
            result(false);
            return;
        }
        if (params().sd == 0) maxIterations = 2;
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

    // The table's move stands for the first iterations of one line only:
    // the other lines need iterations of their own.
    if (const RootEntry entry = multiPv > 1 ? RootEntry{} : adoptRootEntry(ctx, n, speaks, rootScore);
        entry.adopted) {
        bestMove = bestMoveEver = list[0];
        hashFound = true;
        start = entry.firstIteration;
    }

    // Every return to the root position inside the search scores as a draw
    // weighted by the rating difference.
    if (!mode().analyzeMode) ttStore(ctx.board, 32, kNoMove, -mode().ratingDiff, kNoScore, -kNoScore);

    // The profile's clock and root-move searches.
    ctx.times.target = 0.0;
    if (options.standalone)
        ctx.times.allotted = kNoTimeLimit;
    else
        profile.allocateTime(ctx);
    if (!options.standalone) keepArrivalBudget(ctx);  // a restart for new hands keeps its move's budget
    const auto firstMoveSearch = profile.firstRootMove;
    const auto laterMoveSearch = profile.laterRootMove;
    IterationPace pace;
    // The line of the move that once had the best score, which a lost
    // position plays (below): its report and the result then show its line.
    RootLine everLine;
    const auto keepEverLine = [&ctx, &everLine] {
        everLine.length = ctx.stack.pvLength[0];
        for (int j = 0; j < everLine.length; ++j) everLine.pv[j] = ctx.stack.pv[0][j];
    };
    // The profile's helpers, if it has any, search the same root until the
    // loop ends, whichever way it ends.
    // (A weakened search runs on the main thread alone: its budget and its
    // choice are then the same every time.)
    if (profile.usesHelpers && nodeBudget == 0) startHelpers(ctx, list, n);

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
        profile.iterationStarts(ctx, rootScore);
        const bool timeUp = !options.standalone && ctx.root.iterationDepth >= 2 && !profile.iterationDue(ctx, pace);
        if ((timeUp || (params().sd != 0 && ctx.root.iterationDepth >= params().sd)) && !sitting()) {
            ctx.signals.stopSearch = true;
            limitReached = true;
            break;
        }
        const int depth = iterationDepthQuarterPlies(ctx.root.iterationDepth);

        if (multiPv > 1) {
            if (!multiPvIteration(ctx, multiPv, depth, ctx.root.iterationDepth == start, firstMoveSearch,
                                  laterMoveSearch))
                break;
            const RootLine& top = ctx.root.lines.line[0];
            bestMove = top.move;
            rootScore = top.score;
            ctx.stack.pvLength[0] = top.length;
            for (int j = 0; j < top.length; ++j) ctx.stack.pv[0][j] = top.pv[j];
            if (rootScore > bestEver) {
                bestEver = rootScore;
                bestMoveEver = bestMove;
                keepEverLine();
            }
            if (speaks) linesOutput(ctx);
            ctx.analysis.depthSearched = ctx.root.iterationDepth;
            if (mateLimitReached(rootScore, options.mateMoves)) {
                limitReached = true;
                break;
            }
            ctx.skill.nodeBudget = nodeBudget;
            if (nodeBudget != 0 && ctx.counters.searches + ctx.counters.quiesces >= nodeBudget) break;
            pace.record(bestMove, rootScore);
            if (!mode().analyzeMode && (!sitting() || ctx.signals.pondering) && profile.mateEndsSearch(ctx, rootScore))
                ctx.signals.stopSearch = true;
            if (ctx.signals.stopSearch) break;
            continue;
        }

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
        ctx.stack.adoptLine(0, list[0]);
        if (s > bestEver) {
            bestEver = s;
            bestMoveEver = list[0];
            keepEverLine();
        }
        think(rootScore);
        if (mateLimitReached(rootScore, options.mateMoves)) {
            limitReached = true;
            break;
        }

        profile.firstMoveScored(ctx, s);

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
                if (mateLimitReached(rootScore, options.mateMoves)) break;
            }
        }
        if (mateLimitReached(rootScore, options.mateMoves)) {
            limitReached = true;
            break;
        }

        sortMovesByScore(list, ctx.root.scores, n);
        if (!ctx.signals.stopSearch) {
            ctx.analysis.depthSearched = ctx.root.iterationDepth;
            pace.record(bestMove, rootScore);
        }

        if (!mode().analyzeMode && (!sitting() || ctx.signals.pondering)) {
            const bool mate = profile.mateEndsSearch(ctx, rootScore);
            // Every other move mated: nothing is left to choose, unless the
            // host asked for a depth with a single move to search.
            const bool onlyChoice = ctx.root.scores[1] < -mateScore(3) && !(n == 1 && everyLine);
            if (mate || onlyChoice) ctx.signals.stopSearch = true;
        }
        if (ctx.signals.stopSearch) break;
    }
    stopHelpers(ctx);
    ctx.skill.nodeBudget = 0;
    ctx.skill.weakened = false;
    if (nodeBudget != 0 && ctx.root.lines.count > 1) playSkillLine(ctx, skill, bestMove, rootScore);
    if (multiPv <= 1) {
        RootLine& line = ctx.root.lines.line[0];
        line.move = bestMove;
        line.score = rootScore;
        line.length = ctx.stack.pvLength[0];
        for (int j = 0; j < line.length; ++j) line.pv[j] = ctx.stack.pv[0][j];
        ctx.root.lines.count = 1;
    }

    // When everything looks lost, play the move that once had the best score.
    if (rootScore <= -10000 && isRealMove(bestMoveEver) && !mode().analyzeMode && bestMove != bestMoveEver) {
        bestMove = bestMoveEver;
        ctx.stack.pvLength[0] = everLine.length;
        for (int j = 0; j < everLine.length; ++j) ctx.stack.pv[0][j] = everLine.pv[j];
        // A client that reads every line sees the move it will get.
        if (everyLine) thinkingOutput(ctx, bestEver);
    }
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
