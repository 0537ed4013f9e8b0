#include "search/timecontrol.h"

#include "board/hashkeys.h"
#include "movegen/legality.h"
#include "movegen/movesort.h"
#include "notation/notation.h"
#include "search/root.h"
#include "search/search.h"
#include "search/teamplay.h"
#include "shell/clock.h"
#include "shell/console.h"
#include "shell/settings.h"
#include "tables/tt.h"

int startingClock = 0;
int watchTimeCount = 0;
long long totalSearches = 0;
long long totalQuiesces = 0;

namespace {

// Scores from the root's point of view that change the bughouse decision.
constexpr int kMateScore = 20000;     // beyond this a mate has been seen
constexpr int kShortMate = 29910;     // a mate within a few plies
constexpr int kDeadlyThreshold = -kShortMate;

// Room for every legal reply, whatever the hands hold.
constexpr int kPonderListSize = kMaxMoves;
constexpr int kMaxPonderIteration = 32;
constexpr int kWatchTimeLimit = 5;

// The current game has its starting clock.
bool startingClockTaken = false;
int decisionsMade = 0;

// The hook that was in boardResetHook before ours; called first.
void (*previousResetHook)() = nullptr;

void resetHookChain() {
    if (previousResetHook) previousResetHook();
    resetTimeControl();
}

bool gameTimeIsUp() { return timeIsUp(gameBoard); }

// The pieces the partner is expected to pass: one rook, knight and pawn more
// for each side, so the search does not count on pieces that only one side
// receives.
void assumePassedPieces(Board& b) {
    b.addHolding(kWhite, kRook, true);
    b.addHolding(kBlack, kRook, true);
    b.addHolding(kWhite, kKnight, true);
    b.addHolding(kBlack, kKnight, true);
    b.addHolding(kWhite, kPawn, true);
    b.addHolding(kBlack, kPawn, true);
}

// The bughouse part of one pass of chooseMove, after the root search has
// found `move` with `score`.
void bughouseDecision(Move move, int score) {
    // The move needs a piece the engine does not hold, or it is a long mate
    // worth waiting for: tell the partner once, then wait for a command (the
    // pieces, "go", a move, "?") and search again. A search that found no move
    // at all has nothing to name here; the mated case below handles it.
    if (isRealMove(move) && (!isLegalMove(gameBoard, move) || (score > kMateScore && score < kShortMate))) {
        if (!sittingAnnounced) {
            char text[16];
            moveToText(move, text);
            // The mate remark belongs on the tell's own line: after the
            // newline it would run into the next line the engine writes.
            outputf("tellics ptell sitting (%s). Tell me \"sitting\" if no stuff comes for me or \"go\" "
                    "to make one move .%s\n",
                    text, score > kMateScore ? " with mate" : "");
            sittingAnnounced = 1;
        }
        waitForInput();
        searchAgain = 1;
        gameBoard.stampClock();
    }
    if (score > -kMateScore && sitRequested) {
        output("tellics ptell go (I am ok)\n");
        sitRequested = 0;
    }
    if (score <= kDeadlyThreshold) {
        if (!engineSitting) {
            output("tellics ptell sitting (I am mated)\ntellics ptell go\n");
            engineSitting = 1;
            while (!searchAgain && engineSitting) pollInputThrottled();
        }
    } else if (score <= -kMateScore && !partnerSitting) {
        // In trouble: ask the partner to hold on to its pieces, and search
        // again without the pieces it would have passed.
        searchAgain = 1;
        gameBoard.stampClock();
        output("tellics ptell sit (I am in trouble)\n");
        partnerSitting = 1;
        sitRequested = 1;
    }
}

}  // namespace

void initTimeControl() {
    timeIsUpHook = gameTimeIsUp;
    if (boardResetHook != resetHookChain) {
        previousResetHook = boardResetHook;
        boardResetHook = resetHookChain;
    }
}

void resetTimeControl() {
    watchTimeCount = 0;
    totalSearches = 0;
    totalQuiesces = 0;
    startingClockTaken = false;
}

void setStartingClock(int ms) {
    startingClock = ms < 0 ? 0 : ms;
    startingClockTaken = true;
}

void takeStartingClock(int blackClockMs) {
    if (!startingClockTaken) setStartingClock(blackClockMs);
}

bool timeIsUp(const Board& b) { return double(nowMs()) - b.clockStamp >= allottedTime; }

int moveTimeBudget(int ms) { return ms > 60 ? ms - 30 : ms / 2 + 1; }

void allocateTime() {
    if (sd != 0 || analyzeMode) {
        allottedTime = kNoTimeLimit;
        return;
    }
    if (st > 0) {
        allottedTime = moveTimeBudget(st);
        return;
    }
    if (!crazyhouse) {
        // Bughouse moves come quickly; a little noise keeps the engine from
        // moving in a rhythm the opponents can read.
        int r = drawRandom();
        allottedTime = (gameBoard.getPly() < 5 ? 350 + r % 300 : 700 + r % 600) * partnerPaceShare();
        return;
    }
    Colour me = searchBoard.getEngineColour();
    int own = searchBoard.getClock(me);
    int opp = searchBoard.getClock(opposite(me));
    double t = own / 80 + startingClock / 80;
    if (own <= 20000) t = own / 50;
    if (own <= 4000) t = 100;
    if (own <= 800) t = 20;
    if (own < opp) t /= 2;
    allottedTime = t;
}

void chooseMove(Move& out) {
    totalQuiesces += quiesceCount;
    totalSearches += searchCount;
    pondering = 0;
    searchCount = 0;
    quiesceCount = 0;
    ttHitCount = 0;
    ttNewSlotCount = 0;

    takeStartingClock(gameBoard.getClock(kBlack));

    for (;;) {
        gameBoard.copyBoard(searchBoard);
        partnerMove = kNoMove;
        if (!crazyhouse && !partnerSitting && !partnerSaidGo) assumePassedPieces(searchBoard);
        moveNow = 0;
        searchAgain = 0;
        stopSearch = 0;
        partnerSaidGo = 0;

        int score = 0;
        rootSearch(32, out, score);

        if (!crazyhouse) bughouseDecision(out, score);

        if (!searchAgain) break;
        if (isLegalMove(gameBoard, partnerMove) || moveNow) break;
    }

    if (!crazyhouse) {
        if (partnerSitting && !sitRequested && !partnerDead) {
            // The partner sits on its own: remind it now and then that our
            // clock runs while it waits. A dead partner would move into its
            // mate.
            if (++watchTimeCount > kWatchTimeLimit) {
                output("tellics ptell go (watch our time)\n");
                watchTimeCount = 0;
            }
        } else {
            watchTimeCount = 0;
        }
        if (sittingAnnounced) {
            engineSitting = 0;
            sittingAnnounced = 0;
        }
        if (sitRequested) partnerSitting = 0;
    }

    pollInput();
    historyAge();
    ++decisionsMade;
}

int moveDecisionsMade() { return decisionsMade; }


void ponder() {
    static Move list[kPonderListSize];
    static int scores[kPonderListSize];

    pondering = 1;
    gameBoard.copyBoard(searchBoard);
    searchBoard.setInCheck(0);
    stopSearch = 0;
    iterationDepth = 1;
    allottedTime = kNoTimeLimit;

    int n = generateLegalMoves(searchBoard, list);
    for (int i = 0; i < kPonderListSize; ++i) scores[i] = 0;

    int reduction = 0;  // of the previous pass, for the progress line
    while (!stopSearch && iterationDepth < kMaxPonderIteration) {
        if (iterationDepth > 5 && n > 0) {
            char text[16];
            moveToText(list[0], text);
            outputf("pondering %s %6d [%2d-%2d]\n", text, scores[0], iterationDepth,
                    iterationDepth + reduction / 4);
        }
        // Replies that fell far behind the one before them in the last pass
        // are searched shallower, and the reduction stays for the rest of the
        // list.
        reduction = 0;
        int baseDepth = iterationDepth > 2 ? 4 * (iterationDepth - 2) : 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && iterationDepth > 3 && scores[i - 1] - scores[i] > 80) reduction -= 4;
            searchBoard.makeMove(list[i]);
            scores[i] = -alphaBeta(-32000, 32000, baseDepth + reduction, 1, 1);
            searchBoard.unmakeMove();
            if (stopSearch) break;
        }
        if (stopSearch) break;
        sortMovesByScore(list, scores, n);
        ++iterationDepth;
    }

    pondering = 0;
    output("\n");
    if (iterationDepth >= kMaxPonderIteration) {
        while (gameBoard.getSideToMove() != gameBoard.getEngineColour()) waitForInput();
    }
}
