#include "notation/game.h"

#include "movegen/legality.h"
#include "notation/notation.h"
#include "core/console.h"
#include "core/settings.h"

int playMove(Move m, int announce) {
    if (!gameHasRoom() || !isLegalMove(gameBoard, m)) return -1;
    gameBoard.makeMove(m);
    if (announce == 1) giveMove(m);
    if (isMate(gameBoard) && !mode().analyzeMode) {
        editMode().forceMode = 1;
        // The side to move is the mated one.
        announceResult(gameBoard.sideToMove == kWhite ? 1 : 0);
        editMode().gameInProgress = 0;
    }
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

void claimDrawAtCapacity() {
    output("1/2-1/2 {game too long}\n");
    editMode().forceMode = 1;
    editMode().gameInProgress = 0;
}
