/*
 * Turns the partner's requests into score changes for root moves and a factor on the move time,
 * and tells the partner which single piece decides the game. To judge a move, the code makes it on
 * the board, looks at who attacks the square it landed on, and takes it back. In the other
 * direction, the line of a finished root search is checked against the real hands, and masks in
 * TeamPlayState keep a tell from being repeated.
 */
#include "search/teamplay.h"

#include "board/attacks.h"
#include "search/search.h"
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

void tellNeed(TeamPlayState& told, int kind, PieceType t) {
    // The mask is kept per kind, so the same piece type can still be told once as a need and once
    // as a danger.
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
    // A promoted piece turns back into a pawn when captured, so a pawn is what the other board
    // would receive.
    if (movePromotion(m) != kEmpty) return kPawn;
    return b.squares[to];
}

bool moveHandsOver(Board& b, Move m, unsigned types) {
    b.makeMove(m);
    const PieceType t = pieceLeftEnPrise(b, m);
    b.unmakeMove();
    // Without the kEmpty test, a set bit 0 in `types` would match a move that leaves nothing to
    // take.
    return t != kEmpty && (types & bit(t));
}

int partnerRequestBias(Board& b, Move m) {
    if (b.isCrazyhouse() || !anyRequest()) return 0;
    int bias = 0;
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

// Works on a copy of the hand and uses up one piece per drop. With one knight held, two knight
// drops in the line return the knight; a third makes two missing and returns kEmpty.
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
    // A line that starts with another move says nothing about why `best` has this score.
    if (stack.pvLength[0] <= 0 || stack.pv[0][0] != best) return;
    const Colour me = gameBoard.sideToMove;
    const Colour side = score > 0 ? me : opposite(me);
    // gameBoard has the real hands; ctx.board may also hold the pieces assumePassedPieces added,
    // which would hide the missing one.
    const PieceType t = onlyMissingDrop(gameBoard.holdings, side, me, stack.pv[0], stack.pvLength[0]);
    if (t != kEmpty) tellNeed(ctx.teamPlay, score > 0 ? 1 : 0, t);
}

void resetTeamPlay(TeamPlayState& told) { told = TeamPlayState{}; }
