#include "protocol/perftcommand.h"

#include "board/board.h"
#include "movegen/legality.h"
#include "movegen/perft.h"
#include "notation/notation.h"
#include "protocol/interpreter.h"
#include "search/context.h"
#include "core/console.h"

namespace {

// The count runs on a copy, so a command that arrives inside a running
// search's poll disturbs neither the game nor the search's own board.
Board countBoard;

}  // namespace

void perftCommand(int depth, bool perMove) {
    if (depth < 1) {
        output("perft 0 1\n");
        return;
    }
    // A move made at ply p writes the per-ply slot p + 1, so the deepest
    // count the Board can hold ends at ply kMaxPly - 1.
    if (depth > kMaxPly - 1 - gameBoard.ply) {
        outputf("Error (depth too large): %d\n", depth);
        return;
    }
    gameBoard.copyBoard(countBoard);
    // A line that arrives while counting ends the count (a depth may take
    // minutes, or for ever): it is left to the polls, which then carry it
    // out, "quit" ending the process at once. No total is given for it.
    std::uint64_t total = 0;
    bool complete = true;
    if (!perMove) {
        complete = perft(countBoard, depth, inputWaiting, total);
    } else {
        Move list[kMaxMoves];  // the generators' contract: room for any position
        // Listed in the order the search would try them.
        int n = generateLegalMoves(countBoard, list, engineSearch().history.targets);
        for (int i = 0; i < n && complete; ++i) {
            std::uint64_t count = 1;
            if (depth > 1) {
                countBoard.makeMove(list[i]);
                complete = perft(countBoard, depth - 1, inputWaiting, count);
                countBoard.unmakeMove();
            }
            if (!complete) break;
            char text[8];
            moveToText(list[i], text);
            outputf("%s %llu\n", text, (unsigned long long)count);
            total += count;
        }
    }
    if (complete)
        outputf("perft %d %llu\n", depth, (unsigned long long)total);
    else
        output("perft interrupted\n");
}
