// Position keys and the pseudo-random generator.
#include "board/hashkeys.h"
#include "helpers.h"

namespace {

class HashKeyTest : public BoardTest {
protected:
    std::uint64_t keyAfter(std::initializer_list<const char*> moves) {
        Board& b = board();
        b.resetBoard();
        useCrazyhouseRules(b);
        play(b, moves);
        return b.hashKey;
    }
};

TEST(RandomTest, GeneratorSequenceFromAKnownSeed) {
    seedRandom(80180);
    EXPECT_EQ(drawRandom(), 32496);
    // Every draw is 15 bits; the sequence depends only on the seed.
    seedRandom(1);
    int first[16];
    for (int& r : first) {
        r = drawRandom();
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 32767);
    }
    seedRandom(1);
    for (int r : first) EXPECT_EQ(drawRandom(), r);
    // The textbook sequence of this generator from seed 1.
    seedRandom(1);
    EXPECT_EQ(drawRandom(), 41);
    EXPECT_EQ(drawRandom(), 18467);
    EXPECT_EQ(drawRandom(), 6334);
}

TEST(RandomTest, Random64PacksFourDraws) {
    seedRandom(777);
    std::uint64_t r[4];
    for (auto& x : r) x = std::uint64_t(drawRandom());
    seedRandom(777);
    EXPECT_EQ(random64(), r[0] << 48 | r[1] << 32 | r[2] << 16 | r[3]);
}

TEST_F(HashKeyTest, TablesAreFixedAndHaveTheKnownFirstKey) {
    board().resetBoard();
    EXPECT_EQ(pieceKey[kWhite][kPawn][0], 0x7EF0409F3D4A4A94ull);
    const std::uint64_t someKeys[4] = {pieceKey[kBlack][kKing][63], holdingKey[kWhite][kQueen][3], epKey[34],
                                       castleKey[kBlack][0]};
    board().resetBoard();
    EXPECT_EQ(pieceKey[kBlack][kKing][63], someKeys[0]);
    EXPECT_EQ(holdingKey[kWhite][kQueen][3], someKeys[1]);
    EXPECT_EQ(epKey[34], someKeys[2]);
    EXPECT_EQ(castleKey[kBlack][0], someKeys[3]);
    // The draw order: the type-0 row is skipped, so the second key drawn is
    // White pawn on a2.
    seedRandom(80180);
    EXPECT_EQ(random64(), pieceKey[kWhite][kPawn][0]);
    EXPECT_EQ(random64(), pieceKey[kWhite][kPawn][1]);
    // The last four draws are the castling keys, king side before queen side.
    seedRandom(80180);
    for (int i = 0; i < 2 * 6 * 64 + 2 * 6 * 17 + 66; ++i) random64();
    EXPECT_EQ(random64(), castleKey[kWhite][1]);
    EXPECT_EQ(random64(), castleKey[kWhite][0]);
    EXPECT_EQ(random64(), castleKey[kBlack][1]);
    EXPECT_EQ(random64(), castleKey[kBlack][0]);
}

TEST_F(HashKeyTest, NoKeyHasTheHighBitOfAnyDraw) {
    board().resetBoard();
    const std::uint64_t mask = 1ull << 15 | 1ull << 31 | 1ull << 47 | 1ull << 63;
    std::uint64_t any = 0;
    for (Colour c : {kWhite, kBlack})
        for (PieceType t = kPawn; t <= kKing; ++t) {
            for (Square s = 0; s < 64; ++s) {
                EXPECT_EQ(pieceKey[c][t][s] & mask, 0u);
                any |= pieceKey[c][t][s];
            }
            for (int n = 0; n <= 16; ++n) EXPECT_EQ(holdingKey[c][t][n] & mask, 0u);
        }
    for (std::uint64_t k : epKey) EXPECT_EQ(k & mask, 0u);
    for (auto& side : castleKey)
        for (std::uint64_t k : side) EXPECT_EQ(k & mask, 0u);
    EXPECT_EQ(any, ~mask);  // and every other bit does occur
}

TEST_F(HashKeyTest, InitialKeyIsTheSumOfThePieceKeys) {
    Board& b = board();
    b.resetBoard();
    std::uint64_t sum = 0;
    for (Square s = 0; s < 64; ++s)
        if (b.squares[s]) sum += pieceKey[(b.byColour[kWhite] >> s) & 1 ? kWhite : kBlack][b.squares[s]][s];
    sum ^= castleKey[0][0] ^ castleKey[0][1] ^ castleKey[1][0] ^ castleKey[1][1];
    EXPECT_EQ(b.hashKey, sum);
}

TEST_F(HashKeyTest, TranspositionsGiveEqualKeys) {
    struct Case {
        std::initializer_list<const char*> a, b;
        bool equal;
    };
    const Case cases[] = {
        {{"g1f3", "g8f6", "b1c3", "b8c6"}, {"b1c3", "b8c6", "g1f3", "g8f6"}, true},
        // The side to move is not in the key; the en-passant terms are gone.
        {{"e2e4", "g8f6"}, {"e2e3", "g8f6", "e3e4"}, true},
        // Right after e2e4 the en-passant terms are still there.
        {{"e2e4"}, {"e2e3", "g8f6", "e3e4", "f6g8"}, false},
        // Castling rights are in the key: the rook went back, the right did not.
        {{"g1f3", "g8f6", "f3g1", "f6g8"}, {}, true},
        {{"h2h4", "h7h5", "h1h2", "h8h7", "h2h1", "h7h8"}, {"h2h4", "h7h5"}, false},
    };
    for (const Case& c : cases) {
        std::uint64_t a = keyAfter(c.a), b = keyAfter(c.b);
        EXPECT_EQ(a == b, c.equal) << *c.a.begin();
    }
    std::uint64_t e4 = keyAfter({"e2e4"});
    std::uint64_t placement = keyAfter({"e2e3", "g8f6", "e3e4", "f6g8"});
    EXPECT_EQ(e4 ^ placement, epKey[kNoEpSquare] ^ epKey[sq("e3")]);
}

TEST_F(HashKeyTest, HoldingKeysFollowTheCount) {
    Board& b = board();
    b.resetBoard();
    useCrazyhouseRules(b);
    std::uint64_t key = b.hashKey;
    int material = b.material;
    b.setHolding(kWhite, kPawn, 0);  // same count: nothing changes
    EXPECT_EQ(b.hashKey, key);
    EXPECT_EQ(b.material, material);

    b.setHolding(kWhite, kPawn, 2);
    EXPECT_EQ(b.hashKey, key ^ holdingKey[kWhite][kPawn][1] ^ holdingKey[kWhite][kPawn][2]);
    EXPECT_EQ(b.material, 200);
    key = b.hashKey;
    b.setHolding(kWhite, kPawn, 2);
    EXPECT_EQ(b.hashKey, key);
    EXPECT_EQ(b.material, 200);

    // Two pawns in hand: the capture of a third toggles entry 3.
    play(b, {"e2e4", "d7d5"});
    key = b.hashKey;
    play(b, {"e4d5"});
    EXPECT_EQ(b.holdings[kWhite][kPawn], 3);
    EXPECT_EQ(b.hashKey ^ key,
              pieceKey[kWhite][kPawn][sq("e4")] ^ pieceKey[kBlack][kPawn][sq("d5")] ^
                  pieceKey[kWhite][kPawn][sq("d5")] ^ holdingKey[kWhite][kPawn][3] ^ epKey[sq("d6")] ^
                  epKey[kNoEpSquare]);

    b.setHolding(kBlack, kQueen, 1);
    b.addToHand(kBlack, kQueen);
    EXPECT_EQ(b.holdings[kBlack][kQueen], 2);
    key = b.hashKey;
    b.setHolding(kBlack, kQueen, 0);
    EXPECT_EQ(b.hashKey, key ^ holdingKey[kBlack][kQueen][1] ^ holdingKey[kBlack][kQueen][2]);
    b.returnToHand(kBlack, kQueen);  // without the key step
    EXPECT_EQ(b.hashKey, key ^ holdingKey[kBlack][kQueen][1] ^ holdingKey[kBlack][kQueen][2]);
    EXPECT_EQ(b.material, 200 + 100 - 390);  // the captured pawn counts once, on the board
}

TEST_F(HashKeyTest, OversizedHandCountsStayInsideTheTable) {
    // Only the "holding" command can set such counts; the key must stay a
    // consistent function of the counts and never read outside the table.
    Board& b = board();
    b.resetBoard();
    const std::uint64_t key = b.hashKey;
    b.setHolding(kBlack, kQueen, 40);
    b.setHolding(kBlack, kBishop, 41);
    b.setHolding(kBlack, kQueen, 0);
    b.setHolding(kBlack, kBishop, 0);
    EXPECT_EQ(b.hashKey, key);
    EXPECT_EQ(holdingKeyEntry(kWhite, kPawn, 17), holdingKey[kWhite][kRook][0]);
    EXPECT_EQ(holdingKeyEntry(kBlack, kKing, 16), holdingKey[kBlack][kKing][16]);
    EXPECT_EQ(holdingKeyEntry(kBlack, kKing, 17), holdingKey[kWhite][kEmpty][0]);
}

}  // namespace
