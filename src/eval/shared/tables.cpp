// The evaluation's start-up tables: piece-square values and king zones.
#include "board/attacks.h"
#include "eval/shared/tables.h"
#include "core/settings.h"

Bitboard kingZone[64][2];

namespace {

// Base values seen from White, written as a board diagram: row 0 is rank 8,
// row 7 is rank 1, columns run from file a to file h. Rook, knight and bishop
// have no piece-square value. The wings are deliberately not symmetric.
constexpr int kPawnBase[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {3, 4, 3, 3, 3, 3, 4, 3},
    {0, 0, 0, 3, 3, 0, 0, 0},
    {0, 0, 0, 3, 3, 0, 0, 0},
    {-2, -1, 0, 2, 2, 0, -1, -2},
    {-2, -1, 0, 0, 0, 0, -1, -2},
    {4, 6, 2, -4, -6, 4, 8, 4},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

constexpr int kQueenBase[8][8] = {
    {-10, -10, -10, -10, -10, -10, -10, -10},
    {-10, -10, -10, -10, -10, -10, -10, -10},
    {-20, -20, -20, -20, -20, -20, -20, -20},
    {-20, -20, -20, -20, -20, -20, -20, -20},
    {-20, -20, -20, -20, -20, -20, -20, -20},
    {-20, -20, -20, -20, -20, -20, -20, -20},
    {-12, -12, -10, -8, -8, -10, -12, -12},
    {-16, -14, -10, -4, -8, -10, -14, -16},
};

constexpr int kKingBase[8][8] = {
    {-10, -18, -25, -25, -25, -25, -18, -10},
    {-18, -25, -25, -25, -25, -25, -25, -18},
    {-25, -35, -35, -35, -35, -35, -35, -25},
    {-25, -35, -35, -35, -35, -35, -35, -25},
    {-18, -25, -35, -35, -35, -35, -25, -18},
    {-10, -18, -25, -25, -25, -25, -25, -10},
    {-2, -6, -11, -11, -11, -11, -6, -2},
    {1, 2, 1, 0, 1, 0, 2, 1},
};

int baseValue(PieceType t, int row, int file) {
    switch (t) {
        case kPawn: return kPawnBase[row][file];
        case kQueen: return kQueenBase[row][file];
        case kKing: return kKingBase[row][file];
        default: return 0;
    }
}

}  // namespace

void buildPieceSquareTables() {
    // Read once: a later "defactor" command only changes the setting.
    const int factor = params().defactor;
    for (PieceType t = kEmpty; t <= kKing; ++t) {
        for (Square s = 0; s < 64; ++s) {
            const int file = fileOf(s);
            const int rank = rankOf(s);  // 0 = rank 1
            // White reads the diagram row of its own rank; Black the row of
            // the mirrored rank, so both see their home rank at the bottom.
            pieceSquareTable[kWhite][t][s] = baseValue(t, 7 - rank, file) * factor;
            pieceSquareTable[kBlack][t][s] = baseValue(t, rank, file) * factor;
        }
    }
}

void buildKingZones() {
    for (Square s = 0; s < 64; ++s) {
        // The square in front of the king, where a drop next to it hurts most.
        kingZone[s][kWhite] = kingSteps[s] | (rankOf(s) < 7 ? kingSteps[s + 1] : 0);
        kingZone[s][kBlack] = kingSteps[s] | (rankOf(s) > 0 ? kingSteps[s - 1] : 0);
    }
}
