// Attack tables and queries, against the initial position, hand-made
// positions and a naive ray walk.
#include <random>

#include "helpers.h"

namespace {

// Pits precomputed attack sets against answers worked out another way: squares listed by hand,
// layout formulas, or walk, which steps over the board and uses none of the tables under test.
// Tests of position queries first load the fixture's board through setupPosition or resetBoard and
// then ask, so each query depends on the last setup or edit before it. Tests of the plain tables
// read them by square and need no position. Where pieces are added or removed by hand,
// expectConsistent checks the board as well.
class AttacksTest : public BoardTest {};

// Attacks of a slider on s found by walking the board square by square.
Bitboard walk(Bitboard occupied, Square s, std::initializer_list<std::pair<int, int>> dirs) {
    Bitboard set = 0;
    for (auto [df, dr] : dirs) {
        // Starting one step away keeps s itself out of the set.
        int f = fileOf(s) + df, r = rankOf(s) + dr;
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            Square x = makeSquare(f, r);
            set |= Bitboard(1) << x;
            // The break comes after the square is added, so the first blocker belongs to the set:
            // from d3 with f3 occupied, the ray to the right gives e3 and f3.
            if (occupied & (Bitboard(1) << x)) break;
            f += df;
            r += dr;
        }
    }
    return set;
}

Bitboard walkRook(Bitboard occ, Square s) { return walk(occ, s, {{0, 1}, {0, -1}, {1, 0}, {-1, 0}}); }
Bitboard walkBishop(Bitboard occ, Square s) { return walk(occ, s, {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}); }

TEST_F(AttacksTest, PieceAttacksInKnownPositions) {
    struct Case {
        const char* position;
        PieceType type;
        const char* square;
        Bitboard expected;
    };
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    const Case cases[] = {
        {start, kRook, "a1", squaresOf({"a2", "b1"})},
        {start, kBishop, "c1", squaresOf({"b2", "d2"})},
        {start, kKnight, "g1", squaresOf({"e2", "f3", "h3"})},
        {start, kKing, "e1", squaresOf({"d1", "d2", "e2", "f2", "f1"})},
        {start, kQueen, "d1", squaresOf({"c1", "c2", "d2", "e2", "e1"})},
        // Colour-blind: the first blocker is included whatever its colour.
        {"4k3/8/8/3p4/8/3R1P2/8/4K3 w - -", kRook, "d3",
         squaresOf({"d4", "d5", "d2", "d1", "a3", "b3", "c3", "e3", "f3"})},
    };
    for (const Case& c : cases) {
        Board& b = board();
        // ASSERT ends the test if the position cannot be loaded, since the comparison below would
        // otherwise run on the wrong board.
        ASSERT_TRUE(setupPosition(b, c.position));
        EXPECT_EQ(pieceAttacks(b, c.type, sq(c.square)), c.expected) << c.position << " " << c.square;
    }
}

TEST_F(AttacksTest, QueenInTheMiddleOfAnEmptyBoardSees27Squares) {
    Board& b = board();
    ASSERT_TRUE(setupPosition(b, "k7/8/8/8/3Q4/8/8/7K w - -"));
    Bitboard set = pieceAttacks(b, kQueen, sq("d4"));
    // 14 squares along file and rank plus 13 on the diagonals. The kings on a8 and h1 stand on
    // none of these lines, so the walk may use an empty occupancy.
    EXPECT_EQ(popCount(set), 27);
    EXPECT_EQ(set, walkRook(0, sq("d4")) | walkBishop(0, sq("d4")));
}

TEST_F(AttacksTest, FileWindowIgnoresTheSquaresOwnBit) {
    Square e4 = sq("e4");
    // Squares are numbered file by file, file * 8 + rank, so the e-file (file 4) fills bits
    // 32..39.
    Bitboard eFile = Bitboard(0xFF) << (8 * 4);
    EXPECT_EQ(fileAttacks[e4][0], eFile & ~bitOf[e4]);
    // Bit 3 of the window is rank 4, e4 itself. The result must equal that of the empty window,
    // because a real occupancy includes the slider's own square.
    EXPECT_EQ(fileAttacks[e4][1 << 3], eFile & ~bitOf[e4]);
    // Blockers on e2 and e7 end the rays there, inclusive.
    EXPECT_EQ(fileAttacks[e4][(1 << 1) | (1 << 6)], squaresOf({"e2", "e3", "e5", "e6", "e7"}));
}

TEST_F(AttacksTest, ShortDiagonalWindowNeverLeaksIntoTheNextDiagonal) {
    const Square c1 = sq("c1");
    const Bitboard diagonal = squaresOf({"d2", "e3", "f4", "g5", "h6"});
    // The diagonal from c1 has six squares but the window has eight bits, so bits 6 and 7 belong
    // to another diagonal and must change nothing. d2 is adjacent and therefore seen under each of
    // the 256 windows, occupied or not.
    for (int o = 0; o < 256; ++o) {
        EXPECT_EQ(diagA1H8Attacks[c1][o] & ~diagonal, 0u) << o;
        EXPECT_NE(diagA1H8Attacks[c1][o] & bitOf[sq("d2")], 0u) << o;
    }
    EXPECT_EQ(diagA1H8Attacks[c1][0], diagonal);
    // The window of c1's diagonal starts at bit 19, c1 itself: bit 3 of the
    // window is f4.
    EXPECT_EQ(diagA1H8Attacks[c1][1 << 3], squaresOf({"d2", "e3", "f4"}));
}

TEST_F(AttacksTest, DiagonalMapsMatchTheirLayout) {
    const int mapH1A8a[8] = {0, 2, 5, 13, 18, 24, 31, 39};
    const int shiftH1A8a[8] = {0, 1, 3, 10, 14, 19, 25, 32};
    const int mapA1H8a[8] = {32, 40, 47, 53, 6, 58, 61, 63};
    // Indices 0..7 are a1..a8. In the A1H8 direction each of these is the lowest square of its
    // diagonal, so its bit equals the diagonal's shift and one array serves both checks.
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(mapH1A8[r], mapH1A8a[r]);
        EXPECT_EQ(shiftH1A8[r], shiftH1A8a[r]);
        EXPECT_EQ(mapA1H8[r], mapA1H8a[r]);
        EXPECT_EQ(shiftA1H8[r], mapA1H8a[r]);
    }
    // Each map is a permutation of the 64 bits; squares of one diagonal sit
    // in consecutive bits from the diagonal's shift, inside one 32-bit half.
    for (const int* map : {mapA1H8, mapH1A8}) {
        Bitboard seen = 0;
        // 64 single bits can fill the whole word only if no two squares share a bit.
        for (Square s = 0; s < 64; ++s) seen |= Bitboard(1) << map[s];
        EXPECT_EQ(seen, ~Bitboard(0));
    }
    for (Square s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        // Lowest rank on the diagonal of constant f + r. For h3, f + r = 9 gives rank index 2,
        // h3's own, so h3 sits exactly at the shift; for a6 it is 0, giving bit 19 + 5 = 24.
        int lowH = std::max(0, f + r - 7);
        EXPECT_EQ(mapH1A8[s], shiftH1A8[s] + r - lowH) << s;
        EXPECT_EQ(mapH1A8[s] / 32, shiftH1A8[s] / 32) << s;
        // The A1H8 layout is the H1A8 one with the files mirrored: c1 takes the entry of f1, bit
        // 19.
        EXPECT_EQ(mapA1H8[s], mapH1A8[makeSquare(7 - f, r)]) << s;
        EXPECT_EQ(shiftA1H8[s], shiftH1A8[makeSquare(7 - f, r)]) << s;
    }
}

TEST_F(AttacksTest, RotatedLookupsMatchARayWalkInRandomPositions) {
    // The fixed seed draws the same sequence of numbers on each run.
    std::mt19937 rng(2024);
    Board& b = board();
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(setupPosition(b, "k7/8/8/8/8/8/8/7K w - -"));
        // Scatter up to 24 pawns and knights off ranks 1 and 8.
        int count = rng() % 25;
        for (int i = 0; i < count; ++i) {
            // Rank indices 1..6 keep clear of the kings on a8 and h1 too. A square drawn twice is
            // skipped below, so fewer than count pieces may land.
            Square s = makeSquare(rng() % 8, 1 + rng() % 6);
            if (!b.squares[s]) b.addPiece(rng() % 2, rng() % 2 ? kPawn : kKnight, s, KeyAndAttacks::kUpdate);
        }
        expectConsistent(b);
        const Bitboard occ = b.occupied();
        for (Square s = 0; s < 64; ++s) {
            ASSERT_EQ(pieceAttacks(b, kRook, s), walkRook(occ, s)) << round << " " << s;
            ASSERT_EQ(pieceAttacks(b, kBishop, s), walkBishop(occ, s)) << round << " " << s;
            ASSERT_EQ(pieceAttacks(b, kQueen, s), walkRook(occ, s) | walkBishop(occ, s));
        }
    }
}

TEST_F(AttacksTest, StepTables) {
    EXPECT_EQ(knightSteps[sq("a1")], squaresOf({"b3", "c2"}));
    EXPECT_EQ(popCount(knightSteps[sq("d4")]), 8);
    EXPECT_EQ(kingSteps[sq("h8")], squaresOf({"g8", "g7", "h7"}));
    EXPECT_EQ(rookSteps[sq("a1")], squaresOf({"a2", "b1"}));
    EXPECT_EQ(bishopSteps[sq("e4")], squaresOf({"d3", "f3", "d5", "f5"}));
    // From the a-file only one capture square remains; nothing may wrap round to the h-file.
    EXPECT_EQ(pawnAttacks[kWhite][sq("a2")], squaresOf({"b3"}));
    EXPECT_EQ(pawnAttacks[kWhite][sq("e4")], squaresOf({"d5", "f5"}));
    EXPECT_EQ(pawnAttacks[kBlack][sq("e4")], squaresOf({"d3", "f3"}));
    EXPECT_EQ(pawnAttacks[kWhite][sq("h8")], 0u);
    EXPECT_EQ(pawnAttacksFrom(kBlack, sq("h7")), squaresOf({"g6"}));
    EXPECT_EQ(stepAttacks(kRook, sq("d4")), rookSteps[sq("d4")]);
    EXPECT_EQ(stepAttacks(kKnight, sq("d4")), knightSteps[sq("d4")]);
    EXPECT_EQ(stepAttacks(kBishop, sq("d4")), bishopSteps[sq("d4")]);
    // A queen's single steps are the king's eight neighbours.
    EXPECT_EQ(stepAttacks(kQueen, sq("d4")), kingSteps[sq("d4")]);
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(bitOf[s], Bitboard(1) << s);
}

TEST_F(AttacksTest, SquarePairTables) {
    struct Case {
        const char* a;
        const char* b;
        // Excludes a but includes b, so it is not symmetric in the pair.
        Bitboard between;
        // Squares past b as seen from a, up to the edge: e1 to e4 leaves e5..e8, and it is empty
        // when b is on the edge.
        Bitboard beyond;
        // kRook or kBishop for a shared line, 0 for knight steps, unrelated squares and a square
        // paired with itself.
        int kind;
    };
    const Case cases[] = {
        {"e1", "e8", squaresOf({"e2", "e3", "e4", "e5", "e6", "e7", "e8"}), 0, kRook},
        {"e1", "h4", squaresOf({"f2", "g3", "h4"}), 0, kBishop},
        {"e1", "f3", squaresOf({"f3"}), 0, 0},  // knight step
        {"e1", "f4", 0, 0, 0},
        {"e1", "e4", squaresOf({"e2", "e3", "e4"}), squaresOf({"e5", "e6", "e7", "e8"}), kRook},
        {"a1", "h8", squaresOf({"b2", "c3", "d4", "e5", "f6", "g7", "h8"}), 0, kBishop},
        {"a1", "a8", squaresOf({"a2", "a3", "a4", "a5", "a6", "a7", "a8"}), 0, kRook},
        {"a1", "b3", squaresOf({"b3"}), 0, 0},
        {"d4", "d4", 0, 0, 0},
        {"h4", "d4", squaresOf({"g4", "f4", "e4", "d4"}), squaresOf({"c4", "b4", "a4"}), kRook},
        {"c5", "d4", squaresOf({"d4"}), squaresOf({"e3", "f2", "g1"}), kBishop},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(between[sq(c.a)][sq(c.b)], c.between) << c.a << c.b;
        EXPECT_EQ(beyond[sq(c.a)][sq(c.b)], c.beyond) << c.a << c.b;
        EXPECT_EQ(lineKind[sq(c.a)][sq(c.b)], c.kind) << c.a << c.b;
    }
}

TEST_F(AttacksTest, AttackersOfLeavesKingsOut) {
    Board& b = board();
    b.resetBoard();
    // Only the king e1 attacks f2, and kings are left out.
    EXPECT_EQ(attackersOf(b, sq("f2")), 0u);
    // Attackers of both colours would be returned; here the queen, bishop and knight count, while
    // the king e1 is dropped.
    EXPECT_EQ(attackersOf(b, sq("e2")), squaresOf({"d1", "f1", "g1"}));
    EXPECT_EQ(attackersOf(b, sq("f3")), squaresOf({"e2", "g2", "g1"}));
    EXPECT_EQ(attackersOf(b, sq("d7")), squaresOf({"d8", "c8", "b8"}));
    ASSERT_TRUE(setupPosition(b, "4k3/8/8/3p4/4K3/2N5/8/B6Q w - -"));
    // The Black pawn d5 attacks downwards; the knight c3 blocks the bishop's
    // long diagonal, so nothing reaches e5.
    EXPECT_EQ(attackersOf(b, sq("e4")), squaresOf({"d5", "c3", "h1"}));
    EXPECT_EQ(attackersOf(b, sq("e5")), 0u);
    EXPECT_EQ(attackersOf(b, sq("b2")), squaresOf({"a1"}));
    // The king on e4 is not listed as an attacker, yet it still blocks the queen's diagonal from
    // h1.
    EXPECT_EQ(attackersOf(b, sq("d5")), squaresOf({"c3"}));
}

TEST_F(AttacksTest, RaysThroughAnEmptiedSquare) {
    Board& b = board();
    ASSERT_TRUE(setupPosition(b, "r3k3/8/8/8/P7/8/8/R3K3 w - -"));
    EXPECT_EQ(raysThrough(b, kWhite, sq("a4")), 0u);  // occupied: the sliders stop there
    b.removePiece(kWhite, kPawn, sq("a4"), KeyAndAttacks::kUpdate);
    // The result holds only the squares on the far side of a4 from the slider, the first blocker
    // included: the rook a1 reaches up to a8, the rook a8 down to a1.
    EXPECT_EQ(raysThrough(b, kWhite, sq("a4")), squaresOf({"a5", "a6", "a7", "a8"}));
    EXPECT_EQ(raysThrough(b, kBlack, sq("a4")), squaresOf({"a3", "a2", "a1"}));
    expectConsistent(b);
    // Diagonal sliders through an empty square, both colours apart.
    ASSERT_TRUE(setupPosition(b, "4k3/8/8/8/8/2B5/8/Q3K3 w - -"));
    // Through b2 the queen a1 sees c3 and the bishop c3 sees a1.
    EXPECT_EQ(raysThrough(b, kWhite, sq("b2")), squaresOf({"a1", "c3"}));
    // The ray starts from the bishop c3, which also shuts the queen a1 off from d4.
    EXPECT_EQ(raysThrough(b, kWhite, sq("d4")), squaresOf({"e5", "f6", "g7", "h8"}));
    EXPECT_EQ(raysThrough(b, kBlack, sq("d4")), 0u);
}

TEST_F(AttacksTest, PopCount) {
    EXPECT_EQ(popCount(0), 0);
    EXPECT_EQ(popCount(~Bitboard(0)), 64);
    // Bits 63 and 0 are set, so both 32-bit halves must be counted.
    EXPECT_EQ(popCount(0x8000000000000001ull), 2);
    EXPECT_EQ(popCount(0x00000000FFFFFFFFull), 32);
}

}  // namespace
