// The node search below the root and the capture quiescence search at its
// leaves, with the per-ply move lists, the principal variation, the history
// heuristic and the node counters they share with the root search.
//
// Depths are quarter plies (4 = one ply); scores are centipawns for the side
// to move at the node. 32000 means the move into the node was illegal, mate
// scores lie beyond +-20000: a mated node scores -30000 and every node of the
// losing side moves its score 10 towards 0 on the way up, so at the root a
// mate in N moves is 30000 - 10 N and being mated in N is -(30000 - 10 N)
// (in bughouse nearer 0 by the pieces the mated side misses in hand).
//
// Start-up (and every test that searches) calls initSearch() once, before
// initTimeControl() (which chains its own reset onto the board reset hook):
// it installs boardResetHook (history tables and the total search time back
// to their start state) and analysisStatusHook (the analysis status line,
// while a root search runs).
#pragma once

#include <cstdint>

#include "board/score.h"  // the fixed scores, the mate bound and mateInMoves
#include "board/types.h"
#include "movegen/movegen.h"

// Plies the search may descend from the root: one move list, one principal
// variation row and one length per ply. A node at the last ply is a leaf.
constexpr int kSearchPlies = 48;
// Room per ply: a generator's worst case (its moves and the end mark) plus
// the hash move that the node in check puts in front of its evasions. With
// full hands a drop position can have more than 512 pseudo-legal moves.
constexpr int kMoveListSize = kMaxMoves + 1;

// Fixed scores of the search alone (the shared ones are in board/score.h).
constexpr int kBughouseStuck = -18000;  // bughouse: no move, but a drop may come
constexpr int kNoStandPat = -10000;     // selective node that may not stand pat

extern Move moveBuffer[kSearchPlies][kMoveListSize];
extern int pvLength[kSearchPlies];
extern Move pvTable[kSearchPlies][kSearchPlies];

// History heuristic counters: [to-square][piece type][colour][0 move, 1 drop].
extern std::uint64_t historyCounters[64][7][2][2];

// Node counters, reset before each search by the move routine. 64-bit so that
// a long analysis cannot overflow them; printed with %lld.
extern long long searchCount;   // calls of alphaBeta
extern long long quiesceCount;  // quiescence nodes with at least one capture
extern long long ttHitCount;    // table probes that found the position

enum class PhaseKind { AllCaptures, GoodCaptures, QuietChecks };

// Searches searchBoard, on which the move into the node has been made.
int alphaBeta(int alpha, int beta, int depth, int searchPly, int nullChild);
// One group of moves of a node; updates the node's window and best in place.
bool searchPhase(int& alpha, int& beta, int& best, Move& bestMove, PhaseKind kind, int depth,
                 int searchPly, Move hashMove);
// Good captures only, fail-soft; stands pat on eval.
int quiesce(int alpha, int beta, int searchPly);

void historyAdd(Move m, int bonus);
void historyReset();
void historyAge();

// What resetBoard runs through boardResetHook: historyReset and the search
// totals (total search time, total nodes) back to 0.
void searchResetOnBoardReset();
// Installs boardResetHook and analysisStatusHook. Call once at start-up.
void initSearch();
