// Position keys: one random 64-bit number per feature of a position, and the
// engine's single pseudo-random generator, whose exact sequence fixes the keys.
#pragma once

#include <cstdint>

#include "board/board.h"

extern std::uint64_t pieceKey[2][7][64];
extern std::uint64_t holdingKey[2][7][17];  // addressed flat: c * 119 + p * 17 + n
extern std::uint64_t epKey[66];
extern std::uint64_t castleKey[2][2];

// The 32-bit linear congruential generator; each draw is 0..32767.
void seedRandom(std::uint32_t seed);
int drawRandom();
std::uint64_t random64();

// Draws the key tables from their fixed seed and sets b.hashKey from scratch
// for the initial position; leaves the generator seeded from the time.
void computeHashKey(Board& b);

// holdingKey entry for the n-th piece of type p in colour c's hand, read from
// the flat table (see holdingKey); safe for any count.
std::uint64_t holdingKeyEntry(Colour c, PieceType p, int n);
