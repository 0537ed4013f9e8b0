/*
 * Drives the transposition table through its calls and global variables: how sizes become tables,
 * how a stored result is laid out and verified, and which stores replace what. A test builds a
 * position with position(), hands it to ttStore or ttProbe, and reads back the probe's result or
 * the raw slot through ttSlotEntry. ttAge and ttNewSlotCount are shared state, so tests that
 * depend on them set them before the store in question. Tests on TableTest begin without tables,
 * those on TranspositionTable with fresh ones of the default size.
 */
#include <cstdint>
#include <optional>

#include "table_fixture.h"

namespace {

// Only the key and the side to move of a Board matter to the table, so the
// tests use a bare record (static: a Board is large).
Board probeBoard;

// Each call overwrites the one shared Board and returns it, so a result holds just until the next
// call and two positions cannot be kept side by side.
Board& position(std::uint64_t key, Colour side) {
    probeBoard.hashKey = key;
    probeBoard.sideToMove = side;
    return probeBoard;
}

constexpr std::uint64_t kKey = 0x7EF0409F3D4A4A94ull;
const Move kMoveA = makeMoveWord(12, 28, kPawn);
const Move kMoveB = makeMoveWord(6, 21, kKnight);

class TranspositionTable : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
        takeOutput();
    }
};

// ---------------------------------------------------------------- allocation

struct SizeCase {
    // bytes is the size asked for, entries the count in each of the two tables: 16777216 bytes / 2
    // tables / 16 bytes an entry = 524288.
    std::uint64_t bytes;
    std::uint64_t entries;
    const char* message;
};

TEST_F(TableTest, AllocationSizes) {
    // The size is rounded down to a power of two, so 20971520 and 33554431 both end as 16777216
    // bytes. That keeps the entry count a power of two, which ttMask = entries - 1 needs to turn a
    // key into an index with a single AND. The learn table does not grow with the size.
    const SizeCase cases[] = {
        {16777216, 524288, "Created 16777216 byte transposition table and 4194304 byte learn table.\n\n"},
        {20971520, 524288, "Created 16777216 byte transposition table and 4194304 byte learn table.\n\n"},
        {33554431, 524288, "Created 16777216 byte transposition table and 4194304 byte learn table.\n\n"},
        {33554432, 1048576, "Created 33554432 byte transposition table and 4194304 byte learn table.\n\n"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        takeOutput();
        EXPECT_EQ(ttAllocate(c.bytes), 0);
        EXPECT_EQ(takeOutput(), c.message);
        EXPECT_EQ(ttEntries, c.entries);
        EXPECT_EQ(ttMask, c.entries - 1);
        ASSERT_NE(ttTables[0], nullptr);
        ASSERT_NE(ttTables[1], nullptr);
        ASSERT_NE(learnTables[0], nullptr);
        ASSERT_NE(learnTables[1], nullptr);
        // The last entry of each table is addressable and starts keyless.
        EXPECT_EQ(ttSlotEntry(ttTables[1][ttMask]).keyLow, 0u);
        EXPECT_EQ(ttSlotEntry(ttTables[1][ttMask]).keyHigh, 0u);
        EXPECT_EQ(learnTables[1][kLearnMask].value, 0);
    }
}

TEST_F(TableTest, SizesBelowTheMinimumAreRefusedAndLeaveNoTables) {
    const std::uint64_t refused[] = {8388608, 16777215, 0, 1};
    for (std::uint64_t bytes : refused) {
        SCOPED_TRACE(bytes);
        // Tables are made first, so the null pointers below show that a refused size also gives up
        // what was there.
        ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
        takeOutput();
        EXPECT_EQ(ttAllocate(bytes), -1);
        EXPECT_EQ(takeOutput(), "The transposition table size must be > 16777216 bytes\n");
        EXPECT_EQ(ttTables[0], nullptr);
        EXPECT_EQ(ttTables[1], nullptr);
        EXPECT_EQ(learnTables[0], nullptr);
        EXPECT_EQ(learnTables[1], nullptr);
        EXPECT_EQ(ttEntries, 0u);
        EXPECT_EQ(ttMask, 0u);
        // Without tables nothing is found, stores and clears do nothing.
        EXPECT_FALSE(ttProbe(position(kKey, kWhite)));
        ttStore(position(kKey, kWhite), 8, kMoveA, 50, 0, 100);
        ttClear();
        EXPECT_EQ(ttFillPercent(), 0);
    }
}

TEST_F(TableTest, MemoryThatCannotBeHadFailsWithoutTables) {
    // This size passes the minimum check and fails only at the allocation, hence the other
    // message.
    EXPECT_EQ(ttAllocate(UINT64_MAX), -1);
    EXPECT_EQ(takeOutput(), "Not enough memory to make the transposition tables\n");
    EXPECT_EQ(ttTables[0], nullptr);
    EXPECT_EQ(learnTables[0], nullptr);
    EXPECT_EQ(ttMask, 0u);
}

struct MebibyteCase {
    long long mebibytes;
    const char* output;
};

TEST_F(TableTest, HashCommandSizesFallBackToTheDefault) {
    // A refused or impossible size prints its reason and then the message of a second allocation
    // at the default size, which is why the call still returns 0. The two strings must outlive
    // cases, whose rows keep only their c_str() pointers.
    const char* created16 = "Created 16777216 byte transposition table and 4194304 byte learn table.\n\n";
    const std::string refusal = std::string("The transposition table size must be > 16777216 bytes\n") + created16;
    const std::string noMemory = std::string("Not enough memory to make the transposition tables\n") + created16;
    const MebibyteCase cases[] = {
        {16, created16},
        {32, "Created 33554432 byte transposition table and 4194304 byte learn table.\n\n"},
        {8, refusal.c_str()},
        {0, refusal.c_str()},
        {-1, refusal.c_str()},
        {-1048576, refusal.c_str()},
        // x 1048576 would wrap to 0 or to exactly 16 MiB in 64 bits.
        {1LL << 44, noMemory.c_str()},
        {(1LL << 44) + 16, noMemory.c_str()},
        {LLONG_MAX, noMemory.c_str()},
    };
    for (const MebibyteCase& c : cases) {
        SCOPED_TRACE(c.mebibytes);
        takeOutput();
        EXPECT_EQ(ttAllocateMebibytes(c.mebibytes), 0);
        EXPECT_EQ(takeOutput(), c.output);
        EXPECT_NE(ttTables[0], nullptr);
        EXPECT_NE(learnTables[0], nullptr);
    }
}

struct ByteCase {
    long long mebibytes;
    std::uint64_t bytes;
};

TEST(HashSize, MebibytesBecomeBytesWithoutWrapping) {
    // The result is held between 0 and UINT64_MAX instead of wrapping. (2^44 - 1) x 2^20 is 2^64 -
    // 2^20, the largest product that fits; one mebibyte more gives UINT64_MAX, which no allocation
    // can satisfy, and negative counts give 0, which is below the minimum.
    const ByteCase cases[] = {
        {16, 16777216},
        {4095, 4293918720ull},
        {4096, 4294967296ull},
        {4112, 4311744512ull},  // wraps to 16 MiB in 32 bits
        {(1LL << 44) - 1, 18446744073708503040ull},
        {1LL << 44, UINT64_MAX},  // wraps to 0 in 64 bits
        {(1LL << 44) + 16, UINT64_MAX},  // wraps to 16 MiB in 64 bits
        {LLONG_MAX, UINT64_MAX},
        {0, 0},
        {-1, 0},
        {LLONG_MIN, 0},
    };
    for (const ByteCase& c : cases) EXPECT_EQ(mebibytesToBytes(c.mebibytes), c.bytes) << c.mebibytes;
}

TEST_F(TableTest, NewAllocationEmptiesTheLearnTables) {
    ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
    learnTables[0][7].value = 300;
    learnTables[1][9].keyLow = 5;
    ttStore(position(kKey, kWhite), 8, kMoveA, 50, 0, 100);
    ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
    EXPECT_EQ(learnTables[0][7].value, 0);
    EXPECT_EQ(learnTables[1][9].keyLow, 0u);
    EXPECT_FALSE(ttProbe(position(kKey, kWhite)));
}

// ---------------------------------------------------------------- store and probe

TEST_F(TranspositionTable, EntryLayoutIsByteExact) {
    // An entry is two 64-bit words. Word 0 holds age and bound, depth, score, and the lower key
    // part XOR'ed with the move; word 1 holds the upper key part XOR'ed with a check of score,
    // depth and bound, then two spare bytes and the move. A score of -300 lies below alpha -200,
    // hence the upper bound, and Black's entry is in ttTables[1]. The bytes are expected in
    // little-endian order.
    ttAge = 5;
    ttStore(position(kKey, kBlack), 12, kMoveA, -300, -200, 100);
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&ttTables[1][kKey & ttMask]);
    EXPECT_EQ(raw[0], 0x52);  // age 5, upper bound
    EXPECT_EQ(raw[1], 12);
    EXPECT_EQ(raw[2] | raw[3] << 8, 0x10000 - 300);
    EXPECT_EQ(std::uint32_t(raw[12] | raw[13] << 8 | raw[14] << 16 | std::uint32_t(raw[15]) << 24), kMoveA);
    // The key bits, each half XOR'ed with the other word's data.
    std::uint32_t keyLow = 0;
    for (int i = 0; i < 4; ++i) keyLow |= std::uint32_t(raw[4 + i]) << (8 * i);
    EXPECT_EQ(keyLow ^ kMoveA, std::uint32_t(kKey >> 16));
    const std::uint16_t keyHigh = std::uint16_t(raw[8] | raw[9] << 8);
    // The check is 0xFED4 ^ 0xC0 ^ 2 = 0xFE16. The age is not part of it, so an entry still
    // verifies when only its age changes.
    const std::uint16_t check = std::uint16_t(0x10000 - 300) ^ (12 << 4) ^ kBoundUpper;
    EXPECT_EQ(keyHigh ^ check, std::uint16_t(kKey >> 48));
}

// Words of two stores into one slot, put together as a reader racing the
// second store could see them: no such pair is taken for either position.
struct TornCase {
    const char* name;
    std::uint64_t keyA, keyB;
    Move moveA, moveB;
    int scoreA, scoreB, depthA, depthB;
};

TEST_F(TranspositionTable, WordsOfTwoStoresAreNeverAnEntry) {
    // The same slot, other key bits in both halves of the check.
    const std::uint64_t other = kKey ^ (0x5A5Aull << 48) ^ (0xA5A5ull << 24);
    // Bits below 24 are equal in other and kKey, so both use the same slot. When both stores carry
    // the same data, the key parts alone betray the mix: one comes from kKey, one from other, and
    // the pair matches neither. With a single position it is the move or the check that no longer
    // cancels out.
    const TornCase cases[] = {
        {"two positions, two moves", kKey, other, kMoveA, kMoveB, 50, -70, 8, 12},
        {"two positions, one move, one score", kKey, other, kMoveA, kMoveA, 50, 50, 8, 12},
        {"two positions, one move, one depth", kKey, other, kMoveA, kMoveA, 50, -70, 8, 8},
        {"two positions, one move, same data", kKey, other, kMoveA, kMoveA, 50, 50, 8, 8},
        {"one position, two moves", kKey, kKey, kMoveA, kMoveB, 50, 50, 8, 8},
        {"one position, one move, two scores", kKey, kKey, kMoveA, kMoveA, 50, 60, 8, 8},
        {"one position, one move, two depths", kKey, kKey, kMoveA, kMoveA, 50, 50, 8, 12},
    };
    for (const TornCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTSlot& slot = ttTables[0][kKey & ttMask];
        ttClear();
        ttStore(position(c.keyA, kWhite), c.depthA, c.moveA, c.scoreA, -1000, 1000);
        const TTSlot a = slot;
        // Clearing makes the first entry older, so the second store is accepted even at equal
        // depth. Without it b could be just a copy of a.
        ttClear();
        ttStore(position(c.keyB, kWhite), c.depthB, c.moveB, c.scoreB, -1000, 1000);
        const TTSlot b = slot;
        ASSERT_TRUE(ttProbe(position(c.keyB, kWhite)));
        const TTSlot torn[] = {{{a.words[0], b.words[1]}}, {{b.words[0], a.words[1]}}};
        for (const TTSlot& t : torn) {
            slot = t;
            EXPECT_FALSE(ttProbe(position(c.keyA, kWhite)));
            EXPECT_FALSE(ttProbe(position(c.keyB, kWhite)));
        }
        // Whole, each store's words are its entry.
        slot = a;
        const std::optional<TTEntry> e = ttProbe(position(c.keyA, kWhite));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->move, c.moveA);
        EXPECT_EQ(e->score, c.scoreA);
    }
}

struct BoundCase {
    int score, alpha0, beta0;
    int bound, depth;
};

TEST_F(TranspositionTable, BoundAndDepthFollowTheWindow) {
    // A score at or above beta is a lower bound and one at or below alpha an upper bound, so 100
    // and 0 on the edges are not exact. Outside the window, a score of 20000 or more in size is
    // stored as exact with depth 128; 25000 inside (24000, 30000) keeps its depth of 8.
    const BoundCase cases[] = {
        {50, 0, 100, kBoundExact, 8},      {150, 0, 100, kBoundLower, 8},
        {100, 0, 100, kBoundLower, 8},     {-50, 0, 100, kBoundUpper, 8},
        {0, 0, 100, kBoundUpper, 8},       {25000, 0, 100, kBoundExact, 128},
        {20000, 0, 100, kBoundExact, 128}, {19999, 0, 100, kBoundLower, 8},
        {-25000, -100, 0, kBoundExact, 128}, {-20000, -100, 0, kBoundExact, 128},
        {-19999, -100, 0, kBoundUpper, 8}, {25000, 24000, 30000, kBoundExact, 8},
    };
    std::uint64_t key = 0x1234567800000000ull;
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.score);
        key += 0x0001000000010001ull;  // a fresh slot and key each time
        ttStore(position(key, kWhite), 8, kMoveA, c.score, c.alpha0, c.beta0);
        const std::optional<TTEntry> e = ttProbe(position(key, kWhite));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->bound(), c.bound);
        EXPECT_EQ(e->depth, c.depth);
        EXPECT_EQ(e->score, c.score);
        EXPECT_EQ(e->move, kMoveA);
        EXPECT_EQ(e->age(), ttAge);
    }
}

TEST_F(TableTest, FreshEntriesAreOldWhateverTheAge) {
    for (int age = 0; age < 8; ++age) {
        SCOPED_TRACE(age);
        // The age is set before the allocation, since new entries get an age other than the
        // current one. If they looked current, this store of depth 0 would not be deeper than the
        // empty entry and could be refused.
        ttAge = age;
        ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
        ttNewSlotCount = 0;
        ttStore(position(kKey, kWhite), 0, kMoveA, 50, 0, 100);
        EXPECT_EQ(ttNewSlotCount, 1u);
        const std::optional<TTEntry> e = ttProbe(position(kKey, kWhite));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->move, kMoveA);
    }
}

TEST_F(TranspositionTable, DepthOutsideTheByteIsClampedNotWrapped) {
    // Cut to a byte, -4 would become 252 and 300 would become 44. The shallow store goes first,
    // because a current exact entry of depth 255 would refuse it.
    ttStore(position(kKey, kWhite), -4, kMoveA, 50, 0, 100);
    EXPECT_EQ(ttProbe(position(kKey, kWhite))->depth, 0);
    ttStore(position(kKey, kWhite), 300, kMoveA, 50, 0, 100);
    EXPECT_EQ(ttProbe(position(kKey, kWhite))->depth, 255);
}

TEST_F(TranspositionTable, ProbeVerifiesKeyBitsAndSide) {
    ttStore(position(kKey, kWhite), 8, kMoveA, 50, 0, 100);
    EXPECT_TRUE(ttProbe(position(kKey, kWhite)));
    EXPECT_FALSE(ttProbe(position(kKey, kBlack)));
    // Same slot, one differing verification bit in each half of the check.
    EXPECT_FALSE(ttProbe(position(kKey ^ (1ull << 16), kWhite)));
    EXPECT_FALSE(ttProbe(position(kKey ^ (1ull << 63), kWhite)));
    // A low bit changes the slot, which holds nothing.
    EXPECT_FALSE(ttProbe(position(kKey ^ 1ull, kWhite)));
    EXPECT_EQ(ttSlotEntry(ttTables[0][kKey & ttMask]).move, ttProbe(position(kKey, kWhite))->move);
}

struct ReplaceCase {
    const char* name;
    int oldBound;  // made through a store with a fitting score
    int oldDepth;
    bool oldIsCurrent;
    int depth, score;  // stored with window (0, 100)
    bool replaced;
};

TEST_F(TranspositionTable, ReplacementRules) {
    // An entry of an earlier age gives way even to a shallower store. A current one gives way to a
    // deeper store, and a bound also to a shallower exact score. A mate outside the window counts
    // as exact, so 25000 at depth 8 replaces a lower bound of depth 12. Against an exact entry the
    // searched depth 8 decides, not the 128 it would be stored with, and the store is refused.
    const ReplaceCase cases[] = {
        {"shallower into current exact", kBoundExact, 12, true, 8, 50, false},
        {"shallower exact into current lower", kBoundLower, 12, true, 8, 50, true},
        {"shallower fail-high into current lower", kBoundLower, 12, true, 8, 150, false},
        {"shallower fail-low into current upper", kBoundUpper, 12, true, 8, -50, false},
        {"shallower fail-low into current lower", kBoundLower, 12, true, 8, -50, false},
        {"equal depth fail-high into current lower", kBoundLower, 12, true, 12, 150, false},
        {"shallower mate into current lower", kBoundLower, 12, true, 8, 25000, true},
        {"shallower mated into current upper", kBoundUpper, 12, true, 8, -25000, true},
        {"shallower mate into current exact", kBoundExact, 12, true, 8, 25000, false},
        {"deeper fail-high into current exact", kBoundExact, 12, true, 16, 150, true},
        {"deeper fail-low into current lower", kBoundLower, 12, true, 16, -50, true},
        {"shallower fail-high into old exact", kBoundExact, 12, false, 4, 150, true},
        {"shallower fail-low into old upper", kBoundUpper, 12, false, 4, -50, true},
    };
    // The index is the bound: 0 exact, 1 lower, 2 upper. Each score produces that bound in the
    // window (0, 100).
    const int oldScore[] = {50, 150, -50};  // by bound
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New tables for each case, so the first store meets an empty slot and is certain to go
        // in.
        ttAllocate(kDefaultTableBytes);
        ttAge = 3;
        ttStore(position(kKey, kWhite), c.oldDepth, kMoveA, oldScore[c.oldBound], 0, 100);
        ttAge = c.oldIsCurrent ? 3 : 4;
        ttNewSlotCount = 0;
        ttStore(position(kKey, kWhite), c.depth, kMoveB, c.score, 0, 100);
        EXPECT_EQ(ttNewSlotCount, c.oldIsCurrent ? 0u : 1u);
        // Read straight from the slot, as a probe would also make an older entry current.
        const TTEntry e = ttSlotEntry(ttTables[0][kKey & ttMask]);
        if (c.replaced) {
            EXPECT_EQ(e.move, kMoveB);
            EXPECT_EQ(e.score, c.score);
            EXPECT_EQ(e.age(), ttAge);
        } else {
            EXPECT_EQ(e.move, kMoveA);
            EXPECT_EQ(e.score, oldScore[c.oldBound]);
            EXPECT_EQ(e.depth, c.oldDepth);
            EXPECT_EQ(e.bound(), c.oldBound);
        }
    }
}

TEST_F(TranspositionTable, AnotherPositionInTheSlotIsReplacedOnlyByTheRules) {
    // The rules look at the slot's depth and age, not its key.
    ttStore(position(kKey, kWhite), 12, kMoveA, 50, 0, 100);
    // The changed bits, 40 to 55, lie above the slot index and reach into both stored key parts.
    // Depth 8 is then refused against 12, while depth 16 is accepted.
    const std::uint64_t other = kKey ^ (0xABCDull << 40);
    ttStore(position(other, kWhite), 8, kMoveB, 150, 0, 100);
    EXPECT_TRUE(ttProbe(position(kKey, kWhite)));
    EXPECT_FALSE(ttProbe(position(other, kWhite)));
    ttStore(position(other, kWhite), 16, kMoveB, 150, 0, 100);
    EXPECT_FALSE(ttProbe(position(kKey, kWhite)));
    EXPECT_EQ(ttProbe(position(other, kWhite))->move, kMoveB);
}

TEST_F(TranspositionTable, MateScoreIsUsableAtAnyDepth) {
    ttStore(position(kKey, kWhite), 4, kMoveA, 25000, 0, 100);
    // A current exact entry of depth 128: deeper searches (up to 128) keep it.
    for (int depth : {8, 64, 128}) {
        ttStore(position(kKey, kWhite), depth, kMoveB, 30, 0, 100);
        const std::optional<TTEntry> e = ttProbe(position(kKey, kWhite));
        EXPECT_EQ(e->score, 25000);
        EXPECT_EQ(e->depth, 128);
        EXPECT_EQ(e->move, kMoveA);
    }
}

TEST_F(TranspositionTable, StoreWithoutMoveKeepsTheOldMoveMarked) {
    // Depths rise from store to store (8, 16, 20, 24), because the current exact entry would
    // refuse anything not deeper.
    ttStore(position(kKey, kWhite), 8, kMoveA, 50, 0, 100);
    ttStore(position(kKey, kWhite), 16, kNoMove, 60, 0, 100);
    const std::optional<TTEntry> e = ttProbe(position(kKey, kWhite));
    // The score is the new store's, the move the earlier one's. The mark makes isRealMove reject
    // it, and a later store with a real move removes it.
    EXPECT_EQ(e->move, kMoveA | invalidMoveBit);
    EXPECT_EQ(e->score, 60);
    EXPECT_FALSE(isRealMove(e->move));
    // Any word with a bit from 23 up counts as no move.
    ttStore(position(kKey, kWhite), 20, 0x01000000u | kMoveB, 70, 0, 100);
    EXPECT_EQ(ttProbe(position(kKey, kWhite))->move, kMoveA | invalidMoveBit);
    ttStore(position(kKey, kWhite), 24, kMoveB, 80, 0, 100);
    EXPECT_EQ(ttProbe(position(kKey, kWhite))->move, kMoveB);
}

TEST_F(TranspositionTable, StoreLeavesTheSpareBytes) {
    // Bits 16 to 31 of word 1 are bytes 10 and 11 of the entry; ttStore has to carry them over
    // from the old word when it writes the new one.
    ttTables[1][kKey & ttMask].words[1] |= std::uint64_t(0xBEEF) << 16;
    ttStore(position(kKey, kBlack), 8, kMoveA, 50, 0, 100);
    EXPECT_EQ(ttSlotEntry(ttTables[1][kKey & ttMask]).spare, 0xBEEF);
}

TEST_F(TranspositionTable, ClearForgetsEveryPositionAndAgesEveryEntry) {
    for (int age : {0, 5}) {
        SCOPED_TRACE(age);
        ttAge = age;
        const std::uint64_t keys[] = {kKey, kKey + 1, kKey + 2};
        for (std::uint64_t k : keys)
            for (Colour side : {kWhite, kBlack}) ttStore(position(k, side), 8, kMoveA, 50, 0, 100);
        ttClear();
        // ttClear gives each entry the age just before ttAge, with 0 going round to 7, rather than
        // lowering the age it had: the untouched last entry is at 7 after the first pass and must
        // be at 4 in the second. Bound, depth, score and move stay readable although the key no
        // longer matches.
        const int older = age == 0 ? 7 : age - 1;
        for (std::uint64_t k : keys) {
            for (Colour side : {kWhite, kBlack}) {
                EXPECT_FALSE(ttProbe(position(k, side)));
                const TTEntry e = ttSlotEntry(ttTables[side][k & ttMask]);
                EXPECT_EQ(e.age(), older);
                EXPECT_EQ(e.bound(), kBoundExact);
                EXPECT_EQ(e.depth, 8);
                EXPECT_EQ(e.score, 50);
                EXPECT_EQ(e.move, kMoveA);
            }
        }
        // An untouched entry ages too.
        EXPECT_EQ(ttSlotEntry(ttTables[1][ttMask]).age(), older);
        // The first store into each cleared entry counts as a new slot, a
        // second store into the same entry does not.
        ttNewSlotCount = 0;
        // Depth 4 goes in over depth 8 because the cleared entries are older. The second round
        // finds current entries and is deeper, so it is stored without being counted.
        for (std::uint64_t k : keys) ttStore(position(k, kWhite), 4, kMoveB, 10, 0, 100);
        EXPECT_EQ(ttNewSlotCount, 3u);
        for (std::uint64_t k : keys) ttStore(position(k, kWhite), 8, kMoveB, 10, 0, 100);
        EXPECT_EQ(ttNewSlotCount, 3u);
        ttClear();
    }
}

TEST_F(TranspositionTable, ProbeMakesAnOlderEntryCurrent) {
    ttAge = 2;
    ttStore(position(kKey, kWhite), 12, kMoveA, 150, 0, 100);
    ttAge = 3;
    // A probe that hits also writes: it gives the entry in the table the current age, without
    // which the next store would replace it.
    const std::optional<TTEntry> e = ttProbe(position(kKey, kWhite));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->age(), 3);
    EXPECT_EQ(e->bound(), kBoundLower);
    // Now current and deeper: a shallower fail-high is refused and is no new slot.
    ttNewSlotCount = 0;
    ttStore(position(kKey, kWhite), 8, kMoveB, 200, 0, 100);
    EXPECT_EQ(ttProbe(position(kKey, kWhite))->move, kMoveA);
    EXPECT_EQ(ttNewSlotCount, 0u);

    // Without the probe the same store replaces the older entry.
    ttAge = 4;
    // The last probe left the entry at age 3, so at age 4 a store of depth 8 replaces its depth
    // 12.
    ttStore(position(kKey, kWhite), 8, kMoveB, 200, 0, 100);
    EXPECT_EQ(ttNewSlotCount, 1u);
    EXPECT_EQ(ttProbe(position(kKey, kWhite))->move, kMoveB);
}

TEST_F(TranspositionTable, FillPercent) {
    ttNewSlotCount = 0;
    EXPECT_EQ(ttFillPercent(), 0);
    ttNewSlotCount = ttEntries / 2;
    EXPECT_EQ(ttFillPercent(), 50);
    // With 524288 entries this is 99.9998 percent; the fraction is dropped, not rounded up to 100.
    ttNewSlotCount = ttEntries - 1;
    EXPECT_EQ(ttFillPercent(), 99);
}

}  // namespace
