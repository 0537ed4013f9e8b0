// The history heuristic: counters of the quiet best moves per target square,
// and the preferred-target sets that the non-capture generator lists first.
// The number of preferred squares over pawn to queen of a colour never
// changes: a square joins a set only when another gives up its place.
#include "board/attacks.h"
#include "board/board.h"
#include "movegen/movegen.h"
#include "search/root.h"
#include "search/search.h"
#include "search/teamplay.h"

std::uint64_t historyCounters[64][7][2][2];

void historyAdd(Move m, int bonus) {
    const Colour c = searchBoard.getSideToMove();
    const Square t = moveTo(m);
    const PieceType p = movePieceType(m);
    const int k = isDrop(m) ? kHistoryDropKind : kHistoryMoveKind;
    if (t > 63 || p < kPawn || p > kKing) return;
    std::uint64_t& counter = historyCounters[t][p][c][k];
    counter += std::uint64_t(bonus);
    const Bitboard target = Bitboard(1) << t;
    if (HistoryTargets[c][p][k] & target) return;
    // The first preferred square (pawn to queen, moves before drops, lowest
    // square first) whose counter is below the new one gives up its place.
    for (PieceType q = kPawn; q <= kQueen; ++q) {
        for (int kind = kHistoryMoveKind; kind <= kHistoryDropKind; ++kind) {
            for (Bitboard set = HistoryTargets[c][q][kind]; set != 0; set &= set - 1) {
                const Square s = __builtin_ctzll(set);
                if (historyCounters[s][q][c][kind] < counter) {
                    HistoryTargets[c][q][kind] &= ~(Bitboard(1) << s);
                    HistoryTargets[c][p][k] |= target;
                    return;
                }
            }
        }
    }
}

void historyReset() {
    for (Colour c = kWhite; c <= kBlack; ++c) {
        for (PieceType p = kPawn; p <= kKing; ++p) {
            HistoryTargets[c][p][kHistoryMoveKind] = kCentreTargets;
            HistoryTargets[c][p][kHistoryDropKind] = 0;
            for (Square s = 0; s < 64; ++s) historyCounters[s][p][c][0] = historyCounters[s][p][c][1] = 0;
        }
    }
}

void historyAge() {
    for (Square s = 0; s < 64; ++s)
        for (PieceType p = kPawn; p <= kKing; ++p)
            for (Colour c = kWhite; c <= kBlack; ++c)
                for (int k = 0; k < 2; ++k) historyCounters[s][p][c][k] /= 5;
}

void searchResetOnBoardReset() {
    historyReset();
    resetTeamPlay();
    totalSearchTime = 0;
}
