// What every profile's search shares: the score and depth conventions, the
// history heuristic and the search's per-game reset. Each profile's node and
// quiescence searches are its own (search/classic/search.h,
// search/strong/search.h).
//
// Depths are quarter plies (4 = one ply); scores are centipawns for the side
// to move at the node. 32000 means the move into the node was illegal, mate
// scores lie beyond +-20000: a mated node scores -30000 and every node of the
// losing side moves its score 10 towards 0 on the way up, so at the root a
// mate in N moves is 30000 - 10 N and being mated in N is -(30000 - 10 N)
// (in bughouse nearer 0 by the pieces the mated side misses in hand).
//
// Every function takes the SearchContext it works on (search/context.h).
#pragma once

#include <cstdint>

#include "board/score.h"  // the fixed scores, the mate bound and mateInMoves
#include "board/types.h"
#include "movegen/movegen.h"
#include "search/context.h"

// Fixed scores of the search alone (the shared ones are in board/score.h).
constexpr int kBughouseStuck = -18000;  // bughouse: no move, but a drop may come

// A quiet best move of ctx.board's side to move earns `bonus`.
void historyAdd(SearchContext& ctx, Move m, int bonus);
void historyReset(HistoryTables& h);
void historyAge(HistoryTables& h);

// A new game for the search: the history tables, the team play's told needs,
// the total search time and the time control's per-game record back to their
// start. Only per-game parts: a "new" may arrive inside a running search's
// poll, which goes on (to its stop) on the rest. The game's new-game code
// calls it with the board reset.
void resetForNewGame(SearchContext& ctx);
