// Everything a search works on and keeps between searches, in one record:
// the signals that steer it, the Board it searches, the per-ply move lists and principal variation, the
// node counters, the history tables, the root move list and its scores, the
// clock of the search, the analysis progress, the per-game time-control and
// team-play records and the pondering lists.
//
// Start-up owns one context (on the heap: it is large) and hands it to the
// search, the front ends and the main loop, which wires its host; nothing of the search lives
// outside it, so a second context would search independently of the first
// (the transposition table and the game are shared). A search allocates
// nothing: every array is here, sized once. The helper threads of a
// multi-threaded search (search/threads.h) each search in a context of their
// own, which the main context owns.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "board/board.h"
#include "board/types.h"
#include "eval/nnue/accumulator.h"
#include "movegen/movegen.h"
#include "search/host.h"
#include "search/profile.h"
#include "core/settings.h"

// Plies the search may descend from the root: one move list, one principal
// variation row and one length per ply. A node at the last ply is a leaf.
constexpr int kSearchPlies = 48;
// Room per ply: a generator's worst case (its moves and the end mark) plus
// the hash move that the node in check puts in front of its evasions. With
// full hands a drop position can have more than 512 pseudo-legal moves.
constexpr int kMoveListSize = kMaxMoves + 1;

// The per-ply records of the node search. Ply 0 is the root: its list is the
// root move list, its line the principal variation of the search.
struct SearchStack {
    Move moves[kSearchPlies][kMoveListSize];
    int pvLength[kSearchPlies];
    Move pv[kSearchPlies][kSearchPlies];

    // The node at `ply` adopts m: its line is m followed by the child's line.
    void adoptLine(int ply, Move m) {
        pv[ply][0] = m;
        int n = ply + 1 < kSearchPlies ? pvLength[ply + 1] : 0;
        if (n > kSearchPlies - 1) n = kSearchPlies - 1;
        for (int j = 0; j < n; ++j) pv[ply][j + 1] = pv[ply + 1][j];
        pvLength[ply] = n + 1;
    }
};

// A move made at ply p writes the Board's slots p and p + 1, so the last ply
// from which the search may make a move is kMaxPly - 2.
inline bool boardHasRoom(const Board& b) { return b.ply <= kMaxPly - 2; }

// Node counters, reset before each search by the move routine. 64-bit so that
// a long analysis cannot overflow them; printed with %lld.
//
// The main thread sums its helpers' counts while they search (the reports'
// nodes and nps, UCI's node limit), so each count is a relaxed atomic: its
// loads and stores cost what plain ones do, and only its own thread writes it.
class RelaxedCount {
public:
    RelaxedCount(long long v = 0) : value(v) {}
    RelaxedCount(const RelaxedCount& other) : value(other.get()) {}
    RelaxedCount& operator=(const RelaxedCount& other) { return *this = other.get(); }
    RelaxedCount& operator=(long long v) {
        value.store(v, std::memory_order_relaxed);
        return *this;
    }
    RelaxedCount& operator++() { return *this = get() + 1; }
    RelaxedCount& operator+=(long long d) { return *this = get() + d; }
    operator long long() const { return get(); }
    long long get() const { return value.load(std::memory_order_relaxed); }

private:
    std::atomic<long long> value;
};
struct NodeCounters {
    RelaxedCount searches = 0;  // calls of alphaBeta
    RelaxedCount quiesces = 0;  // quiescence nodes with at least one capture
    RelaxedCount ttHits = 0;    // table probes that found the position
};

// The history heuristic: counters of the quiet best moves
// ([to-square][piece type][colour][0 move, 1 drop]) and the preferred-target
// sets that the non-capture generator lists first.
//
// The strong profile keeps its own: a quiet-move history by colour, origin
// (the from-square, or 64 + the dropped piece) and target, kept within
// +-kQuietHistoryLimit, and the counter move of each previous move (by its
// piece key, see search/strong/order.h, and target).
constexpr int kHistoryOrigins = 64 + 7;
constexpr int kPieceKeys = 14;
constexpr int kQuietHistoryLimit = 16384;
struct HistoryTables {
    std::uint64_t counters[64][7][2][2] = {};
    HistoryTargets targets = kInitialHistoryTargets;
    std::int16_t quiet[2][kHistoryOrigins][64] = {};
    Move counterMoves[kPieceKeys][64] = {};
};

// The strong profile's per-ply records: the two killers of the ply, the move
// being searched from it (kNullMoveWord for the null move) and the static
// evaluation of its node (kNoScore in check).
constexpr Move kNullMoveWord = invalidMoveBit | 1;
struct StrongPly {
    Move killers[2] = {kNoMove, kNoMove};
    Move move = kNoMove;
    int staticEval = 0;
};
// The strong profile's search records: the per-ply ones (two more than the
// plies, so a node may clear its grandchildren's killers) and the ordering
// score of every move in the per-ply lists.
//
// `selective` off leaves a plain principal variation search: no table
// cut-offs, no pruning, reductions or extensions, no delta pruning in the
// quiescence; its scores are those of a full-width minimax to the same depth
// (the tests compare the two).
//
// The continuation history rates a quiet move by the move one ply and the
// move two plies before it: [earlier move][this move], each as piece key x 64
// + target (see search/strong/order.h). A new game and the bench clear it.
constexpr int kPieceTargets = kPieceKeys * 64;
struct StrongSearchState {
    StrongPly plies[kSearchPlies + 2];
    int scores[kSearchPlies][kMoveListSize] = {};
    std::int16_t continuation[kPieceTargets][kPieceTargets] = {};
    bool selective = true;
    // The net's accumulators per Board ply (eval/nnue/accumulator.h).
    nnue::AccumulatorStack accumulators;
};

// The most principal variations a root search keeps at once (MultiPV).
constexpr int kMaxMultiPv = 64;
// One root move with its exact score and its line (the move first).
struct RootLine {
    Move move = kNoMove;
    int score = 0;
    int length = 0;
    Move pv[kSearchPlies] = {};
};
// The best root moves of an iteration, best first.
struct RootLines {
    RootLine line[kMaxMultiPv];
    int count = 0;
};

// The root move list's bookkeeping (the list itself is stack.moves[0]).
struct RootState {
    int iterationDepth = 0;  // current iteration, in plies (read by the node search)
    int moveIndex = 0;       // index in the root list of the move being searched
    int scores[kMoveListSize] = {};
    int moveCount = 0;       // legal root moves of the last root search
    // The lines of the last completed iteration (the search's result: the
    // best move's line, and with MultiPV the k best, each with an exact
    // score), and those of the iteration under way.
    RootLines lines;
    RootLines building;
    int selDepth = 0;  // the deepest ply any node of this search reached
    long long nodeLimit = 0;  // RootOptions::nodes of the search under way
};

// The clock of a search, in milliseconds of nowMs().
struct SearchTimes {
    int start = 0;
    int lastThink = 0;   // the last thinking line
    int lastStatus = 0;  // the last status line
    int end = 0;
    int total = 0;       // sum over the searches of the game that printed a summary
    // What the current search may use, counted from gameBoard's clockStamp.
    double allotted = 0.0;
    // The strong profile's aim for a search on the clock (allotted is then
    // its cap); 0 when the search has no aim of its own.
    double target = 0.0;
};

// What the analysis status reply may tell of the last root search: whether it
// is the analysis now running (startNewAnalysis says it is not until the next
// root search starts) and, once the search is over, when it ended.
struct AnalysisState {
    bool current = false;
    bool over = true;
    int overAt = 0;
    int depthSearched = 0;  // the deepest iteration whose result stands
    // Searched as deep as it may (its "sd" limit, the depth table) or no move
    // to search, until startNewAnalysis.
    bool done = false;
    // The root moves the analysis leaves out (protocol 2's exclude), for the
    // position whose key they were given in only.
    Move excluded[kMaxMoves] = {};
    int excludedCount = 0;
    std::uint64_t excludedKey = 0;
};

// The bughouse turn the clock guard watches: the engine's clock as the game
// gave it and the moment from which it runs (the game's clock stamp when the
// turn began: the opponent's move or "go"; later stamps of the waits do not
// count), and the reserve the turn's waits leave on it.
struct TurnClock {
    int ply = -1;  // -1: no turn yet this game
    int clockMs = 0;
    int runsFromMs = 0;
    int reserveMs = 0;
};

// The time control's per-game record, cleared by a new game.
struct GameRecord {
    // Move decisions in a row during which the partner sat without being asked.
    int watchTimeCount = 0;
    TurnClock turn;
    // Node counts of every search and pondering of the game; a search's counts
    // are added when the next move search begins.
    long long totalSearches = 0;
    long long totalQuiesces = 0;
    bool startingClockTaken = false;  // the game has its starting clock
};

struct TimeControlState {
    // The game's starting time, which the crazyhouse allocation adds to the
    // engine's clock (milliseconds, never negative); see setStartingClock.
    int startingClock = 0;
    // The increment per move ("level", UCI's winc and binc), milliseconds;
    // only the strong profile's budget reads it.
    int incrementMs = 0;
    GameRecord game;
    int decisionsMade = 0;  // chooseMove's returns, over the whole run
};

// The needs told to the partner this game: [0] pieces not to give away,
// [1] pieces asked for (bits 1 << PieceType).
struct TeamPlayState {
    unsigned toldNeeds[2] = {0, 0};
    // The hands when the opponent's wait was last judged (followOpponentTurn):
    // it is judged again only when they change.
    Holdings handsJudged = {};
    int plyJudged = -1;
    bool opponentWaits = false;
};

// The replies the ponder search cycles through, with their last scores.
struct PonderLists {
    Move moves[kMaxMoves];
    int scores[kMaxMoves];
};

// A flag that another thread may raise while the search reads it at every
// node (the main thread stops its helpers through it): relaxed atomic loads
// and stores, which cost what those of a plain bool do.
class StopFlag {
public:
    StopFlag(bool on = false) : value(on) {}
    StopFlag(const StopFlag& other) : value(bool(other)) {}
    StopFlag& operator=(const StopFlag& other) { return *this = bool(other); }
    StopFlag& operator=(bool on) {
        value.store(on, std::memory_order_relaxed);
        return *this;
    }
    operator bool() const { return value.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> value;
};

// How the search is steered while it runs: the front ends raise these (through
// the functions of search/signals.h) when a command arrives, the search reads
// them at its polls and clears them when a move routine starts.
struct SearchSignals {
    StopFlag stopSearch = false;  // end the running search or pondering now
    bool searchAgain = false;  // the stop restarts the thinking (a new position or clock)
    bool moveNow = false;      // play the best move found so far ("?", a told move)
    bool pondering = false;    // the search running is the pondering on the opponent's time
    bool newHands = false;     // the stop restarts for hands that changed under the search (search/arrivals.h)
};

// The helper threads and their contexts (search/threads.cpp); none while the
// search runs on one thread.
class HelperPool;
struct HelperPoolDeleter {
    void operator()(HelperPool* pool) const;
};

// A weakened search's state (search/skill.h): the game's seed of its
// choices, drawn at each new game, and the node budget of the search under
// way, which the node searches stop at once it is spent (0: none), and
// whether the search under way plays below full strength (it then evaluates
// by hand, as the levels were measured).
struct SkillState {
    std::uint64_t gameSeed = 0;
    long long nodeBudget = 0;
    bool weakened = false;
};

// The hands a search of the game's position started from, the turn it
// belongs to (gameBoard's ply and the move decision's number), its restarts
// for hands that changed under it, and the move's budget a restart keeps
// (search/arrivals.h).
struct ArrivalWatch {
    int ply = -1;
    int decision = -1;
    Holdings hands = {};
    int restarts = 0;
    double allotted = 0.0;
    double target = 0.0;
};

struct SearchContext {
    SearchHost* host = nullptr;  // wired once at start-up (installFrontend)
    SearchSignals signals;
    // Off in a helper's context: the console and the commands it runs belong
    // to the main thread, so only the main search polls input.
    bool pollsInput = true;
    // A standalone strong search stops once its nodes (counters.searches +
    // quiesces) reach this, after its first iteration; 0 for none. rootSearch
    // sets it from RootOptions::nodes of a standalone search.
    long long standaloneNodeLimit = 0;
    std::unique_ptr<HelperPool, HelperPoolDeleter> helpers;
    // The settings' profile, taken as each root search and pondering starts.
    const SearchProfile* profile = &searchProfile(kDefaultProfile);
    Board board;                 // the copy of the game the search works on
    SearchStack stack;
    NodeCounters counters;
    HistoryTables history;
    StrongSearchState strong;
    RootState root;
    SearchTimes times;
    AnalysisState analysis;
    TimeControlState timeControl;
    TeamPlayState teamPlay;
    PonderLists ponderLists;
    SkillState skill;
    ArrivalWatch arrivals;
    // The pieces the bughouse move decision put into the searched hands on
    // top of what each side holds, as the partners may pass them; all zero in
    // every other search. A mate that drops more of a kind than the mater
    // holds is one the partner has to make possible.
    Holdings assumedHands = {};
};
