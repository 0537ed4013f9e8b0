// Pseudo-legal move generation: captures (with queen and knight promotions),
// quiet moves and drops ordered by the preferred-target table, and rook and
// bishop promotions. Listed one after the other the three generators give
// every pseudo-legal move of the side to move exactly once.
#pragma once

#include "board/attacks.h"
#include "board/board.h"

// A move list is a caller-supplied array of Move words. A generator writes
// from the given position, returns how many moves it wrote and ORs
// invalidMoveBit into the word just past the last one (also when it wrote
// none), so scanning readers stop there.
using MoveList = Move*;

// Upper bound on the pseudo-legal moves of any position, drops included. For
// every target square at most one piece can arrive along each of the eight
// lines through it (the first piece on that line) plus at most eight knights:
// over the board that is 420 line neighbours + 336 knight jumps. Pawn moves
// onto the last rank come in four promotions, three more words for each of at
// most 8 pushes and 14 captures, and drops add at most five per square. The
// total 420 + 336 + 66 + 320 = 1142 moves plus the end mark fits in
// kMaxMoves, whatever the holdings (bughouse holdings are not limited by a
// piece set). Every list handed to a generator of this unit, or to the legal
// move list, must have room for kMaxMoves words.
constexpr int kPseudoLegalBound = 420 + 336 + 3 * (8 + 14) + 5 * 64;
constexpr int kMaxMoves = 1152;
static_assert(kMaxMoves >= kPseudoLegalBound + 1, "move lists must hold every pseudo-legal move and the end mark");

// Preferred target squares per colour and piece type (pawn..king): kind 0 the
// move targets, kind 1 the drop targets. The non-capture generator lists moves
// into these sets first; the search's history heuristic moves squares between
// them, in the sets its context owns. The king's sets are never read by the
// generator.
enum : int { kHistoryMoveKind = 0, kHistoryDropKind = 1 };
constexpr Bitboard kCentreTargets = 0x3C3C000000ull;  // d3, d4, d5, d6, e3, e4, e5, e6
struct HistoryTargets {
    Bitboard squares[2][7][2];  // [colour][piece type][kind]
};
// The start state: the move sets d3-d6 and e3-e6, the drop sets empty.
constexpr HistoryTargets initialHistoryTargets() {
    HistoryTargets t{};
    for (int c = 0; c < 2; ++c)
        for (int p = kPawn; p <= kKing; ++p) t.squares[c][p][kHistoryMoveKind] = kCentreTargets;
    return t;
}
// The order of the lists is all the targets change: a caller that does not
// search (counts, legality tests, move text) takes the start state.
inline constexpr HistoryTargets kInitialHistoryTargets = initialHistoryTargets();

// The side to move may castle on `wing` (kKingSide, kQueenSide): it has the
// right, the squares between king and rook are empty, and the king is not in
// check and neither crosses nor lands on an attacked square. The rights
// alone stand for the rook at home: making moves keeps them true.
inline bool castlingOpen(const Board& b, int wing) {
    const Colour side = b.sideToMove;
    const auto* seen = b.attackCount[opposite(side)];
    const CastlingSquares& c = kCastlingSquares[side][wing];
    return b.castling[side][wing] && !(b.occupied() & c.between) && seen[c.kingFrom] == 0 && seen[c.rookTo] == 0 &&
           seen[c.kingTo] == 0;
}

int generateCaptures(const Board& b, MoveList list);
int generateNonCaptures(const Board& b, MoveList list, const HistoryTargets& targets = kInitialHistoryTargets);
int generateUnderpromotions(const Board& b, MoveList list);

// Building blocks shared with the tactical generators. Each appends at
// `out` and advances it; targets are visited in ascending square order.
void addPieceMoves(Move*& out, Square from, PieceType piece, Bitboard targets);
// Moves of every piece of one kind (knight to queen) onto `targets`
// intersected with its attacks, pieces by ascending from-square.
inline void addKindMoves(const Board& b, Move*& out, Colour side, PieceType kind, Bitboard targets) {
    Bitboard pieces = b.byType[kind] & b.byColour[side];
    while (pieces) {
        Square from = popLowest(pieces);
        Bitboard attacks = kind == kKnight ? knightSteps[from] : pieceAttacks(b, kind, from);
        addPieceMoves(out, from, kind, attacks & targets);
    }
}
// The end mark after the last move written.
inline void markEnd(Move* out) { *out |= invalidMoveBit; }
void addWhitePawnMoves(const Board& b, Move*& out, Bitboard targets, PieceType promotion);
void addBlackPawnMoves(const Board& b, Move*& out, Bitboard targets, PieceType promotion);
void addWhitePawnCaptures(const Board& b, Move*& out, Bitboard targets);
void addBlackPawnCaptures(const Board& b, Move*& out, Bitboard targets);

// Square sets used by the generators.
constexpr Bitboard kRank1 = 0x0101010101010101ull;
constexpr Bitboard kRank8 = kRank1 << 7;
constexpr Bitboard kRank2 = kRank1 << 1;
constexpr Bitboard kRank4 = kRank1 << 3;
constexpr Bitboard kRank5 = kRank1 << 4;
constexpr Bitboard kRank7 = kRank1 << 6;
constexpr Bitboard kPawnDropSquares = ~(kRank1 | kRank8);  // ranks 2 to 7
constexpr Bitboard kFileA = 0xFFull;
constexpr Bitboard kFileH = 0xFFull << 56;
