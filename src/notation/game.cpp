/*
 * Plays and takes back game moves on the shared gameBoard; room and legality are tested before
 * anything changes, and the clock is stamped after each change.
 */
#include "notation/game.h"

#include "movegen/legality.h"
#include "notation/notation.h"
#include "core/console.h"
#include "core/settings.h"

int playMove(Move m, int announce) {
    if (!gameHasRoom() || !isLegalMove(gameBoard, m)) return -1;
    gameBoard.makeMove(m);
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

bool gameHasRoom() { return gameBoard.ply <= kLastGamePly; }
