// The transposition table and the allocation of all four hash tables.
#include "tables/tt.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdlib>

#include "core/console.h"
#include "core/settings.h"
#include "tables/learn.h"

TTEntry* ttTables[2] = {nullptr, nullptr};
std::uint64_t ttEntries = 0;
std::uint64_t ttMask = 0;
std::uint64_t ttNewSlotCount = 0;
int ttAge = 0;
// The learn tables share the allocation and release of the hash tables.
LearnEntry* learnTables[2] = {nullptr, nullptr};

namespace {

std::uint32_t keyLowOf(std::uint64_t key) { return std::uint32_t(key >> 16); }
std::uint16_t keyHighOf(std::uint64_t key) { return std::uint16_t(key >> 48); }

TTEntry& slotOf(const Board& board) {
    return ttTables[board.sideToMove & 1][board.hashKey & ttMask];
}

std::uint8_t packBoundAge(int bound, int age) { return std::uint8_t((age & 0x0F) << 4 | (bound & 0x0F)); }

// Bytes of physical memory, or 0 when the system does not tell. A request
// beyond it would be granted lazily by an overcommitting kernel and then kill
// the process when the search touches the pages, so it is refused up front.
std::uint64_t physicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

}  // namespace

void ttRelease() {
    for (int side = 0; side < 2; ++side) {
        std::free(ttTables[side]);
        ttTables[side] = nullptr;
        std::free(learnTables[side]);
        learnTables[side] = nullptr;
    }
    ttEntries = 0;
    ttMask = 0;
}

int ttAllocate(std::uint64_t bytes) {
    ttRelease();
    if (bytes < kDefaultTableBytes) {
        outputf("The transposition table size must be > %d bytes\n", int(kDefaultTableBytes));
        return -1;
    }
    // The largest power of two of entries with both tables within the size.
    std::uint64_t entries = 1;
    while (entries <= (bytes / 32) / 2) entries *= 2;

    const std::uint64_t tableBytes = entries * sizeof(TTEntry);
    const std::uint64_t learnBytes = std::uint64_t(kLearnEntries) * sizeof(LearnEntry);
    const std::uint64_t physical = physicalMemoryBytes();
    bool ok = physical == 0 || (tableBytes <= physical / 2 && 2 * tableBytes + 2 * learnBytes <= physical);
    if (ok && tableBytes <= SIZE_MAX) {
        // calloc leaves every field 0: no key, and learn values of 0.
        for (int side = 0; side < 2; ++side) {
            learnTables[side] = static_cast<LearnEntry*>(std::calloc(kLearnEntries, sizeof(LearnEntry)));
            ttTables[side] = static_cast<TTEntry*>(std::calloc(std::size_t(entries), sizeof(TTEntry)));
            if (!learnTables[side] || !ttTables[side]) ok = false;
        }
    } else {
        ok = false;
    }
    if (!ok) {
        output("Not enough memory to make the transposition tables\n");
        ttRelease();
        return -1;
    }
    ttEntries = entries;
    ttMask = entries - 1;
    // Fresh entries start one age old, as after the aging pass: zeroed ones
    // would look like current exact results of depth 0 whenever ttAge is 0
    // and refuse shallow stores into empty slots.
    ttClear();
    outputf("Created %" PRIu64 " byte transposition table and %" PRIu64 " byte learn table.\n\n", entries * 32,
            std::uint64_t(kLearnEntries) * 32);
    return 0;
}

std::uint64_t mebibytesToBytes(long long mebibytes) {
    // Saturate instead of wrapping: a huge request must fail as too large,
    // never turn into a small size.
    if (mebibytes <= 0) return 0;
    const std::uint64_t mib = std::uint64_t(mebibytes);
    return mib > UINT64_MAX / 1048576 ? UINT64_MAX : mib * 1048576;
}

int ttAllocateMebibytes(long long mebibytes) {
    if (ttAllocate(mebibytesToBytes(mebibytes)) == 0) return 0;
    return ttAllocate(kDefaultTableBytes);
}

TTEntry* ttProbe(const Board& board) {
    if (!ttTables[0]) return nullptr;
    TTEntry& e = slotOf(board);
    if (e.keyLow != keyLowOf(board.hashKey) || e.keyHigh != keyHighOf(board.hashKey)) return nullptr;
    // Found again in this move's search: it belongs to the current age now.
    if (e.age() != ttAge) e.boundAge = packBoundAge(e.bound(), ttAge);
    return &e;
}

void ttStore(const Board& board, int depth, Move move, int score, int alpha0, int beta0) {
    if (!ttTables[0]) return;
    TTEntry& e = slotOf(board);
    const bool current = e.age() == ttAge;
    if (!current) ++ttNewSlotCount;

    // A current entry searched at least as deep survives unless the new result
    // is exact or a mate score.
    if (current && depth <= e.depth) {
        if (e.bound() == kBoundExact) return;
        const bool outsideWindow = score >= beta0 || score <= alpha0;
        if (outsideWindow && !isMateScore(score)) return;
    }

    e.keyLow = keyLowOf(board.hashKey);
    e.keyHigh = keyHighOf(board.hashKey);
    // The depth byte cannot hold values outside 0..255; clamp rather than wrap
    // so a shallow result never looks deep.
    int storedDepth = depth < 0 ? 0 : depth > 255 ? 255 : depth;
    int bound = kBoundExact;
    if (score >= beta0) {
        if (score >= kMateScoreBound)
            storedDepth = kMateDepth;
        else
            bound = kBoundLower;
    } else if (score <= alpha0) {
        if (score <= -kMateScoreBound)
            storedDepth = kMateDepth;
        else
            bound = kBoundUpper;
    }
    e.depth = std::uint8_t(storedDepth);
    e.score = std::int16_t(score);
    e.boundAge = packBoundAge(bound, ttAge);
    e.move = isRealMove(move) ? move : (e.move | invalidMoveBit);
}

void ttStoreBound(const Board& board, int depth, Move move, int score, int bound) {
    if (!ttTables[0]) return;
    TTEntry& e = slotOf(board);
    const bool current = e.age() == ttAge;
    if (!current) ++ttNewSlotCount;
    const bool samePosition = e.keyLow == keyLowOf(board.hashKey) && e.keyHigh == keyHighOf(board.hashKey);
    if (current && bound != kBoundExact && depth + 8 < e.depth) return;

    const Move kept = samePosition ? e.move : kNoMove;
    e.keyLow = keyLowOf(board.hashKey);
    e.keyHigh = keyHighOf(board.hashKey);
    e.depth = std::uint8_t(depth < 0 ? 0 : depth > 255 ? 255 : depth);
    e.score = std::int16_t(score);
    e.boundAge = packBoundAge(bound, ttAge);
    e.move = isRealMove(move) ? move : (kept | invalidMoveBit);
}

void ttAgeBy(int plies) { ttAge = (ttAge + plies) & 7; }

void ttClear() {
    if (!ttTables[0]) return;
    const int olderAge = ttAge == 0 ? 7 : ttAge - 1;
    for (int side = 0; side < 2; ++side) {
        TTEntry* table = ttTables[side];
        for (std::uint64_t i = 0; i < ttEntries; ++i) {
            table[i].keyLow = 0;
            table[i].keyHigh = 0;
            table[i].boundAge = packBoundAge(table[i].bound(), olderAge);
        }
    }
}

int ttFillPercent() {
    if (ttEntries == 0) return 0;
    return int(ttNewSlotCount * 100 / ttEntries);
}
