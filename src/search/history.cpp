// The history heuristic: counters of the quiet best moves per target square,
// and the preferred-target sets that the non-capture generator lists first.
// The number of preferred squares over pawn to queen of a colour never
// changes: a square joins a set only when another gives up its place.
#include <cstring>

#include "board/attacks.h"
#include "core/clock.h"
#include "board/board.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "search/strong/order.h"
#include "search/teamplay.h"
#include "search/timecontrol.h"

void historyAdd(SearchContext& ctx, Move m, int bonus) {
    HistoryTables& h = ctx.history;
    Bitboard (&targets)[2][7][2] = h.targets.squares;
    const Colour c = ctx.board.sideToMove;
    const Square t = moveTo(m);
    const PieceType p = movePieceType(m);
    const int k = isDrop(m) ? kHistoryDropKind : kHistoryMoveKind;
    if (t > 63 || p < kPawn || p > kKing) return;
    std::uint64_t& counter = h.counters[t][p][c][k];
    counter += std::uint64_t(bonus);
    const Bitboard target = Bitboard(1) << t;
    if (targets[c][p][k] & target) return;
    // The first preferred square (pawn to queen, moves before drops, lowest
    // square first) whose counter is below the new one gives up its place.
    for (PieceType q = kPawn; q <= kQueen; ++q) {
        for (int kind = kHistoryMoveKind; kind <= kHistoryDropKind; ++kind) {
            for (Bitboard set = targets[c][q][kind]; set != 0; set &= set - 1) {
                const Square s = __builtin_ctzll(set);
                if (h.counters[s][q][c][kind] < counter) {
                    targets[c][q][kind] &= ~(Bitboard(1) << s);
                    targets[c][p][k] |= target;
                    return;
                }
            }
        }
    }
}

void historyReset(HistoryTables& h) {
    for (Colour c = kWhite; c <= kBlack; ++c) {
        for (PieceType p = kPawn; p <= kKing; ++p) {
            h.targets.squares[c][p][kHistoryMoveKind] = kCentreTargets;
            h.targets.squares[c][p][kHistoryDropKind] = 0;
            for (Square s = 0; s < 64; ++s) h.counters[s][p][c][0] = h.counters[s][p][c][1] = 0;
        }
    }
    std::memset(h.quiet, 0, sizeof h.quiet);
    for (auto& row : h.counterMoves)
        for (Move& m : row) m = kNoMove;
}

void historyAge(HistoryTables& h) {
    for (Square s = 0; s < 64; ++s)
        for (PieceType p = kPawn; p <= kKing; ++p)
            for (Colour c = kWhite; c <= kBlack; ++c)
                for (int k = 0; k < 2; ++k) h.counters[s][p][c][k] /= 5;
    // The strong profile's history keeps half of what it learnt for the next move.
    for (auto& colour : h.quiet)
        for (auto& origin : colour)
            for (std::int16_t& v : origin) v = std::int16_t(v / 2);
}

void resetForNewGame(SearchContext& ctx) {
    historyReset(ctx.history);
    resetStrongState(ctx.strong);
    resetTeamPlay(ctx.teamPlay);
    ctx.times.total = 0;
    resetTimeControl(ctx);
    // Each game its own choices, unless the settings fix the seed.
    ctx.skill.gameSeed = ctx.skill.gameSeed * 0x9E3779B97F4A7C15ull + std::uint64_t(nowMs()) + 1;
}
