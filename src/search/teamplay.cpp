/*
 * Carries the partner's piece requests into root-move scores and the engine's own findings back to
 * the partner as tells. Trial moves and lent pieces are undone before a function returns. Sit
 * requests live in partner().request: askPartnerToSit opens one, followSitRequest repeats it or
 * times it out, releaseSitRequest closes it, and followOpponentTurn opens or drops one for a
 * waiting opponent.
 */
#include "search/teamplay.h"

#include <cstring>

#include "board/attacks.h"
#include "movegen/legality.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/settings.h"

namespace {

constexpr unsigned bit(PieceType t) { return 1u << t; }

bool anyRequest() {
    for (PieceType t = kPawn; t <= kQueen; ++t)
        if (partner().told.forbids[t] || partner().told.wants[t]) return true;
    return false;
}

const char* pieceName(PieceType t) {
    static const char* const kNames[7] = {"", "pawn", "rook", "knight", "bishop", "queen", "king"};
    return t >= kEmpty && t <= kKing ? kNames[t] : "";
}

char pieceLetter(PieceType t) {
    static const char kLetters[] = " prnbqk";
    return t >= kEmpty && t <= kKing ? kLetters[t] : ' ';
}

// The bit is kept per kind, so a piece told once as needed (kind 1) can still be told once as
// dangerous in the opponent's hand (kind 0).
void tellNeed(TeamPlayState& told, int kind, PieceType t) {
    if (told.toldNeeds[kind] & bit(t)) return;
    told.toldNeeds[kind] |= bit(t);
    const char* name = pieceName(t);
    if (kind == 0) {
        tellPartnerf("---%c", pieceLetter(t));
        tellPartnerf("No %ss to my opponent please: a %s mates me.", name, name);
    } else {
        tellPartnerf("++%c", pieceLetter(t));
        tellPartnerf("I need a %s: with it I mate.", name);
    }
}

}  // namespace

PieceType pieceLeftEnPrise(const Board& b, Move m) {
    const Square to = moveTo(m);
    const Colour them = b.sideToMove;
    const Colour us = opposite(them);
    const int attackers = b.attackCount[them][to];
    if (attackers == 0) return kEmpty;
    // A king takes only what nothing guards.
    if (attackers == 1 && (kingSteps[b.kingSquare[them]] & bitOf[to]) && b.attackCount[us][to] > 0) return kEmpty;
    if (movePromotion(m) != kEmpty) return kPawn;
    return b.squares[to];
}

bool moveHandsOver(Board& b, Move m, unsigned types) {
    b.makeMove(m);
    const PieceType t = pieceLeftEnPrise(b, m);
    b.unmakeMove();
    // kEmpty is ruled out first because its bit is 1, which a set with bit 0 raised would match.
    return t != kEmpty && (types & bit(t));
}

// Both parts can apply to one move: taking a piece wanted at strength 2 (+80) while leaving one
// forbidden at strength 3 en prise (-1000) gives -920.
int partnerRequestBias(Board& b, Move m) {
    if (b.isCrazyhouse() || !anyRequest()) return 0;
    int bias = 0;
    // The victim has to be read before makeMove, which puts the moving piece on that square.
    if (!isDrop(m)) {
        // An en passant capture takes a pawn from an empty square.
        const PieceType taken = b.squares[moveTo(m)] != kEmpty ? b.squares[moveTo(m)]
                                : movePieceType(m) == kPawn && fileOf(moveFrom(m)) != fileOf(moveTo(m)) ? kPawn
                                                                                                     : kEmpty;
        if (taken != kEmpty && taken != kKing) bias += kWantedPieceBonus[partner().told.wants[taken]];
    }
    b.makeMove(m);
    const PieceType left = pieceLeftEnPrise(b, m);
    b.unmakeMove();
    if (left != kEmpty && left != kKing) bias -= kForbiddenPiecePenalty[partner().told.forbids[left]];
    return bias;
}

double partnerPaceShare() { return partner().told.wantsFast ? kFastMoveShare : 1.0; }

// Spends a copy of the hand drop by drop. With one knight held, two knight drops in the line leave
// one missing and return the knight; a third makes two missing and returns kEmpty. Captures add
// nothing, since in bughouse they go to the partner's board.
PieceType onlyMissingDrop(const Holdings& hand, Colour side, Colour mover, const Move* line, int length) {
    int held[7];
    for (PieceType t = kEmpty; t <= kKing; ++t) held[t] = hand[side][t];
    PieceType missing = kEmpty;
    int missingCount = 0;
    for (int i = 0; i < length; ++i) {
        const Move m = line[i];
        if (!isRealMove(m)) break;
        if ((i % 2 == 0 ? mover : opposite(mover)) != side || !isDrop(m)) continue;
        const PieceType t = movePieceType(m);
        if (t < kPawn || t > kQueen) continue;
        if (held[t] > 0) {
            --held[t];
        } else {
            missing = t;
            ++missingCount;
        }
    }
    return missingCount == 1 ? missing : kEmpty;
}

void tellPartnerNeeds(SearchContext& ctx, Move best, int score) {
    if (ctx.board.isCrazyhouse() || (score < kDecisiveScore && score > -kDecisiveScore)) return;
    const SearchStack& stack = ctx.stack;
    if (stack.pvLength[0] <= 0 || stack.pv[0][0] != best) return;
    const Colour me = gameBoard.sideToMove;
    const Colour side = score > 0 ? me : opposite(me);
    // The hands are gameBoard's, not ctx.board's: assumePassedPieces adds expected pieces to the
    // latter, and a drop of one of those would look covered.
    const PieceType t = onlyMissingDrop(gameBoard.holdings, side, me, stack.pv[0], stack.pvLength[0]);
    if (t != kEmpty) tellNeed(ctx.teamPlay, score > 0 ? 1 : 0, t);
}

void resetTeamPlay(TeamPlayState& told) { told = TeamPlayState{}; }

// --- Sits the engine asks of its partner ----------------------------------------

namespace {

// The opponent's thinking after which it counts as waiting (main loop).
constexpr int kOpponentWaitMs = 10000;

const char* askTell(SitAsk why) { return why == SitAsk::InTrouble ? kSitInTroubleTell : kSitOpponentWaitsTell; }

bool sameHands(const Holdings& a, const Holdings& b) { return std::memcmp(a, b, sizeof(Holdings)) == 0; }

}  // namespace

// With 30000 ms on the clock and a reserve of 25000 the partner may sit 5000 ms; a spare of 20000
// is cut to 12000. At or below the reserve the result is 0, and followSitRequest releases the
// request on its next pass.
int askedSitAllowanceMs(int partnerClockMs, int partnerOpponentClockMs) {
    const int spare = partnerClockMs - sitReserveMs(partnerClockMs, partnerOpponentClockMs);
    return spare < 0 ? 0 : spare > kMostAskedSitMs ? kMostAskedSitMs : spare;
}

void askPartnerToSit(SitAsk why) {
    const Colour me = gameBoard.engineColour;
    const PartnerTold& told = partner().told;
    const int clock = told.clockMs >= 0 ? told.clockMs : gameBoard.clockMs[me];
    const int opponent = told.opponentClockMs >= 0 ? told.opponentClockMs : gameBoard.clockMs[opposite(me)];
    PartnerState& p = editPartner();
    p.sitting = true;  // the searches count on no pieces while it holds
    p.sitRequested = true;
    p.request.why = why;
    p.request.sinceMs = p.request.toldAtMs = nowMs();
    p.request.allowedMs = askedSitAllowanceMs(clock, opponent);
    // The ply marks the turn: followOpponentTurn releases an OpponentWaits request once it
    // differs, and does not ask again while it is equal.
    p.request.askedPly = gameBoard.gamePly();
    tellPartner(askTell(why));
}

void releaseSitRequest(const char* tell) {
    if (!partner().sitRequested && partner().request.why == SitAsk::None) return;
    PartnerState& p = editPartner();
    // With sitRequested alone, sitting stays as it is. The reason has to be read before end()
    // closes the request.
    if (p.request.why != SitAsk::None) p.sitting = false;
    p.request.end(gameBoard.gamePly());
    p.sitRequested = false;
    tellPartner(tell);
}

bool opponentWaitsForPiece(Board& b) {
    Move legal[kMaxMoves];
    if (generateLegalMoves(b, legal) == 0) return true;
    // One of each piece it lacks in its hand, and their drops tried for mate.
    const Colour them = b.sideToMove;
    // Remembers which types were lent, so that the hand ends as it began. A type already held is
    // not lent, as its drop needs no waiting.
    bool lacked[7] = {};
    for (PieceType t = kPawn; t <= kQueen; ++t) {
        lacked[t] = b.holdings[them][t] == 0;
        if (lacked[t]) b.addToHand(them, t);
    }
    const int n = generateLegalMoves(b, legal);
    // The flag ends the loop instead of a return, so the lent pieces are still taken back after a
    // mate is found.
    bool mates = false;
    for (int i = 0; i < n && !mates; ++i) {
        if (!isDrop(legal[i]) || !lacked[movePieceType(legal[i])]) continue;
        b.makeMove(legal[i]);
        mates = isMate(b);
        b.unmakeMove();
    }
    for (PieceType t = kPawn; t <= kQueen; ++t)
        if (lacked[t]) b.removeFromHand(them, t);
    return mates;
}

void followOpponentTurn(SearchContext& ctx) {
    TeamPlayState& tp = ctx.teamPlay;
    const SitRequest& r = partner().request;
    // The main loop calls this on each pass, so the mate trial is repeated only when the hands or
    // the ply have changed.
    if (!sameHands(tp.handsJudged, gameBoard.holdings) || tp.plyJudged != gameBoard.gamePly()) {
        std::memcpy(tp.handsJudged, gameBoard.holdings, sizeof(Holdings));
        tp.plyJudged = gameBoard.gamePly();
        gameBoard.copyBoard(ctx.board);
        tp.opponentWaits = opponentWaitsForPiece(ctx.board);
    }
    if (r.why == SitAsk::OpponentWaits && (r.askedPly != gameBoard.gamePly() || !tp.opponentWaits)) {
        releaseSitRequest(kGoOkTell);  // the wait it stood against is over
        return;
    }
    // Once a turn: a request released this turn is not asked again.
    if (r.why != SitAsk::None || partner().sitRequested || partner().sitting || r.askedPly == gameBoard.gamePly() ||
        r.endedPly == gameBoard.gamePly())
        return;
    if (!tp.opponentWaits || nowMs() - gameBoard.clockStamp < kOpponentWaitMs) return;
    askPartnerToSit(SitAsk::OpponentWaits);
}

void followSitRequest() {
    const SitRequest& r = partner().request;
    if (r.why == SitAsk::None) return;
    const int now = nowMs();
    // Expiry is tested before the repeat, so a request that has run out ends with "go" and is not
    // told again. Repeats move only toldAtMs; sinceMs stays, so they do not lengthen the sit.
    if (now - r.sinceMs >= r.allowedMs) {
        releaseSitRequest(kGoClockTell);
        return;
    }
    if (now - r.toldAtMs >= kRequestRepeatMs) {
        editPartner().request.toldAtMs = now;
        tellPartner(askTell(r.why));
    }
}
