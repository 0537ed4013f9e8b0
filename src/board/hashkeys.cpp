// Position keys and the engine's pseudo-random generator.
#include "board/hashkeys.h"

#include <ctime>

std::uint64_t pieceKey[2][7][64];
std::uint64_t holdingKey[2][7][17];
std::uint64_t epKey[66];
std::uint64_t castleKey[2][2];

namespace {

std::uint32_t randomState = 1;

// Keys are fixed by this seed, so keys stored in the learn file stay valid
// from run to run.
constexpr std::uint32_t kKeySeed = 80180;

}  // namespace

void seedRandom(std::uint32_t seed) { randomState = seed; }

int drawRandom() {
    randomState = randomState * 214013u + 2531011u;
    return int((randomState >> 16) & 0x7FFF);
}

std::uint64_t random64() {
    std::uint64_t r1 = std::uint64_t(drawRandom()) & 0xFFFF;
    std::uint64_t r2 = std::uint64_t(drawRandom()) & 0xFFFF;
    std::uint64_t r3 = std::uint64_t(drawRandom()) & 0xFFFF;
    std::uint64_t r4 = std::uint64_t(drawRandom()) & 0xFFFF;
    return r1 << 48 | r2 << 32 | r3 << 16 | r4;
}

std::uint64_t holdingKeyEntry(Colour c, PieceType p, int n) {
    // The table is addressed flat, so a count above 16 reads the entries of
    // the next type. Counts that would run past the whole table (only a
    // "holding" command can set them) wrap around inside it: every entry
    // stays a fixed function of (colour, type, count), which is all that
    // make, unmake and setHolding need to agree.
    constexpr int kFlatSize = 2 * 7 * 17;
    int index = c * 119 + p * 17 + n;
    index %= kFlatSize;
    if (index < 0) index += kFlatSize;
    return holdingKey[index / 119][(index % 119) / 17][index % 17];
}

void computeHashKey(Board& b) {
    seedRandom(kKeySeed);
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kPawn; t <= kKing; ++t)
            for (Square s = 0; s < 64; ++s) pieceKey[c][t][s] = random64();
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kPawn; t <= kKing; ++t)
            for (int n = 0; n <= 16; ++n) holdingKey[c][t][n] = random64();
    for (int s = 0; s < 66; ++s) epKey[s] = random64();
    castleKey[kWhite][kKingSide] = random64();
    castleKey[kWhite][kQueenSide] = random64();
    castleKey[kBlack][kKingSide] = random64();
    castleKey[kBlack][kQueenSide] = random64();
    seedRandom(std::uint32_t(std::time(nullptr)));

    // The initial key is a sum of the piece keys; every later step is an
    // exclusive or, which keeps keys equal across move orders.
    std::uint64_t key = 0;
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (Square s = 0; s < 64; ++s)
            if (b.squares[s] && (b.byColour[c] & (Bitboard(1) << s))) key += pieceKey[c][b.squares[s]][s];
    key ^= castleKey[kWhite][kKingSide] ^ castleKey[kWhite][kQueenSide] ^ castleKey[kBlack][kKingSide] ^
           castleKey[kBlack][kQueenSide];
    b.hashKey = key;
}

void Board::togglePieceKey(Colour c, PieceType t, Square s) { hashKey ^= pieceKey[c][t][s]; }
void Board::toggleHoldingKeyUp(Colour c, PieceType p) { hashKey ^= holdingKeyEntry(c, p, holdings[c][p]); }
void Board::toggleHoldingKeyDown(Colour c, PieceType p) {
    hashKey ^= holdingKeyEntry(c, p, holdings[c][p] + 1);
}
void Board::toggleCastleKey(Colour c, int wing) { hashKey ^= castleKey[c][wing]; }
void Board::toggleEpKey(Square s) { hashKey ^= epKey[s]; }
