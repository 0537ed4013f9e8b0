// The root search: iterative deepening over the legal moves of searchBoard,
// a null window at the best score for every move but the first, a re-sort of
// the root list after every iteration, and the thinking output.
#include "search/root.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/legality.h"
#include "movegen/movesort.h"
#include "notation/notation.h"
#include "search/search.h"
#include "search/teamplay.h"
#include "search/timecontrol.h"
#include "shell/clock.h"
#include "shell/console.h"
#include "shell/settings.h"
#include "tables/learn.h"
#include "tables/tt.h"

int iterationDepth = 0;
int rootMoveIndex = 0;
int rootScores[kMoveListSize];
int rootMoveCount = 0;

int searchStartTime = 0;
int lastThinkTime = 0;
int lastStatusTime = 0;
int searchEndTime = 0;
int totalSearchTime = 0;

namespace {

// Variation text: 9 moves of at most 5 characters and a space, " ..", and
// the padding of up to 9 missing moves.
constexpr int kVariationSize = 256;

// Protocol 2's mate scores: 100000 + N for a mate in N moves.
constexpr int kXboardMate = 100000;

inline bool boardHasRoom() { return searchBoard.ply <= kMaxPly - 2; }

void setRootLine(Move m) {
    pvTable[0][0] = m;
    int n = pvLength[1];
    if (n > kSearchPlies - 1) n = kSearchPlies - 1;
    for (int j = 0; j < n; ++j) pvTable[0][j + 1] = pvTable[1][j];
    pvLength[0] = n + 1;
}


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

// What the analysis status reply may tell of the last root search: whether it
// is the analysis now running (startNewAnalysis says it is not until the next
// root search starts) and, once the search is over, when it ended.
bool progressCurrent = false;
bool searchOver = true;
int searchOverAt = 0;
int depthSearched = 0;  // the deepest iteration whose result stands

void markSearchOver() {
    if (searchOver) return;
    searchOver = true;
    searchOverAt = nowMs();
}

// An analysis that has searched as deep as it may (its "sd" limit, the depth
// table) or has no move to search, until startNewAnalysis.
bool analysisDone = false;

// The polls' analysis status hook: no status line while nothing is searched
// (an analysis that is finished or waits for its side to be on move).
void statusWhileSearching() {
    if (!searchOver) statusLine();
}

// Marks the search over on every way out of rootSearch.
struct SearchOverMark {
    ~SearchOverMark() { markSearchOver(); }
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

// The score as a thinking line shows it. Protocol-2 GUIs read a mate in N
// moves as 100000 + N and being mated in N as -100000 - N; the search scores
// them +-mateScore(N) (see board/score.h), the side to move without a move at
// all (mated now) kNoScore. A bughouse mate that the partner's pieces could
// still stop is scored missingInHand closer to 0, and so reads as a longer
// one (rounded to the nearest count).
int shownScore(int score) {
    if (!protocol2Output || !isMateScore(score)) return score;
    const int moves = mateInMoves(score);
    return score > 0 ? kXboardMate + moves : -kXboardMate + moves;
}

// A sitting bughouse engine deepens past the iteration limit; once the depth
// table is used up it stops deepening and only waits for the command that
// ends the sitting or the search.
void waitWhileSitting() {
    while (engineSitting && !stopSearch) {
        awaitInput(kInputWaitMs);  // blocked on the queue, not spinning
        pollInput();
    }
}

// Team play: a root move scored with the partner's requests
// (partnerRequestBias), searched against the window moved by as much. Mate
// scores stand as found.
int searchWithRequests(int (*search)(Move, int, int), Move m, int depth, int previousScore) {
    const int bias = partnerRequestBias(searchBoard, m);
    if (bias == 0) return search(m, depth, previousScore);
    const int s = search(m, depth, previousScore - bias);
    return isMateScore(s) ? s : s + bias;
}

// The legal moves of searchBoard the options keep, into list.
int rootMoves(Move* list, const RootOptions& options) {
    int n = generateLegalMoves(searchBoard, list);
    if (!options.keep) return n;
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (options.keep(searchBoard, list[i])) list[kept++] = list[i];
    list[kept] |= invalidMoveBit;
    return kept;
}

}  // namespace

void initSearch() {
    boardResetHook = searchResetOnBoardReset;
    analysisStatusHook = statusWhileSearching;
}

int searchFirstRootMove(Move m, int depth, int p) {
    searchBoard.makeMove(m);
    int learned = learnProbe(searchBoard);
    allottedTime -= 4 * learned;
    int x = alphaBeta(learned - p - 1, learned - p, depth - 4, 1, 0);
    searchBoard.unmakeMove();
    int s = learned - x;
    if (stopSearch) return 0;

    searchBoard.makeMove(m);
    int y = s >= p + 1 ? alphaBeta(kNoScore, x, depth - 4, 1, 0) : alphaBeta(x, -kNoScore, depth - 4, 1, 0);
    searchBoard.unmakeMove();
    return stopSearch ? 0 : learned - y;
}

int searchRootMove(Move m, int depth, int p) {
    searchBoard.makeMove(m);
    int learned = learnProbe(searchBoard);
    allottedTime -= 4 * learned;
    int r = -2;
    if (kingAttackers(searchBoard, searchBoard.getSideToMove()) != 0 || moveThreatens(searchBoard, moveTo(m)) ||
        moveAnswersThreat(searchBoard, moveFrom(m), moveTo(m)))
        r = 0;
    int x = alphaBeta(learned - p - 1, learned - p, depth - 4 + r, 1, 0);
    searchBoard.unmakeMove();
    int s = learned - x;
    if (stopSearch) return 0;
    if (s < p + 1) return s;

    searchBoard.makeMove(m);
    int y = alphaBeta(kNoScore, x, depth - 4 + r, 1, 0);
    searchBoard.unmakeMove();
    return stopSearch ? 0 : learned - y;
}

void thinkingOutput(int score) {
    const int now = nowMs();
    const int elapsed = now - lastThinkTime;
    if (elapsed / 10 < 2 && !analyzeMode) return;
    // The time field: since the last thinking line in the engine's own
    // dialect; protocol-2 GUIs read it as the time since the search began.
    const int cs = (protocol2Output ? now - searchStartTime : elapsed) / 10;

    // The variation, played out on searchBoard so that each move can be
    // written and the breakdown can be taken at its end.
    char line[kVariationSize];
    line[0] = '\0';
    int used = 0;
    int made = 0;
    int shown = 0;
    for (int i = 0; i < pvLength[0] && boardHasRoom(); ++i) {
        Move m = pvTable[0][i];
        char text[16];
        moveToText(m, text);
        searchBoard.makeMove(m);
        ++made;
        used += std::snprintf(line + used, kVariationSize - used, "%s ", text);
        ++shown;
        if (shown == 9) {
            used += std::snprintf(line + used, kVariationSize - used, " ..");
            break;
        }
    }

    if (crazyhouse && stopSearch) {
        if (score > kMateScoreBound) {
            if (score < mateScore(5) && xboardMode)
                outputf("\ntellics kibitz Mate in %d moves or less ! \n", (kMateScore - score) / kMateStep);
        } else {
            const char* mood = moodOf(score);
            output("\n\n");
            if (xboardMode) outputf("tellics whisper %s %2d: ", mood, iterationDepth);
            output(line);
            char breakdown[kEvalBreakdownSize];
            evalBreakdown(searchBoard, breakdown, sizeof breakdown);
            output(breakdown);
            output("\n");
        }
    } else {
        for (int k = shown; k < 9; ++k) used += std::snprintf(line + used, kVariationSize - used, "     ");
        // The analysis lines of the first 200 ms end in "\r", for a terminal
        // to overwrite, except for protocol-2 GUIs, which read up to "\n".
        outputf("%3d  %6d  %5d %8lld %s%s", iterationDepth, shownScore(score), cs, searchCount, line,
                analyzeMode && elapsed < 200 && !protocol2Output ? "\r" : "\n");
    }

    while (made-- > 0) searchBoard.unmakeMove();
    lastThinkTime = lastStatusTime = now;
}

void statusLine() {
    const int now = nowMs();
    if (now - lastStatusTime <= 4000 || lastStatusTime - searchStartTime <= 200) return;
    Move m = moveBuffer[0][rootMoveIndex];
    if (isRealMove(m)) {
        char text[16];
        moveToText(m, text);
        // A terminal overwrites the line with the next; a protocol-2 GUI reads up to "\n".
        outputf("             %5d %8lld  searching: %s ..   ( HT: %2d percent )%s", (now - lastThinkTime) / 10,
                searchCount, text, ttFillPercent(), protocol2Output ? "\n" : "\r");
    }
    lastStatusTime = now;
}

SearchProgress searchProgress() {
    SearchProgress p;
    if (!progressCurrent) return p;
    const int elapsed = (searchOver ? searchOverAt : nowMs()) - searchStartTime;
    p.elapsedCs = elapsed > 0 ? elapsed / 10 : 0;
    p.nodes = searchCount;
    p.moveCount = rootMoveCount;
    if (searchOver) {
        p.depth = depthSearched;
        if (rootMoveCount > 0) p.move = moveBuffer[0][0];
        return p;
    }
    p.depth = iterationDepth;
    if (rootMoveIndex >= 0 && rootMoveIndex < rootMoveCount) {
        p.movesLeft = rootMoveCount - rootMoveIndex - 1;
        p.move = moveBuffer[0][rootMoveIndex];
    }
    return p;
}

void startNewAnalysis() {
    progressCurrent = false;
    analysisDone = false;
}

bool analysisFinished() { return analysisDone; }

bool searchRunning() { return !searchOver || pondering; }

void rootSearch(int maxIterations, Move& bestMove, int& rootScore, const RootOptions& options) {
    searchStartTime = lastThinkTime = nowMs();
    iterationDepth = 0;
    rootMoveIndex = 0;
    depthSearched = 0;
    progressCurrent = true;
    searchOver = false;
    const SearchOverMark overMark;
    const PollsOff pollsOff(options.standalone);
    const bool speaks = !options.standalone;
    const auto think = [speaks](int score) {
        if (speaks) thinkingOutput(score);
    };
    // An analysis from its start: a search of the engine's own move that
    // analysis took over has a game's limits, not the analysis's.
    const bool analysing = analyzeMode;
    bool limitReached = false;
    rootScore = kNoScore;
    int bestEver = kNoScore;
    Move bestMoveEver = kNoMove;
    rootScores[1] = kNoScore;
    bool hashFound = false;
    int start = 1;

    searchBoard.setInCheck(0);
    Move* list = moveBuffer[0];
    const int n = rootMoves(list, options);
    rootMoveCount = n;
    const auto sitting = [&options] { return engineSitting && !options.decisionHoldsWaits && !options.standalone; };

    if (n == 1 && crazyhouse && !analyzeMode) {
        bestMove = list[0];
        return;
    }
    if (n == 0) {
        list[0] |= invalidMoveBit;
        rootMoveIndex = 0;
        bestMove = list[0];
        if (speaks) outputf("  0 %6d       0        0  #-0   \n", shownScore(kNoScore));
        markSearchOver();
        // Set before the wait: the command that ends it may ask for a new analysis.
        if (analysing) analysisDone = true;
        if (!options.decisionHoldsWaits && !options.standalone) waitForInput();
        return;
    }
    // A search interrupted before its first result still answers with a
    // legal move rather than whatever the caller's word held.
    bestMove = list[0];
    // A game that has filled the Board's move record leaves no room to search.
    if (!boardHasRoom()) return;

    if (const TTEntry* e = ttProbe(searchBoard)) {
        ++ttHitCount;
        int index = -1;
        if (e->bound() == kBoundExact && isRealMove(e->move)) {
            for (int i = 0; i < n; ++i) {
                if (list[i] == e->move) {
                    index = i;
                    break;
                }
            }
        }
        // An exact entry whose move is not one of the legal moves (a key
        // collision, or a bughouse drop of a piece that was only assumed) is
        // used for its score only.
        if (index >= 0) {
            Move m = e->move;
            bestMove = m;
            rootScore = e->score;
            pvLength[0] = pvLength[1] = 0;
            bestMoveEver = m;
            list[index] = list[0];
            list[0] = m;
            hashFound = true;
            start = e->depth / 4 + 1;
            depthSearched = start;  // as the <already searched> line shows it
            char text[16];
            moveToText(m, text);
            if (speaks) outputf("%3d  %6d      0%8d  %s <already searched>\n", start, shownScore(rootScore), 0, text);
        } else {
            rootScore = e->score;
        }
    }

    // Every return to the root position inside the search scores as a draw
    // weighted by the rating difference.
    if (!analyzeMode) ttStore(searchBoard, 32, kNoMove, -ratingDiff, kNoScore, -kNoScore);

    if (options.standalone)
        allottedTime = kNoTimeLimit;
    else
        allocateTime();

    for (iterationDepth = start;; ++iterationDepth) {
        if (iterationDepth >= maxIterations && !sitting()) {
            limitReached = true;
            break;
        }
        if (iterationDepth > kLastIteration) {
            if (sitting()) waitWhileSitting();
            limitReached = true;
            break;
        }
        rootMoveIndex = 0;
        if (crazyhouse && rootScore <= -10000 && iterationDepth > 5) allottedTime *= 2;
        const bool timeUp = !options.standalone && timeIsUp(gameBoard) && iterationDepth >= 2;
        if ((timeUp || (sd != 0 && iterationDepth >= sd)) && !sitting()) {
            stopSearch = 1;
            limitReached = true;
            break;
        }
        const int depth = iterationDepthQuarterPlies(iterationDepth);

        int s;
        if (hashFound) {
            hashFound = false;
            s = rootScore;
        } else {
            s = searchWithRequests(searchFirstRootMove, list[0], depth, rootScore);
        }
        if (stopSearch) break;

        rootScore = s;
        bestMove = list[0];
        rootScores[0] = s;
        if (s > bestEver) {
            bestEver = s;
            bestMoveEver = list[0];
        }
        setRootLine(list[0]);
        think(rootScore);

        if (crazyhouse && s + 80 < rootScores[1] && iterationDepth > 3 &&
            gameBoard.getClock(gameBoard.getSideToMove()) > 4 * allottedTime)
            allottedTime *= 2;

        for (int i = 1; i < n; ++i) {
            rootMoveIndex = i;
            int v = searchWithRequests(searchRootMove, list[i], depth, rootScore);
            if (stopSearch) break;
            rootScores[i] = v;
            if (v > rootScore) {
                bestMove = list[i];
                rootScore = v;
                setRootLine(list[i]);
                think(rootScore);
            }
        }

        sortMovesByScore(list, rootScores, n);
        if (!stopSearch) depthSearched = iterationDepth;

        if (!analyzeMode && (!sitting() || pondering)) {
            if (rootScore > kMateScoreBound || rootScore < -kMateScoreBound || rootScores[1] < -mateScore(3))
                stopSearch = 1;
        }
        if (stopSearch) break;
    }

    // When everything looks lost, play the move that once had the best score.
    if (rootScore <= -10000 && isRealMove(bestMoveEver) && !analyzeMode) bestMove = bestMoveEver;
    if (!analysing && speaks) tellPartnerNeeds(bestMove, rootScore);

    if (speaks && !searchAgain && !analyzeMode && !forceMode) {
        thinkingOutput(rootScore);
        searchEndTime = nowMs();
        char text[16];
        moveToText(bestMove, text);
        outputf("\nFound move: %s %+d fply: %d  searches: %lld quiesces: %lld \n"
                "            T-hits: %lld T-full: %d (percent)\n",
                text, rootScore, iterationDepth - 1, searchCount, quiesceCount, ttHitCount, ttFillPercent());
        outputf("Time      : Time Alloc: %d Clock Ticks Used (in Thousands): %d\n", int(allottedTime),
                searchEndTime - searchStartTime);
        output("\n\n");
        totalSearchTime += searchEndTime - searchStartTime;
    }

    // The analysis waits for the command that asks for a new one (the main
    // loop starts no search meanwhile), unless one came while it ran.
    if (analysing && analyzeMode && progressCurrent && limitReached) analysisDone = true;
    if (forceMode && iterationDepth >= 32 && !options.standalone) waitForInput();
}
