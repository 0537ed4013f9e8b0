// The root of the search: iterative deepening over the legal moves of
// ctx.board, the thinking lines, the analysis status line and the summary.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "search/report.h"
#include "search/search.h"

// Iterations 1..kLastIteration have a depth (4 x (n - 1) quarter plies);
// nothing deeper is ever searched, even by a sitting bughouse engine.
constexpr int kLastIteration = 31;

// Depth in quarter plies handed to the root move searches of iteration n.
constexpr int iterationDepthQuarterPlies(int n) { return n <= 1 ? 0 : 4 * (n - 1); }

// What the protocol-2 status reply reports of the analysis: the root search
// now running, or the last one once it is over (its time then stands still,
// its depth is the last iteration searched and no move is left). All zero
// after startNewAnalysis until the next root search starts, so that no number
// of an earlier search is shown as the analysis's.
struct SearchProgress {
    int elapsedCs = 0;    // centiseconds since the search started
    long long nodes = 0;
    int depth = 0;        // the iteration being searched
    int movesLeft = 0;    // root moves of that iteration still to search
    int moveCount = 0;    // legal root moves
    Move move = kNoMove;  // the root move being searched (the best, once over)
};
SearchProgress searchProgress(const SearchContext& ctx);
// The commands that start analysis afresh call this: entering analysis, and a
// move, undo, remove, setboard or new game in it. The root moves excluded
// from the analysis are forgotten.
void startNewAnalysis(SearchContext& ctx);
// True once the analysis has searched as deep as it may for the current
// position ("sd", the depth table) or found no move to search: it waits
// for a command that calls startNewAnalysis instead of searching again.
bool analysisFinished(const SearchContext& ctx);
// True while a root search or the pondering runs: a command that arrives in
// one of its polls is carried out inside it.
bool searchRunning(const SearchContext& ctx);

// What a caller may change about one root search.
struct RootOptions {
    // Only the legal moves it keeps are searched (all when null). A filter
    // that keeps none leaves the search without a move, as in a position
    // without one.
    bool (*keep)(Board& b, Move m) = nullptr;
    // On for the bughouse move decision, which holds its waits itself with
    // no search running: the search then neither thinks on past its limits
    // while the engine sits (engineSitting) nor waits for a command when
    // there is no move.
    bool decisionHoldsWaits = false;
    // A search on its own, outside any game (the bench): it has no clock and
    // ends only at its depth limit or on a mate, reads no input (the throttled
    // polls are off, so lines wait in the queue), writes nothing (no thinking
    // lines, no summary) and tells the partner nothing. The caller sets up
    // ctx.board and the settings; gameBoard plays no part.
    bool standalone = false;
    // The best root moves to search each with an exact score and a line of
    // its own (MultiPV), 1 to kMaxMultiPv; 0 takes mode().multiPv (1 for a
    // standalone search). The lines of the last completed iteration are in
    // ctx.root.lines, best first; with one line the search is the plain
    // principal variation search, and ctx.root.lines holds its line.
    int multiPv = 0;
    // Only these root moves are searched (UCI's searchmoves), when given:
    // `onlyCount` moves at `only`; the moves not legal here are ignored.
    const Move* only = nullptr;
    int onlyCount = 0;
    // The search ends as soon as a line scores a mate in this many moves or
    // fewer (UCI's go mate); 0 for none.
    int mateMoves = 0;
    // The search ends once it and its helpers have searched this many nodes
    // (UCI's go nodes), checked at the input polls, which come often enough
    // then to stop within a few percent of it; 0 for none. A standalone
    // search, which polls nothing, has the strong search check it at every
    // node once its first iteration is over (the classic search ignores it
    // there): the self-play generator's fixed budget per move.
    long long nodes = 0;
    // The level to play at (search/skill.h), kFullSkillLevel for full
    // strength; below 0 takes the settings' level in a game's search (full
    // strength in analysis and in a standalone search). A weakened search
    // keeps at least kSkillLines lines, runs on one thread up to the level's
    // node budget and plays the line chooseSkillLine picks.
    double skillLevel = -1;
};

void rootSearch(SearchContext& ctx, int maxIterations, Move& bestMove, int& rootScore,
                const RootOptions& options = {});
// A helper thread's search (search/threads.h) of the root move list in
// ctx.stack.moves[0] (ctx.root.moveCount moves) of ctx.board with the root
// moves of ctx.profile (the main search's), iteration after iteration up to
// the last, until its stop. It writes nothing, polls nothing and reads no
// clock; the `helper`th helper (from 1) leaves out the iterations
// helperSkipsIteration names.
void helperRootSearch(SearchContext& ctx, int helper);
// Whether the `helper`th helper (from 1) leaves out iteration `iteration`.
// Helpers run in groups: group g (its 2g + 2 members, g = 0, 1, ...) skips
// blocks of g + 1 iterations in turn with searching as many, each member
// shifted by one more iteration, so that the helpers spread over the depths
// beyond the main thread's instead of repeating one another's trees.
bool helperSkipsIteration(int helper, int iteration);
// The node count the thinking lines, the status line and the analysis
// progress show, as ctx.profile counts it: the node searches of the classic profile (its quiescence
// counts only nodes with a capture, and the summary gives it apart); every
// node of the strong profile, whose quiescence counts each node it enters.
long long reportedNodes(const SearchContext& ctx);
// Every node the search has searched, its helpers' included when the
// profile has them (the classic search runs on one thread): UCI's count.
long long allThreadNodes(const SearchContext& ctx);
// The thinking line of the principal variation (a line within 20 ms of the
// last is dropped outside analysis, unless the host wants every line).
void thinkingOutput(SearchContext& ctx, int rootScore);
// A thinking line for each of ctx.root.lines, ranked from 1 (MultiPV).
void linesOutput(SearchContext& ctx);
void statusLine(SearchContext& ctx);
// The closing report of a root search: the best move, its score and the
// principal variation; `summary` when the game's summary is due (the search's
// end time is then taken).
void reportResult(SearchContext& ctx, Move best, int score, bool summary);
// Hands a report to ctx's host; a context without a host writes it in the
// engine's own dialect (the settings' protocol level and xboard mode).
void report(SearchContext& ctx, const SearchInfo& info);
// The search's share of every polling pass (the front end's poll hook runs
// it): a search whose time is up, as the host says, is stopped; while an
// analysis search runs, the status line.
void searchPollPass(SearchContext& ctx);
