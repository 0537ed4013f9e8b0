#include "testing/testmodes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "eval/classic/eval.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "protocol/interpreter.h"
#include "search/root.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "tables/tt.h"
#include "testing/bgpn.h"

namespace {

constexpr int kTextSize = 512;
constexpr char kBoardLetter = 'A';
constexpr int kSpeedPasses = 10000;

bool isOver(const char* text) { return std::strcmp(text, "OVER") == 0; }

void reportUnopenable(const char* name) {
    output("Cannot open input file: ");
    output(name);
    output("\n");
}

void reportIllegal(const char* text) {
    output("Illegal move in file: ");
    output(text);
    output("\n");
}

// Before White's move: the number of the coming move.
void printMoveNumber() {
    if (gameBoard.sideToMove == kWhite) outputf("%d.", gameBoard.gamePly() / 2 + 1);
}

void printStatistics() {
    const SearchContext& ctx = engineSearch();
    const long long searches = ctx.timeControl.game.totalSearches;
    const long long quiesces = ctx.timeControl.game.totalQuiesces;
    output("\n\n");
    outputf(" Searches overall: %lld\n", searches);
    outputf("QSearches overall: %lld\n", quiesces);
    outputf("ClockTicks       : %d\n", ctx.times.total);
    outputf("mNPS             : %lld\n\n", (searches + quiesces) / (ctx.times.total + 1LL));
}

void searchAndSuggest() {
    ttClear();
    output("\n\n");
    Move best = kNoMove;
    chooseMove(engineSearch(), best);
    char text[16] = "";
    moveToText(best, text);
    output("Quillmoor suggests:");
    output(text);
    output("\n\n");
}

// Operations per second, a multiple of 1000 as the per-millisecond count is
// truncated first. A loop that took no measurable time (or less than the
// make/unmake time taken off it) is counted as 1 ms, so the figure is a lower
// bound instead of a division by zero.
long long ratePerSecond(long long operations, int elapsedMs) {
    if (elapsedMs < 1) elapsedMs = 1;
    return operations / elapsedMs * 1000;
}

}  // namespace

int runTestSuite(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        output("Usage:\n");
        output("quillmoor test <input file> <positionNr*> <Color*>  * = optional");
        return 1;
    }
    FILE* file = std::fopen(argv[2], "r");
    if (!file) {
        reportUnopenable(argv[2]);
        return 1;
    }

    // A position number without a colour selects nothing: every position.
    int positionNumber = 0;
    bool wantBlack = false;
    if (argc == 5) {
        positionNumber = int(std::strtol(argv[3], nullptr, 10));
        wantBlack = std::strcmp(argv[4], "BLACK") == 0;
    }

    char text[kTextSize];
    for (;;) {
        printMoveNumber();
        if (readBgpnMove(file, kBoardLetter, text) == -1) {
            output("  EOF \n\n");
            break;
        }
        bool over = isOver(text);
        if (!over) {
            if (playGameMove(textToMove(gameBoard, text), 0) != 0) {
                reportIllegal(text);
                break;
            }
        }
        if (over || isMate(gameBoard)) {
            printStatistics();
            break;
        }
        output(text);
        output(" ");

        // The engine searches for whichever side is to move.
        Colour toMove = gameBoard.sideToMove;
        gameBoard.engineColour = toMove;
        int moveNumber = (gameBoard.gamePly() - 1) / 2 + 1;
        if (positionNumber == 0 || (positionNumber == moveNumber && (toMove == kBlack) == wantBlack))
            searchAndSuggest();
    }
    std::fclose(file);
    return 0;
}

int runSpeedTest(int argc, char** argv) {
    if (argc != 3) {
        output("Usage:\n");
        output("quillmoor speedtest <input file>");
        return 1;
    }
    FILE* file = std::fopen(argv[2], "r");
    if (!file) {
        reportUnopenable(argv[2]);
        return 1;
    }

    // The passes walk the whole stored game back, so it stops where the game
    // Board would drop its oldest plies (the move that passes kLastGamePly).
    static Move game[kLastGamePly];
    static Move scratch[kMaxMoves];
    int n = 0;
    char text[kTextSize];

    // Replay the board-A game, keeping its moves.
    for (;;) {
        if (readBgpnMove(file, kBoardLetter, text) == -1) {
            output("  EOF \n\n");
            break;
        }
        if (isOver(text) || gameBoard.ply == kLastGamePly) break;
        printMoveNumber();
        Move m = textToMove(gameBoard, text);
        if (playGameMove(m, 0) != 0) {
            reportIllegal(text);
            break;
        }
        game[n++] = m;
        output(text);
        output(" ");
    }
    std::fclose(file);

    // Each pass walks back to the position before the first stored move and
    // forward again, so the board ends every pass where it started.
    output("\n\n Game stored, starting makeUnmake speed test ... \n");
    int t0 = nowMs();
    for (int pass = 0; pass < kSpeedPasses; ++pass) {
        for (int i = 0; i < n; ++i) gameBoard.unmakeMove();
        for (int i = 0; i < n; ++i) gameBoard.makeMove(game[i]);
    }
    int t1 = nowMs() - t0;
    long long pairs = (long long)n * kSpeedPasses;
    outputf("%lld make/unmake at ", pairs);
    outputf("%lld make/unmake per second. \n", ratePerSecond(pairs, t1));

    // The make/unmake time measured above is taken off the next two loops.
    output("\n\n starting eval() speed test ... \n");
    long long checksum = 0;  // keeps the evaluations from being optimised away
    int t2 = nowMs();
    for (int pass = 0; pass < kSpeedPasses; ++pass) {
        for (int i = 0; i < n; ++i) {
            gameBoard.unmakeMove();
            checksum += classic::eval(gameBoard);
        }
        for (int i = 0; i < n; ++i) {
            gameBoard.makeMove(game[i]);
            checksum += classic::eval(gameBoard);
        }
    }
    int t2Used = nowMs() - t2 - t1;
    long long calls = (long long)n * 2 * kSpeedPasses;
    outputf("%lld eval() at ", calls);
    outputf("%lld eval per second. \n", ratePerSecond(calls, t2Used));

    output("\n\n starting MoveGen speed test ... \n");
    int t3 = nowMs();
    for (int pass = 0; pass < kSpeedPasses; ++pass) {
        for (int i = 0; i < n; ++i) {
            gameBoard.unmakeMove();
            checksum += generateNonCaptures(gameBoard, scratch);
        }
        for (int i = 0; i < n; ++i) {
            gameBoard.makeMove(game[i]);
            checksum += generateNonCaptures(gameBoard, scratch);
        }
    }
    int t3Used = nowMs() - t3 - t1;
    outputf("%lld MoveGen at ", calls);
    outputf("%lld MoveGen per second. \n", ratePerSecond(calls, t3Used));

    volatile long long sink = checksum;
    (void)sink;
    return 0;
}
