#include "search/timecontrol.h"

#include <cstdio>
#include <cstring>

#include "board/hashkeys.h"
#include "movegen/legality.h"
#include "movegen/movesort.h"
#include "notation/notation.h"
#include "search/arrivals.h"
#include "search/root.h"
#include "search/search.h"
#include "search/profile.h"
#include "search/teamplay.h"
#include "search/threads.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "tables/tt.h"

namespace {

// Scores from the root's point of view that change the bughouse decision.
constexpr int kShortMate = mateScore(9);  // a mate within nine moves
constexpr int kDeadlyThreshold = -kShortMate;

// Room for every legal reply, whatever the hands hold.
constexpr int kPonderListSize = kMaxMoves;
static_assert(sizeof(PonderLists::scores) / sizeof(int) == kPonderListSize);
constexpr int kMaxPonderIteration = 32;
constexpr int kWatchTimeLimit = 5;
// How much worse (centipawns) a move without a trade may score and still be
// played instead of the trade while the partner sits.
constexpr int kSitTradeMargin = 150;

// The pieces the partner is expected to pass: one rook, knight and pawn more
// for each side, so the search does not count on pieces that only one side
// receives. The context records them, so a mate that needs them is told
// from one made with pieces in hand.
void assumePassedPieces(SearchContext& ctx) {
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t : {kRook, kKnight, kPawn}) {
            ctx.board.addToHand(c, t);
            ++ctx.assumedHands[c][t];
        }
}

// --- The engine's clock during its turn -------------------------------------

void followTurn(SearchContext& ctx) {
    TurnClock& turn = ctx.timeControl.game.turn;
    const Colour me = gameBoard.engineColour;
    const int clock = gameBoard.clockMs[me];
    if (gameBoard.gamePly() != turn.ply) {
        turn.ply = gameBoard.gamePly();
        turn.clockMs = clock;
        turn.runsFromMs = int(gameBoard.clockStamp);
        const int opponent = gameBoard.clockMs[opposite(me)];
        turn.reserveMs = gameProfile(gameBoard).sitReserveMs(clock, opponent);
    } else if (clock != turn.clockMs) {
        // A "time" during the turn: the clock as it stands now.
        turn.clockMs = clock;
        turn.runsFromMs = nowMs();
    }
}

// --- Bughouse waits -------------------------------------------------------------

// Why a decision waits. Each ends on its own set of events (see waitFor).
enum class WaitKind {
    Piece,     // the best move drops a piece the engine does not hold
    LongMate,  // a mate found with the assumed pieces, worth waiting for
    Mated,     // every move runs into a mate: wait for a piece to defend
    Sit,       // the partner said "sit": hold the move found
    Stuck,     // no legal move at all
};

// What a pass of the decision does next.
enum class Next { Play, SearchAgain };

// The state of one move decision.
struct Decision {
    bool mustMove = false;   // "go", "?", the clock guard: the next search is played
    bool pieceCame = false;  // a wait for a piece ended with a piece in hand
    bool guardSpoke = false;
    // The sitting tell of this decision's wait, repeated every
    // kRequestRepeatMs while the wait lasts; empty for none.
    char sittingTell[kLineSize] = "";
    int sittingToldAtMs = 0;
    // The hands as the pass's search began: a piece that arrives during the
    // search is news to the wait that follows it.
    Holdings handsSearched = {};
};

bool engineOnMove() {
    return mode().gameInProgress && !mode().forceMode && !mode().analyzeMode &&
           gameBoard.sideToMove == gameBoard.engineColour;
}

bool noPiecesComing() { return partner().told.dead || partner().sitting; }

bool sameHands(const Holdings& a, const Holdings& b) {
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kPawn; t <= kQueen; ++t)
            if (a[c][t] != b[c][t]) return false;
    return true;
}

int piecesInHand(const Holdings& h, Colour c) {
    int n = 0;
    for (PieceType t = kPawn; t <= kQueen; ++t) n += h[c][t];
    return n;
}

bool hasLegalMove(Board& b) {
    Move list[kMaxMoves];
    return generateLegalMoves(b, list) > 0;
}

// The waits that a "go", "?", cancel or the clock guard can end with a move.
bool canMove(WaitKind kind) { return kind != WaitKind::Stuck; }

// The command that released the wait, if any: the partner's "go", "?",
// "cancel" or anything else that ended the sitting the wait stands for.
bool released(const SearchContext& ctx, WaitKind kind) {
    if (partner().saidGo || ctx.signals.moveNow) return true;
    if (kind == WaitKind::Mated) return !partner().engineSitting;
    if (kind != WaitKind::Sit) return false;
    // A "cancel" clears only engineSitting: the sit is over for later moves too.
    if (!partner().engineSitting) editPartner().saidSit = false;
    return !partner().saidSit;
}

// The guard's part of a wait: true (after one tell) when the engine's clock
// has run down to the turn's reserve.
bool guardFires(SearchContext& ctx, Decision& d) {
    const int left = ownClockLeftMs(ctx);
    if (left >= ctx.timeControl.game.turn.reserveMs) return false;
    if (!d.guardSpoke) {
        tellPartnerf("I can't sit any longer (%d s left), moving", left > 0 ? left / 1000 : 0);
        d.guardSpoke = true;
    }
    return true;
}

// Blocks on the input queue until something ends the wait: a piece arrives
// or either hand changes (search again), the partner's move (played), a
// release or the clock guard (a move is played), a restart of the thinking,
// or the game no longer waits for the engine's move.
// The line of a position without a legal move.
void reportNoMove(SearchContext& ctx) {
    SearchInfo info;
    info.kind = ReportKind::NoMove;
    info.score = kNoScore;
    report(ctx, info);
}

Next waitFor(SearchContext& ctx, WaitKind kind, Move& out, Decision& d) {
    const Holdings& hands = d.handsSearched;
    const Colour me = gameBoard.engineColour;
    const int ply = gameBoard.gamePly();
    for (;;) {
        if (!engineOnMove()) {
            out = kNoMove;  // nothing to play for this decision any more
            return Next::Play;
        }
        lapsePartnerSitting();
        followSitRequest();
        if (d.sittingTell[0] != '\0' && nowMs() - d.sittingToldAtMs >= kRequestRepeatMs) {
            d.sittingToldAtMs = nowMs();
            tellPartner(d.sittingTell);
        }
        if (isRealMove(partner().move) && isLegalMove(gameBoard, partner().move)) {
            out = partner().move;
            return Next::Play;
        }
        if (!sameHands(hands, gameBoard.holdings) || ctx.signals.searchAgain || gameBoard.gamePly() != ply) {
            d.pieceCame = kind == WaitKind::Piece && piecesInHand(gameBoard.holdings, me) > piecesInHand(hands, me);
            break;
        }
        if (kind == WaitKind::Stuck && partner().saidGo) {
            // "go" cannot make a move where there is none: the engine says so
            // and waits on for a piece.
            editPartner().saidGo = false;
            d.mustMove = true;
            reportNoMove(ctx);
        }
        if (canMove(kind)) {
            if (released(ctx, kind) || guardFires(ctx, d)) {
                d.mustMove = true;
                break;
            }
            // Nothing will come for a wait that counts on pieces.
            if (kind != WaitKind::Sit && kind != WaitKind::Mated && noPiecesComing()) break;
            if (kind == WaitKind::Mated && partner().told.dead) {
                d.mustMove = true;
                break;
            }
        }
        waitForInputFor(kInputWaitMs);
    }
    gameBoard.stampClock();  // the next search has its full time
    return Next::SearchAgain;
}

// Tells the partner why the engine sits; the wait repeats the tell.
void tellSitting(Decision& d, const char* text) {
    std::snprintf(d.sittingTell, sizeof d.sittingTell, "%s", text);
    d.sittingToldAtMs = nowMs();
    tellPartner(text);
}

void announceSitting(Decision& d, Move move, int score) {
    char text[16];
    moveToText(move, text);
    // The mate remark belongs on the tell's own line: after the newline it
    // would run into the next line the engine writes.
    char tell[kLineSize];
    std::snprintf(tell, sizeof tell,
                  "sitting (%s). Tell me \"sitting\" if no stuff comes for me or \"go\" to make one move .%s", text,
                  score > kMateScoreBound ? " with mate" : "");
    tellSitting(d, tell);
    editPartner().sittingAnnounced = true;
}

// A capture the opponent can answer on the same square: in bughouse the
// recapture passes the engine's piece to the opponent's partner.
bool isTrade(Board& b, Move m) {
    if (!isRealMove(m) || isDrop(m)) return false;
    const Colour them = b.otherSide();
    b.makeMove(m);
    const bool trade = b.history[b.ply - 1].captured != kEmpty && b.attackCount[them][moveTo(m)] > 0;
    b.unmakeMove();
    return trade;
}

bool keepsPieces(Board& b, Move m) { return !isTrade(b, m); }

// While the partner sits the engine does not trade pieces into the other
// game if a move without a trade scores nearly as well.
void avoidTrade(SearchContext& ctx, Move& out, int score, const RootOptions& options) {
    gameBoard.copyBoard(ctx.board);
    if (!isTrade(ctx.board, out)) return;
    RootOptions noTrades = options;
    noTrades.keep = keepsPieces;
    gameBoard.stampClock();
    ctx.signals.stopSearch = false;
    Move quiet = kNoMove;
    int quietScore = 0;
    rootSearch(ctx, 32, quiet, quietScore, noTrades);
    if (isRealMove(quiet) && isLegalMove(gameBoard, quiet) && quietScore >= score - kSitTradeMargin) out = quiet;
}

// The bughouse part of one pass of chooseMove, after the root search has
// found `out` with `score` on a board with (assumed) or without the passed
// pieces.
Next bughouseDecision(SearchContext& ctx, Move& out, int score, bool stuck, const RootOptions& options, Decision& d) {
    if (isRealMove(partner().move) && isLegalMove(gameBoard, partner().move)) {
        out = partner().move;  // the partner's move is played
        return Next::Play;
    }
    if (ctx.signals.searchAgain) return Next::SearchAgain;  // the thinking was restarted
    if (partner().saidGo || ctx.signals.moveNow) d.mustMove = true;
    // Only a game that waits for the engine's move is worth waiting in (not
    // analysis, not force mode).
    const bool canWait = engineOnMove();

    if (stuck && canWait) {
        // Nothing can be played: say at once what would help, then wait for
        // it (the guard cannot move for the engine). Told to go, the engine
        // first says that it has no move.
        if (d.mustMove) reportNoMove(ctx);
        if (!partner().sittingAnnounced) {
            if (isRealMove(out)) {
                announceSitting(d, out, score);
            } else {
                tellSitting(d, "sitting (I am mated)");
                tellPartner("go");
                editPartner().sittingAnnounced = true;
            }
        }
        return waitFor(ctx, WaitKind::Stuck, out, d);
    }

    // The move needs a piece the engine does not hold, or it is a long mate
    // worth waiting for: tell the partner once, then wait. Neither is waited
    // for once a move is due, when nothing can come or when the clock is
    // already down to the reserve.
    const bool needsPiece = isRealMove(out) && !isLegalMove(gameBoard, out);
    const bool longMate = score > kMateScoreBound && score < kShortMate;
    const bool waits =
        (needsPiece || longMate) && canWait && !d.mustMove && !noPiecesComing() &&
        ownClockLeftMs(ctx) >= ctx.timeControl.game.turn.reserveMs;
    if (needsPiece && !waits && canWait) {
        d.mustMove = true;
        return Next::SearchAgain;  // without the assumed pieces
    }
    if (waits && !partner().sittingAnnounced) announceSitting(d, out, score);
    if (score > -kMateScoreBound && partner().sitRequested) releaseSitRequest(kGoOkTell);
    if (waits) return waitFor(ctx, needsPiece ? WaitKind::Piece : WaitKind::LongMate, out, d);

    if (score <= kDeadlyThreshold) {
        if (!partner().engineSitting && !d.mustMove) {
            tellSitting(d, "sitting (I am mated)");
            tellPartner("go");
            editPartner().engineSitting = true;
        }
        if (canWait && !d.mustMove && !partner().told.dead) return waitFor(ctx, WaitKind::Mated, out, d);
    } else if (score <= -kMateScoreBound && !partner().sitting && partner().request.askedPly != gameBoard.gamePly()) {
        // In trouble: ask the partner to hold on to its pieces, and search
        // again without the pieces it would have passed.
        ctx.signals.searchAgain = true;
        gameBoard.stampClock();
        askPartnerToSit(SitAsk::InTrouble);
        return Next::SearchAgain;
    }

    if (partner().saidSit && canWait) {
        // Told to sit: hold the move until the sit ends, unless the piece the
        // engine waited for has come; a move the guard forces trades nothing
        // it can keep.
        if (!d.mustMove && !d.pieceCame) {
            editPartner().engineSitting = true;  // a "cancel" clears it and ends the hold
            return waitFor(ctx, WaitKind::Sit, out, d);
        }
        if (d.mustMove) avoidTrade(ctx, out, score, options);
        // The partner has heard that the engine cannot sit any longer: the
        // sit is over until it asks again.
        if (d.guardSpoke) clearSitting();
    }
    return Next::Play;
}

}  // namespace

void resetTimeControl(SearchContext& ctx) { ctx.timeControl.game = GameRecord{}; }

void setStartingClock(SearchContext& ctx, int ms) {
    ctx.timeControl.startingClock = ms < 0 ? 0 : ms;
    ctx.timeControl.game.startingClockTaken = true;
}

void setIncrement(SearchContext& ctx, int ms) { ctx.timeControl.incrementMs = ms < 0 ? 0 : ms; }

void takeStartingClock(SearchContext& ctx, int blackClockMs) {
    if (!ctx.timeControl.game.startingClockTaken) setStartingClock(ctx, blackClockMs);
}

int sitReserveMs(int ownMs, int oppMs) {
    const long long own = ownMs > 0 ? ownMs : 0;
    const long long opp = oppMs > 0 ? oppMs : 0;
    long long reserve;
    if (own >= opp)
        reserve = opp - opp * kSitSharePercent / 100;
    else
        reserve = own - own * own * kSitSharePercent / (100 * opp);
    return reserve > kSitReserveMinMs ? int(reserve) : kSitReserveMinMs;
}

int ownClockLeftMs(SearchContext& ctx) {
    followTurn(ctx);
    return addTimeMs(ctx.timeControl.game.turn.clockMs, -(nowMs() - ctx.timeControl.game.turn.runsFromMs));
}

bool timeIsUp(const SearchContext& ctx, const Board& b) { return double(nowMs()) - b.clockStamp >= ctx.times.allotted; }

int moveTimeBudget(int ms) { return ms > 60 ? ms - 30 : ms / 2 + 1; }

bool allocateFixedLimits(SearchContext& ctx) {
    if (params().sd != 0 || mode().analyzeMode) {
        ctx.times.allotted = kNoTimeLimit;
        return true;
    }
    if (params().st > 0) {
        ctx.times.allotted = moveTimeBudget(params().st);
        return true;
    }
    return false;
}

void chooseMove(SearchContext& ctx, Move& out) {
    ctx.timeControl.game.totalQuiesces += ctx.counters.quiesces;
    ctx.timeControl.game.totalSearches += ctx.counters.searches;
    ctx.signals.pondering = false;
    ctx.counters.searches = 0;
    ctx.counters.quiesces = 0;
    ctx.counters.ttHits = 0;
    ttNewSlotCount = 0;

    takeStartingClock(ctx, gameBoard.clockMs[kBlack]);
    if (!gameBoard.isCrazyhouse()) {
        followTurn(ctx);
        lapsePartnerSitting();
        // The opponent moved: the wait the partner sat against is over.
        if (partner().request.why == SitAsk::OpponentWaits) releaseSitRequest(kGoOkTell);
    }

    Decision d;
    RootOptions options;
    options.decisionHoldsWaits = !gameBoard.isCrazyhouse();
    for (;;) {
        // A legal move the partner told, before this decision or during it, is
        // played without a search.
        if (!gameBoard.isCrazyhouse() && isRealMove(partner().move) && isLegalMove(gameBoard, partner().move)) {
            out = partner().move;
            break;
        }
        gameBoard.copyBoard(ctx.board);
        std::memcpy(d.handsSearched, gameBoard.holdings, sizeof d.handsSearched);
        watchArrivals(ctx);
        // "go" before or during the decision: it plays a move.
        if (partner().saidGo) d.mustMove = true;
        editPartner().saidGo = false;
        const bool stuck = !gameBoard.isCrazyhouse() && !hasLegalMove(gameBoard);
        // With no legal move the assumed pieces show what the engine needs.
        if (!gameBoard.isCrazyhouse() && (stuck || (!d.mustMove && !partner().sitting && !partner().told.dead)))
            assumePassedPieces(ctx);
        ctx.signals.moveNow = false;
        ctx.signals.searchAgain = false;
        ctx.signals.stopSearch = false;

        int score = 0;
        rootSearch(ctx, 32, out, score, options);
        std::memset(ctx.assumedHands, 0, sizeof ctx.assumedHands);

        if (gameBoard.isCrazyhouse()) {
            if (!ctx.signals.searchAgain || isLegalMove(gameBoard, partner().move) || ctx.signals.moveNow) break;
            continue;
        }
        if (bughouseDecision(ctx, out, score, stuck, options, d) == Next::Play) break;
    }

    editPartner().move = kNoMove;  // a told move counts for one decision
    if (!gameBoard.isCrazyhouse()) {
        if (partner().sitting && !partner().sitRequested && !partner().told.dead) {
            // The partner sits on its own: remind it now and then that our
            // clock runs while it waits. A dead partner would move into its
            // mate.
            if (++ctx.timeControl.game.watchTimeCount > kWatchTimeLimit) {
                tellPartner("go (watch our time)");
                ctx.timeControl.game.watchTimeCount = 0;
            }
        } else {
            ctx.timeControl.game.watchTimeCount = 0;
        }
        if (partner().sittingAnnounced) {
            editPartner().engineSitting = false;
            editPartner().sittingAnnounced = false;
        }
        if (partner().sitRequested) editPartner().sitting = false;
    }

    pollInput();
    historyAge(ctx.history);
    ++ctx.timeControl.decisionsMade;
}

int moveDecisionsMade(const SearchContext& ctx) { return ctx.timeControl.decisionsMade; }


void ponder(SearchContext& ctx) {
    Move* const list = ctx.ponderLists.moves;
    int* const scores = ctx.ponderLists.scores;

    ctx.profile = &gameProfile(gameBoard);
    if (ctx.profile->usesHelpers) followThreadCount(ctx);  // before the pondering counts as a search
    ctx.signals.pondering = true;
    gameBoard.copyBoard(ctx.board);
    watchArrivals(ctx);
    ctx.board.inCheck[ctx.board.ply] = 0;
    ctx.signals.stopSearch = false;
    ctx.root.iterationDepth = 1;
    ctx.times.allotted = kNoTimeLimit;

    int n = generateLegalMoves(ctx.board, list, ctx.history.targets);
    for (int i = 0; i < kPonderListSize; ++i) scores[i] = 0;
    // The profile's helpers, if it has any, search the position the opponent is to
    // move in, as the ponder search does reply by reply.
    if (ctx.profile->usesHelpers) startHelpers(ctx, list, n);

    int reduction = 0;  // of the previous pass, for the progress line
    while (!ctx.signals.stopSearch && ctx.root.iterationDepth < kMaxPonderIteration) {
        if (ctx.root.iterationDepth > 5 && n > 0) {
            char text[16];
            moveToText(list[0], text);
            outputf("pondering %s %6d [%2d-%2d]\n", text, scores[0], ctx.root.iterationDepth,
                    ctx.root.iterationDepth + reduction / 4);
        }
        // Replies that fell far behind the one before them in the last pass
        // are searched shallower, and the reduction stays for the rest of the
        // list.
        reduction = 0;
        int baseDepth = ctx.root.iterationDepth > 2 ? 4 * (ctx.root.iterationDepth - 2) : 0;
        for (int i = 0; i < n; ++i) {
            if (i > 0 && ctx.root.iterationDepth > 3 && scores[i - 1] - scores[i] > 80) reduction -= 4;
            ctx.board.makeMove(list[i]);
            scores[i] = -ctx.profile->replySearch(ctx, kNoScore, -kNoScore, baseDepth + reduction);
            ctx.board.unmakeMove();
            if (ctx.signals.stopSearch) break;
        }
        if (ctx.signals.stopSearch) break;
        sortMovesByScore(list, scores, n);
        ++ctx.root.iterationDepth;
    }
    stopHelpers(ctx);

    ctx.signals.pondering = false;
    output("\n");
    if (takeArrivalRestart(ctx)) return ponder(ctx);  // new hands: at most kMostArrivalRestarts times
    if (ctx.root.iterationDepth >= kMaxPonderIteration) {
        while (gameBoard.sideToMove != gameBoard.engineColour) waitForInput();
    }
}
