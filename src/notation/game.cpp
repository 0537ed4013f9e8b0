/*
 * Advances or rewinds the shared gameBoard one move at a time, restamping its clock after each
 * change.
 */
#include "notation/game.h"

#include "movegen/legality.h"
#include "notation/notation.h"
#include "core/console.h"
#include "core/settings.h"

int playMove(Move m, int announce) {
    if (!isLegalMove(gameBoard, m)) return -1;
    gameBoard.makeMove(m);
    // An empty record has ply 1, so ply - 1 moves are held and kKeptPlies remain.
    if (gameBoard.ply > kLastGamePly) gameBoard.dropOldestPlies(gameBoard.ply - 1 - kKeptPlies);
    if (announce == 1) giveMove(m);
    gameBoard.stampClock();
    return 0;
}

int takeBack() {
    if (gameBoard.ply <= 1) return -1;
    gameBoard.unmakeMove();
    gameBoard.stampClock();
    return 0;
}
