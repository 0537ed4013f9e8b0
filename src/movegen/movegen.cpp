// Pseudo-legal generators. Order matters to the search (the lists are not
// sorted afterwards): pieces by kind, each kind by ascending from-square, each
// piece's targets by ascending to-square.
#include "movegen/movegen.h"

#include <initializer_list>

#include "board/attacks.h"


// Turns sets of target squares into move words, written through a cursor that is passed by
// reference so that successive helpers append to one list. Knights, bishops, rooks and queens go
// piece by piece, while pawns are shifted as a whole set and the from-square is worked back from
// the target. The three generators share out the moves without overlap: last-rank pawn moves go to
// the capture list as queen or knight and to the underpromotion list as rook or bishop, and the
// quiet list leaves them out. The Board is only read, and apart from castling no move is tested
// for leaving the own king attacked.
void addPieceMoves(Move*& out, Square from, PieceType piece, Bitboard targets) {
    while (targets) {
        Square to = popLowest(targets);
        *out++ = makeMoveWord(from, to, piece);
    }
}

// Pawn moves by a shift of the whole pawn set: `delta` is to - from.
static inline void addShiftedPawnMoves(Move*& out, Bitboard tos, int delta, PieceType promotion) {
    while (tos) {
        Square to = popLowest(tos);
        *out++ = makeMoveWord(to - delta, to, kPawn, promotion);
    }
}

// Squares count up the files, so one rank forward is +1 and one file to the right is +8. From e2
// (33) the pushes reach 34 and 35, and the captures d3 (26, -7) and f3 (42, +9). A diagonal needs
// a black piece on its target, so en passant never comes from here.
void addWhitePawnMoves(const Board& b, Move*& out, Bitboard targets, PieceType promotion) {
    const Bitboard pawns = b.byType[kPawn] & b.byColour[kWhite];
    const Bitboard empty = ~b.occupied();
    // Relies on no pawn standing on rank 8: a8 (7) shifted by one would become b1 (8).
    const Bitboard single = (pawns << 1) & empty;
    addShiftedPawnMoves(out, single & targets, 1, promotion);
    addShiftedPawnMoves(out, ((single & targets) << 1) & empty & targets & kRank4, 2, promotion);
    addShiftedPawnMoves(out, ((pawns & ~kFileA) >> 7) & b.byColour[kBlack] & targets, -7, promotion);
    addShiftedPawnMoves(out, ((pawns & ~kFileH) << 9) & b.byColour[kBlack] & targets, 9, promotion);
}

// The mirror of the white version: from e7 (38) the pushes reach 37 and 36, the captures d6 (29,
// -9) and f6 (45, +7).
void addBlackPawnMoves(const Board& b, Move*& out, Bitboard targets, PieceType promotion) {
    const Bitboard pawns = b.byType[kPawn] & b.byColour[kBlack];
    const Bitboard empty = ~b.occupied();
    const Bitboard single = (pawns >> 1) & empty;
    addShiftedPawnMoves(out, single & targets, -1, promotion);
    addShiftedPawnMoves(out, ((single & targets) >> 1) & empty & targets & kRank5, -2, promotion);
    addShiftedPawnMoves(out, ((pawns & ~kFileA) >> 9) & b.byColour[kWhite] & targets, -9, promotion);
    addShiftedPawnMoves(out, ((pawns & ~kFileH) << 7) & b.byColour[kWhite] & targets, 7, promotion);
}

// Does not look at what stands on the target, which lets the caller include the empty en-passant
// square. The words carry no promotion, so the caller must keep the last rank out of `targets`.
void addWhitePawnCaptures(const Board& b, Move*& out, Bitboard targets) {
    const Bitboard pawns = b.byType[kPawn] & b.byColour[kWhite];
    addShiftedPawnMoves(out, ((pawns & ~kFileA) >> 7) & targets, -7, 0);
    addShiftedPawnMoves(out, ((pawns & ~kFileH) << 9) & targets, 9, 0);
}

void addBlackPawnCaptures(const Board& b, Move*& out, Bitboard targets) {
    const Bitboard pawns = b.byType[kPawn] & b.byColour[kBlack];
    addShiftedPawnMoves(out, ((pawns & ~kFileA) >> 9) & targets, -9, 0);
    addShiftedPawnMoves(out, ((pawns & ~kFileH) << 7) & targets, 7, 0);
}

int generateCaptures(const Board& b, MoveList list) {
    Move* out = list;
    const Colour side = b.sideToMove;
    const Bitboard enemy = b.byColour[opposite(side)];
    addKindMoves(b, out, side, kBishop, enemy);
    addKindMoves(b, out, side, kRook, enemy);
    addKindMoves(b, out, side, kQueen, enemy);
    addKindMoves(b, out, side, kKnight, enemy);
    // Kept apart from `enemy` because only pawns may capture onto this empty square.
    const Bitboard ep = b.epSquare != kNoEpSquare ? bitOf[b.epSquare] : 0;
    if (side == kWhite) {
        addWhitePawnMoves(b, out, kRank8, kQueen);
        // Without the last-rank mask a capture there would be listed again as a pawn move with no
        // promotion piece.
        addWhitePawnCaptures(b, out, (enemy | ep) & ~kRank8);
        addWhitePawnMoves(b, out, kRank8, kKnight);
    } else {
        addBlackPawnMoves(b, out, kRank1, kQueen);
        addBlackPawnCaptures(b, out, (enemy | ep) & ~kRank1);
        addBlackPawnMoves(b, out, kRank1, kKnight);
    }
    const Square king = b.kingSquare[side];
    addPieceMoves(out, king, kKing, kingSteps[king] & enemy);
    markEnd(out);
    return int(out - list);
}

// One pass of the non-capture generator: targets inside (pass 0) or outside
// (pass 1) the preferred sets.
static inline void addQuietPass(const Board& b, Move*& out, int pass, const HistoryTargets& targets) {
    const Colour side = b.sideToMove;
    const Bitboard empty = ~b.occupied();
    // Pass 1 takes the complement of the pass 0 set, so each move falls into exactly one pass. The
    // complement also holds occupied squares, hence the `empty` mask at each use.
    auto allowed = [&](PieceType p, int kind) {
        Bitboard set = targets.squares[side][p][kind];
        return pass == 0 ? set : ~set;
    };
    addKindMoves(b, out, side, kBishop, empty & allowed(kBishop, kHistoryMoveKind));
    addKindMoves(b, out, side, kRook, empty & allowed(kRook, kHistoryMoveKind));
    addKindMoves(b, out, side, kQueen, empty & allowed(kQueen, kHistoryMoveKind));
    addKindMoves(b, out, side, kKnight, empty & allowed(kKnight, kHistoryMoveKind));

    const Bitboard pawns = b.byType[kPawn] & b.byColour[side];
    const Bitboard pawnSet = allowed(kPawn, kHistoryMoveKind);
    if (side == kWhite) {
        const Bitboard single = (pawns << 1) & empty;
        addShiftedPawnMoves(out, single & ~kRank8 & pawnSet, 1, 0);
        // Only a pawn from rank 2 can reach rank 3 by a single step, so the mask picks out the
        // double steps. The square passed over must be empty but need not be preferred: with the
        // start sets e2-e4 comes in pass 0 and a2-a4 in pass 1.
        addShiftedPawnMoves(out, ((single & (kRank2 << 1)) << 1) & empty & pawnSet, 2, 0);
    } else {
        const Bitboard single = (pawns >> 1) & empty;
        addShiftedPawnMoves(out, single & ~kRank1 & pawnSet, -1, 0);
        addShiftedPawnMoves(out, ((single & (kRank7 >> 1)) >> 1) & empty & pawnSet, -2, 0);
    }

    // A holding is only tested for being non-zero: two pawns in hand still give one word per
    // square. With the start table the drop sets are empty, so every drop waits for pass 1.
    if (b.holdings[side][kPawn])
        addPieceMoves(out, kDropFrom, kPawn, empty & kPawnDropSquares & allowed(kPawn, kHistoryDropKind));
    for (PieceType p = kRook; p <= kQueen; ++p)
        if (b.holdings[side][p]) addPieceMoves(out, kDropFrom, p, empty & allowed(p, kHistoryDropKind));
}

int generateNonCaptures(const Board& b, MoveList list, const HistoryTargets& targets) {
    Move* out = list;
    addQuietPass(b, out, 0, targets);
    addQuietPass(b, out, 1, targets);

    const Colour side = b.sideToMove;
    const Bitboard occupied = b.occupied();
    const Square king = b.kingSquare[side];
    // King steps and castling follow both passes and ignore the preferred sets.
    addPieceMoves(out, king, kKing, kingSteps[king] & ~occupied);

    // King side first.
    for (int wing : {kKingSide, kQueenSide}) {
        const CastlingSquares& c = kCastlingSquares[side][wing];
        // Castling is written as a plain king move of two files, which no king step can duplicate.
        if (castlingOpen(b, wing)) *out++ = makeMoveWord(c.kingFrom, c.kingTo, kKing);
    }
    markEnd(out);
    return int(out - list);
}

// All rook promotions precede the bishop ones, pushes and captures alike: a pawn on e7 that can
// push and capture both ways gives three rook words, then three bishop words.
int generateUnderpromotions(const Board& b, MoveList list) {
    Move* out = list;
    if (b.sideToMove == kWhite) {
        addWhitePawnMoves(b, out, kRank8, kRook);
        addWhitePawnMoves(b, out, kRank8, kBishop);
    } else {
        addBlackPawnMoves(b, out, kRank1, kRook);
        addBlackPawnMoves(b, out, kRank1, kBishop);
    }
    markEnd(out);
    return int(out - list);
}
