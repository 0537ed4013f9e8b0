// Making and unmaking moves in crazyhouse and bughouse. The two rule sets
// differ only in where a captured piece goes (the capturer's hand, or the
// partner's game) and in the bookkeeping of promoted pieces that this needs,
// so both are one routine instantiated twice.
#include <cstring>

#include "board/attacks.h"
#include "board/board.h"

namespace {

// Making steps the key and the attack counts as it goes; unmaking skips them
// and copies both back from the history entry at its end.
using enum KeyAndAttacks;

// Clears a castling right, toggling its key only when the right was present.
inline void loseRight(Board& b, Colour c, int wing) {
    if (b.castling[c][wing]) {
        b.castling[c][wing] = 0;
        b.toggleCastleKey(c, wing);
    }
}

// A rook that leaves its corner, or is taken there, takes that wing's right
// with it. (A right stands only while king and rook are at home.)
inline void loseRightAtCorner(Board& b, Colour c, Square s) {
    if (s == kCastlingSquares[c][kKingSide].rookFrom)
        loseRight(b, c, kKingSide);
    else if (s == kCastlingSquares[c][kQueenSide].rookFrom)
        loseRight(b, c, kQueenSide);
}

// The castling a king move is, or nullptr for a step.
inline const CastlingSquares* castlingOf(Colour c, Square from, Square to) {
    for (const CastlingSquares& castling : kCastlingSquares[c])
        if (to == castling.kingTo && from == castling.kingFrom) return &castling;
    return nullptr;
}

template <bool kHands>
int makeVariant(Board& b, Move m) {
    const Colour side = b.sideToMove;
    const Colour enemy = 1 - side;
    const Square from = moveFrom(m), to = moveTo(m);
    const PieceType piece = movePieceType(m), promo = movePromotion(m);
    const int p = b.ply;
    HistoryEntry& h = b.history[p];

    // 1. Promoted pieces keep their mark as they move; a captured one is noted
    //    so that it goes into the hand as a pawn.
    std::uint8_t capturedPromoted = 0;
    if (kHands) {
        if (b.promoted & bitOf[to]) {
            b.promoted ^= bitOf[to];
            capturedPromoted = 1;
        }
        if (from < 64 && (b.promoted & bitOf[from])) b.promoted ^= bitOf[from] | bitOf[to];
    }

    // 2. What the unmake copies back.
    std::memcpy(h.savedCastling, b.castling, sizeof h.savedCastling);
    std::memcpy(h.savedAttackCount, b.attackCount, sizeof h.savedAttackCount);
    h.savedEpSquare = b.epSquare;
    h.savedKey = b.hashKey;
    if (kHands) h.capturedPromoted = capturedPromoted;

    // 3. En passant: the enemy pawn steps onto the passed square first, so the
    //    capture below is an ordinary capture on `to`.
    if (piece == kPawn && from != kDropFrom && to == b.epSquare) {
        Square ep = b.epSquare;
        b.movePiece(enemy, kPawn, side == kWhite ? ep - 1 : ep + 1, ep, kUpdate);
    }

    // 4.
    const PieceType captured = b.squares[to];
    h.captured = captured;

    if (from == kDropFrom) {
        // 5. Drop.
        b.newAttacks[p + 1] = b.addPiece(side, piece, to, kUpdate);
        b.removeFromHand(side, piece);
        b.toggleEpKey(b.epSquare);
        b.toggleEpKey(kNoEpSquare);
        b.epSquare = kNoEpSquare;
        b.sideToMove = enemy;
        b.moves[p] = m;
        b.ply = p + 1;
        return b.ply;
    }

    // 6. Board move.
    if (captured) {
        Bitboard before = b.removePiece(side, piece, from, kUpdate);
        b.newAttacks[p + 1] = ~before;
        b.newAttacks[p + 1] &= b.replacePiece(enemy, captured, side, piece, to, kUpdate);
        if (kHands) {
            PieceType inHand = capturedPromoted ? kPawn : captured;
            ++b.holdings[side][inHand];
            b.toggleHoldingKeyUp(side, inHand);
        }
    } else {
        b.movePiece(side, piece, from, to, kUpdate);
    }
    if (promo) {
        Bitboard pawnSet = b.removePiece(side, kPawn, to, kUpdate);
        b.newAttacks[p + 1] = ~pawnSet;
        b.newAttacks[p + 1] &= b.addPiece(side, promo, to, kUpdate);
        if (kHands) b.promoted |= bitOf[to];
    }
    b.toggleEpKey(b.epSquare);
    b.epSquare = kNoEpSquare;

    if (captured == kRook) loseRightAtCorner(b, enemy, to);
    if (piece == kKing) {
        if (const CastlingSquares* castling = castlingOf(side, from, to))
            b.movePiece(side, kRook, castling->rookFrom, castling->rookTo, kUpdate);
        loseRight(b, side, kQueenSide);
        loseRight(b, side, kKingSide);
        b.kingSquare[side] = to;
    } else if (piece == kRook) {
        loseRightAtCorner(b, side, from);
    } else if (piece == kPawn) {
        if (to == from + 2)
            b.epSquare = to - 1;
        else if (to == from - 2)
            b.epSquare = to + 1;
    }
    b.toggleEpKey(b.epSquare);
    b.sideToMove = enemy;
    b.moves[p] = m;

    // 7.
    b.ply = p + 1;
    return b.ply;
}

template <bool kHands>
void unmakeVariant(Board& b) {
    const int p = b.ply - 1;
    b.ply = p;
    b.sideToMove = 1 - b.sideToMove;
    const Colour side = b.sideToMove;
    const Colour enemy = 1 - side;
    const Move m = b.moves[p];
    const Square from = moveFrom(m), to = moveTo(m);
    const PieceType piece = movePieceType(m), promo = movePromotion(m);
    const HistoryEntry& h = b.history[p];

    if (from == kDropFrom) {
        b.removePiece(side, piece, to, kSkip);
        b.returnToHand(side, piece);
        b.epSquare = h.savedEpSquare;
        b.hashKey = h.savedKey;
        std::memcpy(b.attackCount, h.savedAttackCount, sizeof b.attackCount);
        return;
    }

    if (piece == kKing) {
        if (const CastlingSquares* castling = castlingOf(side, from, to))
            b.movePiece(side, kRook, castling->rookTo, castling->rookFrom, kSkip);
        b.kingSquare[side] = from;
    }
    if (promo) {
        b.removePiece(side, promo, to, kSkip);
        b.addPiece(side, kPawn, to, kSkip);
        if (kHands) b.promoted &= ~bitOf[to];
    }
    if (kHands && (b.promoted & bitOf[to])) b.promoted ^= bitOf[to] | bitOf[from];

    const PieceType captured = h.captured;
    if (captured) {
        b.replacePiece(side, piece, enemy, captured, to, kSkip);
        b.addPiece(side, piece, from, kSkip);
        if (kHands) {
            if (h.capturedPromoted) {
                --b.holdings[side][kPawn];
                b.promoted |= bitOf[to];
            } else {
                --b.holdings[side][captured];
            }
        }
    } else {
        b.movePiece(side, piece, to, from, kSkip);
    }

    std::memcpy(b.attackCount, h.savedAttackCount, sizeof b.attackCount);
    std::memcpy(b.castling, h.savedCastling, sizeof b.castling);
    b.epSquare = h.savedEpSquare;
    b.hashKey = h.savedKey;

    // The captured pawn of an en-passant capture goes back beside the mover.
    if (captured == kPawn && to == b.epSquare) {
        Square ep = b.epSquare;
        if (side == kBlack)
            b.movePiece(kWhite, kPawn, ep, ep + 1, kSkip);
        else
            b.movePiece(kBlack, kPawn, ep, ep - 1, kSkip);
    }
}

}  // namespace

int makeCrazyhouse(Board& b, Move m) { return makeVariant<true>(b, m); }
void unmakeCrazyhouse(Board& b) { unmakeVariant<true>(b); }
int makeBughouse(Board& b, Move m) { return makeVariant<false>(b, m); }
void unmakeBughouse(Board& b) { unmakeVariant<false>(b); }

void useRules(Board& b, Rules rules) {
    b.rules = rules;
    const bool crazyhouse = rules == Rules::Crazyhouse;
    b.makeHook = crazyhouse ? makeCrazyhouse : makeBughouse;
    b.unmakeHook = crazyhouse ? unmakeCrazyhouse : unmakeBughouse;
}
