// Exchange evaluation, capture ordering, evasions and quiet checks.
#include "movegen/tactics.h"

#include "board/attacks.h"
#include "movegen/movesort.h"
#include "core/settings.h"

// Sliders of either colour that attack `target` through `square` once the
// piece on `square` has joined the exchange: the first rook/queen or
// bishop/queen beyond it on the line from the target.
static inline Bitboard xrayBehind(const Board& b, Square square, Square target) {
    const int kind = lineKind[square][target];
    if (kind == 0) return 0;
    const Bitboard sliders =
        kind == kRook ? (b.byType[kRook] | b.byType[kQueen]) : (b.byType[kBishop] | b.byType[kQueen]);
    return sliders & pieceAttacks(b, kind, square) & beyond[target][square];
}

// The exchange on `to` once `side` has put a piece worth `standing` there,
// having won `gain0` by it; `attackers` are the pieces that may capture next.
static int resolveExchange(const Board& b, Colour side, Square to, int gain0, int standing, Bitboard attackers) {
    // One entry per capture: the first and at most one per other occupied square.
    int gain[66];
    gain[0] = gain0;
    int sign = -1;
    int n = 1;
    Colour mover = side;
    static constexpr PieceType kCheapestFirst[5] = {kPawn, kKnight, kBishop, kRook, kQueen};
    while (attackers) {
        mover = opposite(mover);
        Square next = -1;
        for (PieceType t : kCheapestFirst) {
            Bitboard mine = attackers & b.byColour[mover] & b.byType[t];
            if (mine) {
                next = __builtin_ctzll(mine);
                break;
            }
        }
        if (next < 0) break;
        gain[n] = gain[n - 1] + sign * standing;
        ++n;
        sign = -sign;
        standing = params().pieceValue[b.squares[next]];
        attackers &= ~bitOf[next];
        attackers |= xrayBehind(b, next, to);
    }
    // Each side stops capturing when going on would lose: the opponent takes
    // the smaller of the balances, the capturing side the larger.
    for (int k = n - 1; k >= 1; --k) {
        if (k & 1)
            gain[k - 1] = gain[k] < gain[k - 1] ? gain[k] : gain[k - 1];
        else
            gain[k - 1] = gain[k] > gain[k - 1] ? gain[k] : gain[k - 1];
    }
    return gain[0];
}

int exchangeScore(const Board& b, Colour side, Move m) {
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const int standing = b.squares[from] == kKing ? 0 : params().pieceValue[b.squares[from]];
    const Bitboard attackers = (attackersOf(b, to) & ~bitOf[from]) | xrayBehind(b, from, to);
    return resolveExchange(b, side, to, params().pieceValue[b.squares[to]], standing, attackers);
}

int moveExchangeScore(const Board& b, Colour side, Move m) {
    if (!isDrop(m)) return exchangeScore(b, side, m);
    // A dropped piece takes nothing; every piece that sees the square may take it.
    const Square to = moveTo(m);
    return resolveExchange(b, side, to, 0, params().pieceValue[movePieceType(m)], attackersOf(b, to));
}

Move* orderCaptures(Board& b, MoveList list) {
    int scores[kMaxMoves];
    int count = 0;
    for (Move* m = list; isRealMove(*m); ++m, ++count) {
        const Square to = moveTo(*m);
        scores[count] = b.squares[to] != kEmpty ? exchangeScore(b, b.sideToMove, *m) : params().pieceValue[kKnight];
    }
    sortMovesByScore(list, scores, count);
    const int best = count ? scores[0] : 0;
    b.bestCaptureGain[b.ply] = best > 0 ? best : 0;
    if (best < kGoodCaptureScore) return list;
    int good = 0;
    while (good < count && scores[good] >= kGoodCaptureScore) ++good;
    return list + good;
}

// True if the own piece on `s` shields the own king from an enemy slider.
static inline bool isPinned(Board& b, Colour side, PieceType type, Square s) {
    b.togglePieceBits(side, type, s);
    const Bitboard seen = raysThrough(b, opposite(side), s);
    b.setPieceBits(side, type, s);
    return (seen & bitOf[b.kingSquare[side]]) != 0;
}

// The start both evasion generators share: the side in check, its king, and
// the one piece that gives check, or kNoChecker when there is no check or a
// double one (only the king can answer that).
constexpr Square kNoChecker = -1;
struct CheckSituation {
    Colour side, them;
    Square king, checker;
};
static inline CheckSituation checkSituation(const Board& b) {
    const Colour side = b.sideToMove;
    const Colour them = opposite(side);
    const Square king = b.kingSquare[side];
    const Bitboard checkers = attackersOf(b, king) & b.byColour[them];
    const Square checker = checkers && !(checkers & (checkers - 1)) ? Square(__builtin_ctzll(checkers)) : kNoChecker;
    return {side, them, king, checker};
}

// King steps onto the targets that no enemy piece attacks (by the Board's
// attack counts under the current occupancy).
static inline void addSafeKingSteps(const Board& b, Move*& out, Bitboard targets) {
    const Colour them = opposite(b.sideToMove);
    const Square king = b.kingSquare[b.sideToMove];
    while (targets) {
        const Square to = popLowest(targets);
        if (b.attackCount[them][to] == 0) *out++ = makeMoveWord(king, to, kKing);
    }
}

int generateEvasionCaptures(Board& b, MoveList list) {
    Move* out = list;
    const auto [side, them, king, checker] = checkSituation(b);
    if (checker != kNoChecker) {
        const Bitboard defenders = attackersOf(b, checker) & b.byColour[side];
        const bool lastRank = (bitOf[checker] & (kRank1 | kRank8)) != 0;
        Bitboard pieces = lastRank ? defenders & ~b.byType[kPawn] : defenders;
        while (pieces) {
            const Square from = popLowest(pieces);
            const PieceType type = b.squares[from];
            if (!isPinned(b, side, type, from)) *out++ = makeMoveWord(from, checker, type);
        }
        if (lastRank) {
            Bitboard pawns = defenders & b.byType[kPawn];
            while (pawns) {
                const Square from = popLowest(pawns);
                if (isPinned(b, side, kPawn, from)) continue;
                *out++ = makeMoveWord(from, checker, kPawn, kQueen);
                *out++ = makeMoveWord(from, checker, kPawn, kKnight);
            }
        }
    }

    addSafeKingSteps(b, out, kingSteps[king] & b.byColour[them]);
    markEnd(out);
    return int(out - list);
}

int generateEvasionNonCaptures(const Board& b, MoveList list) {
    Move* out = list;
    const auto [side, them, king, checker] = checkSituation(b);
    if (checker != kNoChecker) {
        // The squares strictly between king and checker; empty for contact and
        // knight checks.
        const Bitboard block = between[king][checker] & ~bitOf[checker] & ~bitOf[king];
        if (block) {
            static constexpr PieceType kBlockers[4] = {kKnight, kBishop, kRook, kQueen};
            for (PieceType kind : kBlockers) addKindMoves(b, out, side, kind, block);
            const Bitboard lastRank = side == kWhite ? kRank8 : kRank1;
            auto pawnMoves = side == kWhite ? addWhitePawnMoves : addBlackPawnMoves;
            pawnMoves(b, out, block & ~lastRank, 0);
            pawnMoves(b, out, block & lastRank, kQueen);
            pawnMoves(b, out, block & lastRank, kKnight);

            if (b.holdings[side][kPawn]) addPieceMoves(out, kDropFrom, kPawn, block & kPawnDropSquares);
            for (PieceType p = kRook; p <= kQueen; ++p)
                if (b.holdings[side][p]) addPieceMoves(out, kDropFrom, p, block);
        }
    }

    addSafeKingSteps(b, out, kingSteps[king] & ~b.occupied());
    markEnd(out);
    return int(out - list);
}

int generateQuietChecks(const Board& b, MoveList list) {
    Move* out = list;
    const Colour side = b.sideToMove;
    const Colour them = opposite(side);
    const Square enemyKing = b.kingSquare[them];
    const Bitboard empty = ~b.occupied();

    // Contact squares only the enemy king guards and that we support, and
    // knight squares the enemy does not attack at all.
    Bitboard supported = 0, unguarded = 0;
    Bitboard near = (kingSteps[enemyKing] | knightSteps[enemyKing]) & empty;
    while (near) {
        const Square s = popLowest(near);
        if (b.attackCount[side][s] != 0 && b.attackCount[them][s] == 1) supported |= bitOf[s];
        if (b.attackCount[them][s] == 0) unguarded |= bitOf[s];
    }
    const Bitboard queenTargets = kingSteps[enemyKing] & supported;
    const Bitboard rookTargets = rookSteps[enemyKing] & supported;
    const Bitboard bishopTargets = bishopSteps[enemyKing] & supported;
    const Bitboard knightTargets = knightSteps[enemyKing] & unguarded;

    auto movesOf = [&](PieceType kind, Bitboard targets) {
        if (targets) addKindMoves(b, out, side, kind, targets);
    };
    movesOf(kQueen, queenTargets);
    movesOf(kRook, rookTargets);
    movesOf(kKnight, knightTargets);
    movesOf(kBishop, bishopTargets);

    const int* hand = b.holdings[side];
    if (hand[kQueen]) addPieceMoves(out, kDropFrom, kQueen, queenTargets);
    if (hand[kRook]) addPieceMoves(out, kDropFrom, kRook, rookTargets);
    if (hand[kKnight]) addPieceMoves(out, kDropFrom, kKnight, knightTargets);
    if (hand[kBishop]) addPieceMoves(out, kDropFrom, kBishop, bishopTargets);
    if (hand[kPawn])
        addPieceMoves(out, kDropFrom, kPawn, pawnAttacks[them][enemyKing] & kPawnDropSquares & empty & supported);
    markEnd(out);
    return int(out - list);
}
