/*
 * Defines the shared table; it is all zeros until the evaluation fills it.
 */
#include "board/psq.h"

int pieceSquareTable[2][7][64];
