// The static evaluation of the strong profile. It takes three shared pieces
// (eval/shared/terms.h: the Board's piece-square sum, the attacker balance
// over files c to g and, in bughouse, the pieces missing in hand), counts
// material itself and has a king danger of its own, built for drops: what
// the opponent can drop next to or with check on
// our king, the pawn cover and holes in front of it, attackers against
// defenders of its zone and a king left in the centre, mapped to centipawns by
// a capped square so that a few weaknesses together weigh far more than one.
// Mobility, tempo and initiative (safe checks for the side to move) complete it.
//
// Like the classic evaluation, it reads the Board only: no state of its own, no allocation.
#pragma once

#include "board/board.h"

// Every weight of the strong evaluation. "Danger" weights are units of a
// king's danger, which becomes centipawns through the capped square
// (danger^2 / dangerDivisor, at most dangerCap); the others are centipawns.
// The values are hand-set starting points, chosen so that one undefended
// checking drop with a piece in hand costs about a fifth of a pawn and a king
// stripped of cover facing a full hand costs several pawns, and kept after
// matches at 10+0.1 with the classic search: the whole table +108 +- 40 Elo
// over the classic evaluation; the king-danger weights +66 +- 34 over the
// same table with them at zero. Neither the table a logistic fit to 362 match
// games gave (tools/fit_strong.sh, qm_strongtool fit) nor a danger mapped at
// half strength beat it in 130-odd games each; a refit over more self-play
// games replaces these values once it wins such a match.
struct StrongWeights {
    // Material from the pieces themselves ([piece type]), on the board and in
    // hand, so a capture moves the balance by both the piece lost and the
    // piece gained. The Board's running material sum cannot be used: it
    // counts a captured piece's arrival in hand only when the hand was set up
    // outright, not when it was captured in play.
    int boardValue[7] = {0, 100, 200, 192, 195, 390, 0};
    int handValue[7] = {0, 100, 200, 192, 195, 390, 0};
    // King danger: safe drops that give check, per piece type the opponent
    // holds ([piece type], pawn..queen), away from and next to the king.
    int dropCheck[7] = {0, 0, 7, 9, 5, 9, 0};
    int contactCheck[7] = {0, 5, 8, 0, 7, 16, 0};
    // Danger from each piece the opponent holds, whatever the squares.
    int handDanger[7] = {0, 1, 3, 3, 2, 5, 0};
    // Zone squares the opponent attacks at least as often as we defend them:
    // per square, per attacker beyond our defenders, and once more if empty.
    int zoneSquare = 2;
    int zoneExcess = 2;
    int zoneEmpty = 1;
    // Cover in front of a king on its first two ranks: missing shield pawns
    // and holes (shield squares no own pawn guards and no pawn stands on).
    int shieldMissing = 3;
    int hole = 3;
    // A king beyond its second rank, per rank.
    int kingAdvanced = 5;
    // A king on files c to f with no castling right left, and each own minor
    // still at home while it stands there.
    int centreKing = 8;
    int undeveloped = 3;
    // danger^2 / dangerDivisor centipawns, at most dangerCap.
    int dangerDivisor = 6;
    int dangerCap = 1500;

    // Board control over files c to g, per attacker (as the classic bcfactor).
    int control = 5;
    // Mobility per reachable square not held by an own piece ([piece type]),
    // around a typical count so that a piece on the board and one in hand
    // start even.
    int mobility[7] = {0, 0, 3, 4, 3, 1, 0};
    int mobilityMid[7] = {0, 0, 7, 4, 6, 12, 0};
    // The side to move: a flat tempo and, per safe checking drop it has (at
    // most initiativeChecks of them), an initiative bonus.
    int tempo = 12;
    int initiative = 6;
    int initiativeChecks = 4;
};

inline constexpr StrongWeights kStrongWeights{};

// Every weight of StrongWeights by name, in its order: what the tools print
// and the fit tunes (qm_strongtool, tools/strong_tool.cpp). A weight is a
// scalar or a table of seven (piece types); the structure settings are not
// tuned. A test checks that the entries cover every int of the record once,
// so a weight added without its entry fails it.
struct StrongWeightField {
    const char* name;
    int StrongWeights::*scalar;       // or
    int (StrongWeights::*table)[7];
    bool tuned;
};
inline constexpr StrongWeightField kStrongWeightFields[] = {
    {"boardValue", nullptr, &StrongWeights::boardValue, true},
    {"handValue", nullptr, &StrongWeights::handValue, true},
    {"dropCheck", nullptr, &StrongWeights::dropCheck, true},
    {"contactCheck", nullptr, &StrongWeights::contactCheck, true},
    {"handDanger", nullptr, &StrongWeights::handDanger, true},
    {"zoneSquare", &StrongWeights::zoneSquare, nullptr, true},
    {"zoneExcess", &StrongWeights::zoneExcess, nullptr, true},
    {"zoneEmpty", &StrongWeights::zoneEmpty, nullptr, true},
    {"shieldMissing", &StrongWeights::shieldMissing, nullptr, true},
    {"hole", &StrongWeights::hole, nullptr, true},
    {"kingAdvanced", &StrongWeights::kingAdvanced, nullptr, true},
    {"centreKing", &StrongWeights::centreKing, nullptr, true},
    {"undeveloped", &StrongWeights::undeveloped, nullptr, true},
    {"dangerDivisor", &StrongWeights::dangerDivisor, nullptr, false},
    {"dangerCap", &StrongWeights::dangerCap, nullptr, false},
    {"control", &StrongWeights::control, nullptr, true},
    {"mobility", nullptr, &StrongWeights::mobility, true},
    {"mobilityMid", nullptr, &StrongWeights::mobilityMid, false},
    {"tempo", &StrongWeights::tempo, nullptr, true},
    {"initiative", &StrongWeights::initiative, nullptr, true},
    {"initiativeChecks", &StrongWeights::initiativeChecks, nullptr, false},
};

// Score of the position for the side to move, in centipawns, within
// +-kStrongEvalBound (below every mate score).
constexpr int kStrongEvalBound = 15000;
int evalStrong(const Board& b);
int evalStrong(const Board& b, const StrongWeights& w);

// The terms, for tests and tools. kingDangerUnits is >= 0; kingPenalty is the
// mapped danger in centipawns (0..dangerCap); safeChecks counts the safe
// checking drops `attacker` has against the other king with its hand;
// strongMobility is the colour's mobility in centipawns.
struct KingDanger {
    int units;
    int safeChecks;
};
KingDanger kingDangerUnits(const Board& b, Colour king, const StrongWeights& w = kStrongWeights);
int kingPenalty(const Board& b, Colour king, const StrongWeights& w = kStrongWeights);
int strongMobility(const Board& b, Colour c, const StrongWeights& w = kStrongWeights);
// Board and hand material, White minus Black.
int strongMaterial(const Board& b, const StrongWeights& w = kStrongWeights);
