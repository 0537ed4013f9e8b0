// A search profile: what one engine brings to the shared root loop, chosen
// once per search. The root loop, the reports, the bughouse decision, the
// ponder driver, the bench and the tables are the same for every profile and
// reach the profile's own code only through this record; the node searches
// and quiescence searches below it call themselves directly, so the record
// costs one indirect call per root move and nothing inside the tree.
//
// Two instances exist, neither allocated: the classic profile
// (search/classic/profile.cpp), the original engine kept as it was, and the
// strong profile (search/strong/profile.cpp), the default.
#pragma once

#include <cstddef>

#include "board/board.h"
#include "board/types.h"
#include "core/settings.h"

struct SearchContext;

// The root's record of the iterations so far: a best move that changed in
// the last iteration or a score that fell lets a clock that reads it go on
// for longer, one that stood for several iterations ends it sooner.
struct IterationPace {
    Move best = kNoMove;
    int score = 0;
    int iterations = 0;
    int stableIterations = 0;
    bool bestChanged = false;
    int scoreDrop = 0;

    void record(Move m, int s);
    // The factor on the strong clock's target for the next iteration's start.
    double scale() const;
};

struct SearchProfile {
    Profile id;

    // The root's search of one move of ctx.board (not yet made), `depth` in
    // quarter plies: the first move of an iteration against the previous
    // iteration's score, every later one against the best score so far.
    int (*firstRootMove)(SearchContext& ctx, Move m, int depth, int previousScore);
    int (*laterRootMove)(SearchContext& ctx, Move m, int depth, int previousScore);
    // The node search of a reply made on ctx.board one ply below a root of
    // the caller's own (pondering), in the window alpha..beta.
    int (*replySearch)(SearchContext& ctx, int alpha, int beta, int depth);
    // The quiescence search of ctx.board, `ply` plies below the root.
    int (*quiescence)(SearchContext& ctx, int alpha, int beta, int ply);
    // The hand-written evaluation for the side to move (the strong search
    // may evaluate with a net inside its tree; this is its hand-written one),
    // and the kibitz breakdown of a line's last position.
    int (*evaluate)(const Board& b);
    void (*breakdown)(Board& b, char* text, std::size_t size);

    // The clock. allocateTime sets ctx.times.allotted (and target) for the
    // search that starts, and again on a ponderhit; iterationDue says
    // whether the next iteration starts; the two hooks may lengthen the
    // allotted time as an iteration starts and when its first move has a
    // score; mateEndsSearch, whether a mate score at the root ends a game's
    // search.
    void (*allocateTime)(SearchContext& ctx);
    bool (*iterationDue)(const SearchContext& ctx, const IterationPace& pace);
    void (*iterationStarts)(SearchContext& ctx, int rootScore);
    void (*firstMoveScored)(SearchContext& ctx, int score);
    bool (*mateEndsSearch)(const SearchContext& ctx, int rootScore);
    // The bughouse clock guard's reserve for a turn (search/timecontrol.h).
    int (*sitReserveMs)(int ownMs, int opponentMs);
    // The clock's budget takes a client's move overhead off the clock itself
    // (else UCI's go takes it off the clock it hands over).
    bool budgetTakesOverhead;

    // The node count the reports show (the main thread's).
    long long (*reportedNodes)(const SearchContext& ctx);
    // Helper threads search beside the main one (search/threads.h).
    bool usesHelpers;
    // The search may evaluate with the loaded net.
    bool mayUseNet;

    // The bench's default depth and the note its first line carries.
    int benchDepth;
    const char* benchNote;
};

// The instance of each profile; the engine's default is
// searchProfile(kDefaultProfile).
const SearchProfile& searchProfile(Profile p);
// The profile a game on `b` plays: the chosen one, else the default of its
// kind of game (profileForGame).
const SearchProfile& gameProfile(const Board& b);
