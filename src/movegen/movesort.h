// Orders a move list by score, highest first, keeping moves of equal score in
// the order they came. Capture ordering, the root search and pondering all
// rely on that stability: generation order (or the last iteration's order)
// breaks ties. Insertion sort: stable, in place, no allocation, and the lists
// are short and mostly sorted already.
#pragma once

#include "board/types.h"

inline void sortMovesByScore(Move* moves, int* scores, int n) {
    for (int i = 1; i < n; ++i) {
        const int score = scores[i];
        const Move move = moves[i];
        int j = i;
        for (; j > 0 && scores[j - 1] < score; --j) {
            scores[j] = scores[j - 1];
            moves[j] = moves[j - 1];
        }
        scores[j] = score;
        moves[j] = move;
    }
}
