/*
 * Checks a Board in two ways: against values recomputed from its own squares, and field by field
 * against another Board. In verifyBoard the order matters, since later checks build on earlier
 * ones: once colours, types and squares are known to agree, the rotated boards, attack counts and
 * balances can be derived from them. Both checks stop at the first mismatch and report it through
 * fail.
 */
#include "board/verify.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/psq.h"
#include "core/settings.h"

namespace {

// Returns false in every case, so a check can report and leave in one return statement. Longer
// texts are cut to kVerifyTextSize, so why must have room for that many bytes.
template <typename... Args>
bool fail(char* why, const char* format, Args... args) {
    if (why) std::snprintf(why, kVerifyTextSize, format, args...);
    return false;
}

int pieceSquareSum(const Board& b) {
    int sum = 0;
    for (Square s = 0; s < 64; ++s) {
        PieceType t = b.squares[s];
        if (!t) continue;
        // A man outside White's board counts as Black's, which holds only if the two colour boards
        // cover the occupied squares without overlap; verifyBoard checks that before it gets here.
        if (b.byColour[kWhite] & bitOf[s])
            sum += pieceSquareTable[kWhite][t][s];
        else
            sum -= pieceSquareTable[kBlack][t][s];
    }
    return sum;
}

}  // namespace

int materialFromScratch(const Board& b) {
    int sum = 0;
    for (Square s = 0; s < 64; ++s) {
        PieceType t = b.squares[s];
        // Kings are counted too, but with one on each side, as verifyBoard has made sure by then,
        // their values cancel.
        if (t) sum += (b.byColour[kWhite] & bitOf[s]) ? params().pieceValue[t] : -params().pieceValue[t];
    }
    for (PieceType t = kPawn; t <= kQueen; ++t)
        sum += (b.holdings[kWhite][t] - b.holdings[kBlack][t]) * params().pieceValue[t];
    return sum;
}

// Subtracting the initial sum makes the result 0 for the initial position. With only a white pawn
// moved from e2 (33) to e4 (35), what remains is its table value on 35 minus that on 33.
int pieceSquareFromScratch(const Board& b) {
    static constexpr PieceType kBackRank[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
    int initial = 0;
    for (int f = 0; f < 8; ++f) {
        initial += pieceSquareTable[kWhite][kBackRank[f]][makeSquare(f, 0)] +
                   pieceSquareTable[kWhite][kPawn][makeSquare(f, 1)] -
                   pieceSquareTable[kBlack][kBackRank[f]][makeSquare(f, 7)] -
                   pieceSquareTable[kBlack][kPawn][makeSquare(f, 6)];
    }
    return pieceSquareSum(b) - initial;
}

bool verifyBoard(const Board& b, char* why) {
    // From here on a single look at White's board decides a man's colour.
    if (b.byColour[kWhite] & b.byColour[kBlack]) return fail(why, "%s", "colours overlap");
    const Bitboard occupied = b.byColour[kWhite] | b.byColour[kBlack];
    Bitboard types = 0;
    for (PieceType t = kPawn; t <= kKing; ++t) {
        // types holds the union of the lower types, so one AND per type finds an overlap between
        // any two.
        if (types & b.byType[t]) return fail(why, "byType[%d] overlaps a lower type", t);
        types |= b.byType[t];
    }
    if (types != occupied) return fail(why, "%s", "byType union differs from the colour boards");

    Bitboard r90 = 0, a1h8 = 0, h1a8 = 0;
    for (Square s = 0; s < 64; ++s) {
        PieceType t = b.squares[s];
        bool on = occupied & bitOf[s];
        // Comes before t is used as an index into byType here and into the value tables later.
        if (t < kEmpty || t > kKing) return fail(why, "squares[%d] holds %d", s, t);
        // Catches both a man without its occupancy bit and a bit without its man.
        if (bool(t) != on) return fail(why, "squares[%d] = %d but occupancy bit is %d", s, t, on);
        if (t && !(b.byType[t] & bitOf[s])) return fail(why, "squares[%d] = %d missing from byType", s, t);
        if (on) {
            // Each rotated board is rebuilt bit by bit from the normal square numbers: a man on a2
            // (1) sets bit 8 of r90.
            r90 |= bitOf[transposeSquare(s)];
            a1h8 |= bitOf[mapA1H8[s]];
            h1a8 |= bitOf[mapH1A8[s]];
        }
    }
    if (r90 != b.occupiedR90) return fail(why, "%s", "occupiedR90 differs");
    if (a1h8 != b.occupiedA1H8) return fail(why, "%s", "occupiedA1H8 differs");
    if (h1a8 != b.occupiedH1A8) return fail(why, "%s", "occupiedH1A8 differs");

    for (Colour c = kWhite; c <= kBlack; ++c) {
        Bitboard kings = b.byType[kKing] & b.byColour[c];
        if (popCount(kings) != 1) return fail(why, "colour %d has %d kings", c, popCount(kings));
        // The mask keeps the bitOf index in range, but would let 96 pass for e1 (32); the two
        // range tests reject such a value.
        if (kings != bitOf[b.kingSquare[c] & 63] || b.kingSquare[c] < 0 || b.kingSquare[c] > 63)
            return fail(why, "kingSquare[%d] = %d is not the king's square", c, b.kingSquare[c]);
    }

    for (Square s = 0; s < 64; ++s) {
        // Finds the attackers of both colours at once, with the king steps joined in; the loop
        // below splits them by colour. Counts are compared, not just attacked or not, so a square
        // hit twice must hold 2.
        Bitboard attackers = (kingSteps[s] & b.byType[kKing]) | attackersOf(b, s);
        for (Colour c = kWhite; c <= kBlack; ++c) {
            int expected = popCount(attackers & b.byColour[c]);
            if (b.attackCount[c][s] != expected)
                return fail(why, "attackCount[%d][%d] = %d, recomputed %d", c, s, int(b.attackCount[c][s]),
                            expected);
        }
    }

    int psq = pieceSquareFromScratch(b);
    if (b.pieceSquare != psq) return fail(why, "pieceSquare = %d, recomputed %d", b.pieceSquare, psq);
    if (b.rules == Rules::Bughouse) {
        int material = materialFromScratch(b);
        if (b.material != material) return fail(why, "material = %d, recomputed %d", b.material, material);
    }

    for (Colour c = kWhite; c <= kBlack; ++c) {
        if (b.holdings[c][kEmpty] || b.holdings[c][kKing]) return fail(why, "holdings[%d] uses entry 0 or 6", c);
        for (PieceType t = kPawn; t <= kQueen; ++t)
            if (b.holdings[c][t] < 0) return fail(why, "holdings[%d][%d] = %d", c, t, b.holdings[c][t]);
        for (int side = 0; side < 2; ++side)
            if (b.castling[c][side] > 1) return fail(why, "castling[%d][%d] is not 0 or 1", c, side);
    }
    // Leaves out pawns, kings and empty squares, so a promoted bit that stays behind after its
    // piece has gone is found as well.
    Bitboard promotable = b.byType[kRook] | b.byType[kKnight] | b.byType[kBishop] | b.byType[kQueen];
    if (b.promoted & ~promotable) return fail(why, "%s", "promoted marks a square without a promotable piece");
    if (b.sideToMove != kWhite && b.sideToMove != kBlack) return fail(why, "sideToMove = %d", b.sideToMove);
    if (b.epSquare != kNoEpSquare) {
        // The side to move is the one that may capture, so the passed square belongs to the other
        // side's double push: after e2-e4 Black is to move and e3 (34) has rank index 2. For White
        // to move the index is 5.
        int expectedRank = b.sideToMove == kBlack ? 2 : 5;
        // The range tests come first because they guard the index into squares.
        if (b.epSquare < 0 || b.epSquare > 63 || rankOf(b.epSquare) != expectedRank || b.squares[b.epSquare])
            return fail(why, "epSquare = %d is not an empty passed square", b.epSquare);
    }
    // ply indexes the per-ply arrays, which hold kMaxPly entries.
    if (b.ply < 1 || b.ply >= kMaxPly) return fail(why, "ply = %d out of range", b.ply);
    return true;
}

// Compares named fields rather than the whole Board, so state kept outside them, such as
// newAttacks, may differ between two Boards that count as the same.
bool sameBoard(const Board& a, const Board& b, char* why) {
    for (Square s = 0; s < 64; ++s)
        if (a.squares[s] != b.squares[s]) return fail(why, "squares[%d]: %d vs %d", s, a.squares[s], b.squares[s]);
    for (Colour c = kWhite; c <= kBlack; ++c)
        if (a.byColour[c] != b.byColour[c]) return fail(why, "byColour[%d] differs", c);
    for (PieceType t = kPawn; t <= kKing; ++t)
        if (a.byType[t] != b.byType[t]) return fail(why, "byType[%d] differs", t);
    if (a.occupiedR90 != b.occupiedR90 || a.occupiedA1H8 != b.occupiedA1H8 || a.occupiedH1A8 != b.occupiedH1A8)
        return fail(why, "%s", "rotated occupancy differs");
    if (a.kingSquare[0] != b.kingSquare[0] || a.kingSquare[1] != b.kingSquare[1])
        return fail(why, "%s", "kingSquare differs");
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (Square s = 0; s < 64; ++s)
            if (a.attackCount[c][s] != b.attackCount[c][s])
                return fail(why, "attackCount[%d][%d]: %d vs %d", c, s, int(a.attackCount[c][s]),
                            int(b.attackCount[c][s]));
    if (std::memcmp(a.holdings, b.holdings, sizeof a.holdings)) return fail(why, "%s", "holdings differ");
    if (std::memcmp(a.castling, b.castling, sizeof a.castling)) return fail(why, "%s", "castling differs");
    if (a.epSquare != b.epSquare) return fail(why, "epSquare: %d vs %d", a.epSquare, b.epSquare);
    if (a.promoted != b.promoted) return fail(why, "%s", "promoted differs");
    if (a.sideToMove != b.sideToMove) return fail(why, "%s", "sideToMove differs");
    if (a.ply != b.ply) return fail(why, "ply: %d vs %d", a.ply, b.ply);
    // These values are carried by difference, so a term added by a move but not taken back shows
    // up here even when all squares agree.
    if (a.hashKey != b.hashKey) return fail(why, "%s", "hashKey differs");
    if (a.material != b.material) return fail(why, "material: %d vs %d", a.material, b.material);
    if (a.pieceSquare != b.pieceSquare) return fail(why, "pieceSquare: %d vs %d", a.pieceSquare, b.pieceSquare);
    return true;
}
