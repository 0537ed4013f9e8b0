// The strong profile's evaluation. The expensive-looking parts are bounded:
// the checking squares of one king (at most 8 knight squares and the lines
// through the king), its zone (at most 12 squares) and one attack lookup per
// piece for mobility.
#include "eval/strong/eval.h"

#include "board/attacks.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"

namespace {

constexpr Bitboard kRank1 = 0x0101010101010101ULL;  // a1, b1, ..., h1
constexpr Bitboard rankMask(int rank) { return kRank1 << rank; }
// Pawns may not be dropped on the first or last rank.
constexpr Bitboard kPawnDropRanks = ~(rankMask(0) | rankMask(7));
// The home squares of the minor pieces, per colour.
constexpr Bitboard kMinorHome[2] = {
    squareBit(kB1) | squareBit(kC1) | squareBit(kF1) | squareBit(kG1),
    squareBit(kB8) | squareBit(kC8) | squareBit(kF8) | squareBit(kG8),
};


}  // namespace

KingDanger kingDangerUnits(const Board& b, Colour c, const StrongWeights& w) {
    const Colour o = opposite(c);
    const Square k = b.kingSquare[c];
    const std::int16_t* mine = b.attackCount[c];
    const std::int16_t* theirs = b.attackCount[o];
    const int* hand = b.holdings[o];
    const Bitboard empty = ~b.occupied();
    const Bitboard ring = kingSteps[k];
    int units = 0;
    int checks = 0;

    // 1. Safe checking drops. Away from the king a square is safe when we do
    // not attack it; next to it, when only our king does and the dropper is
    // supported there, so the king cannot take it.
    const Bitboard knightChecks = hand[kKnight] ? knightSteps[k] & empty : 0;
    const Bitboard pawnChecks = hand[kPawn] ? pawnAttacks[c][k] & empty & kPawnDropRanks : 0;
    const Bitboard diagonals = hand[kBishop] | hand[kQueen] ? bishopAttacksOn(b, k) & empty : 0;
    const Bitboard lines = hand[kRook] | hand[kQueen] ? rookAttacksOn(b, k) & empty : 0;
    for (Bitboard squares = knightChecks | pawnChecks | diagonals | lines; squares;) {
        const Square s = popLowest(squares);
        const Bitboard bit = squareBit(s);
        const bool contact = (ring & bit) != 0;
        if (contact ? mine[s] != 1 || theirs[s] == 0 : mine[s] != 0) continue;
        const int* weight = contact ? w.contactCheck : w.dropCheck;
        ++checks;
        if (knightChecks & bit) units += weight[kKnight];
        if (pawnChecks & bit) units += weight[kPawn];
        if (diagonals & bit) {
            if (hand[kBishop]) units += weight[kBishop];
            if (hand[kQueen]) units += weight[kQueen];
        }
        if (lines & bit) {
            if (hand[kRook]) units += weight[kRook];
            if (hand[kQueen]) units += weight[kQueen];
        }
    }

    // 2. What the opponent holds, wherever it may go.
    for (PieceType t = kPawn; t <= kQueen; ++t) units += hand[t] * w.handDanger[t];

    // 3. Zone squares the opponent contests at least evenly.
    for (Bitboard zone = kingZone[k][c]; zone;) {
        const Square s = popLowest(zone);
        if (theirs[s] == 0 || theirs[s] < mine[s]) continue;
        units += w.zoneSquare + w.zoneExcess * (theirs[s] - mine[s]) + ((empty >> s) & 1 ? w.zoneEmpty : 0);
    }

    // 4. Pawn cover: the squares in front of a king on its first two ranks.
    const int relativeRank = c == kWhite ? rankOf(k) : 7 - rankOf(k);
    const int ahead = c == kWhite ? 1 : -1;
    if (relativeRank <= 1) {
        const Bitboard shield = ring & rankMask(rankOf(k) + ahead);
        const Bitboard ownPawns = b.byType[kPawn] & b.byColour[c];
        units += w.shieldMissing * popCount(shield & ~ownPawns);
        for (Bitboard open = shield & empty; open;) {
            const Square s = popLowest(open);
            // Our pawns that would guard s stand where an opponent's pawn on s
            // would attack.
            if ((pawnAttacks[o][s] & ownPawns) == 0) units += w.hole;
        }
    } else {
        units += w.kingAdvanced * (relativeRank - 1) + w.shieldMissing * 3;
    }

    // 5. A king kept in the centre after losing its castling rights.
    const int file = fileOf(k);
    if (file >= 2 && file <= 5 && !b.castling[c][kQueenSide] && !b.castling[c][kKingSide]) {
        const Bitboard minors = (b.byType[kKnight] | b.byType[kBishop]) & b.byColour[c];
        units += w.centreKing + w.undeveloped * popCount(minors & kMinorHome[c]);
    }
    return {units, checks};
}

namespace {

int mapDanger(int units, const StrongWeights& w) {
    // Only danger counts: a king is never made safer than safe.
    if (units <= 0) return 0;
    const long long square = static_cast<long long>(units) * units / w.dangerDivisor;
    return square > w.dangerCap ? w.dangerCap : static_cast<int>(square);
}

}  // namespace

int kingPenalty(const Board& b, Colour c, const StrongWeights& w) {
    return mapDanger(kingDangerUnits(b, c, w).units, w);
}

int strongMobility(const Board& b, Colour c, const StrongWeights& w) {
    const Bitboard reachable = ~b.byColour[c];
    int sum = 0;
    for (Bitboard pieces = b.byColour[c] & ~b.byType[kPawn] & ~b.byType[kKing]; pieces;) {
        const Square s = popLowest(pieces);
        const PieceType t = b.squares[s];
        Bitboard attacks;
        switch (t) {
            case kKnight: attacks = knightSteps[s]; break;
            case kBishop: attacks = bishopAttacksOn(b, s); break;
            case kRook: attacks = rookAttacksOn(b, s); break;
            default: attacks = rookAttacksOn(b, s) | bishopAttacksOn(b, s); break;
        }
        sum += w.mobility[t] * (popCount(attacks & reachable) - w.mobilityMid[t]);
    }
    return sum;
}

int strongMaterial(const Board& b, const StrongWeights& w) {
    const Bitboard white = b.byColour[kWhite];
    const Bitboard black = b.byColour[kBlack];
    int sum = 0;
    for (PieceType t = kPawn; t <= kQueen; ++t) {
        const Bitboard pieces = b.byType[t];
        sum += w.boardValue[t] * (popCount(pieces & white) - popCount(pieces & black)) +
               w.handValue[t] * (b.holdings[kWhite][t] - b.holdings[kBlack][t]);
    }
    return sum;
}

int evalStrong(const Board& b, const StrongWeights& w) {
    const KingDanger white = kingDangerUnits(b, kWhite, w);
    const KingDanger black = kingDangerUnits(b, kBlack, w);
    int score = strongMaterial(b, w) + shared::pieceSquareSum(b) + w.control * shared::controlBalance(b) +
                strongMobility(b, kWhite, w) - strongMobility(b, kBlack, w) - mapDanger(white.units, w) +
                mapDanger(black.units, w) + shared::missingInHand(b, kBlack) - shared::missingInHand(b, kWhite);
    const Colour us = b.sideToMove;
    if (us == kBlack) score = -score;
    // The side to move strikes first: its safe checks are threats, the
    // opponent's must wait a move.
    const int checks = us == kWhite ? black.safeChecks : white.safeChecks;
    score += w.tempo + w.initiative * (checks < w.initiativeChecks ? checks : w.initiativeChecks);
    if (score > kStrongEvalBound) return kStrongEvalBound;
    if (score < -kStrongEvalBound) return -kStrongEvalBound;
    return score;
}

int evalStrong(const Board& b) { return evalStrong(b, kStrongWeights); }
