// The transposition table and the allocation of all four hash tables.
#include "tables/tt.h"

#include <unistd.h>

#include <atomic>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "core/settings.h"
#include "tables/learn.h"

TTSlot* ttTables[2] = {nullptr, nullptr};
std::uint64_t ttEntries = 0;
std::uint64_t ttMask = 0;
alignas(64) std::atomic<std::uint64_t> ttNewSlotCount{0};
int ttAge = 0;
// The learn tables share the allocation and release of the hash tables.
LearnEntry* learnTables[2] = {nullptr, nullptr};

namespace {

// How many helper pools have helpers searching (ttShareBegin..ttShareEnd).
int sharers = 0;

void refuseWhileShared(const char* change) {
    if (sharers == 0) return;
    std::fprintf(stderr, "quillmoor: %s while helper threads search the table\n", change);
    std::abort();
}

std::uint32_t keyLowOf(std::uint64_t key) { return std::uint32_t(key >> 16); }
std::uint16_t keyHighOf(std::uint64_t key) { return std::uint16_t(key >> 48); }

TTSlot& slotOf(const Board& board) {
    return ttTables[board.sideToMove & 1][board.hashKey & ttMask];
}

struct Words {
    std::uint64_t w0, w1;
};

// The slot's words, each read whole: another thread may store into the slot
// meanwhile, so the two may come from different stores (the key check finds
// out).
Words loadWords(TTSlot& slot) {
    return {std::atomic_ref<std::uint64_t>(slot.words[0]).load(std::memory_order_relaxed),
            std::atomic_ref<std::uint64_t>(slot.words[1]).load(std::memory_order_relaxed)};
}

void storeWords(TTSlot& slot, Words w) {
    std::atomic_ref<std::uint64_t>(slot.words[0]).store(w.w0, std::memory_order_relaxed);
    std::atomic_ref<std::uint64_t>(slot.words[1]).store(w.w1, std::memory_order_relaxed);
}

// The entry of the words, its key bits taken out of the check.
TTEntry decode(Words w) {
    TTEntry e = std::bit_cast<TTEntry>(w);
    e.keyLow ^= e.move;
    e.keyHigh ^= ttWordCheck(w.w0);
    return e;
}

// The words of the entry, its key bits XOR'ed into the check.
Words encode(TTEntry e) {
    e.keyLow ^= e.move;
    Words w = std::bit_cast<Words>(e);
    w.w1 ^= ttWordCheck(w.w0);
    return w;
}

bool holdsKey(const TTEntry& e, std::uint64_t key) {
    return e.keyLow == keyLowOf(key) && e.keyHigh == keyHighOf(key);
}

// One more store into a slot of another age. Not an atomic increment: a
// locked instruction at every such store would cost more than the count is
// worth, and a count lost to a concurrent store only lowers the estimate.
void countNewSlot() {
    ttNewSlotCount.store(ttNewSlotCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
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

void ttShareBegin() { ++sharers; }
void ttShareEnd() { --sharers; }
bool ttShared() { return sharers != 0; }

void ttRelease() {
    refuseWhileShared("ttRelease");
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
    refuseWhileShared("ttAllocate");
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
            ttTables[side] = static_cast<TTSlot*>(std::calloc(std::size_t(entries), sizeof(TTSlot)));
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

TTEntry ttSlotEntry(const TTSlot& slot) { return decode(Words{slot.words[0], slot.words[1]}); }

std::optional<TTEntry> ttProbe(const Board& board) {
    if (!ttTables[0]) return std::nullopt;
    TTSlot& slot = slotOf(board);
    const Words w = loadWords(slot);
    // The key check on the words themselves: most probes miss.
    const std::uint64_t keyBits = ((w.w0 ^ w.w1) >> 32) | std::uint64_t(std::uint16_t(w.w1 ^ ttWordCheck(w.w0))) << 32;
    if (keyBits != board.hashKey >> 16) return std::nullopt;
    TTEntry e = decode(w);
    // Found again in this move's search: it belongs to the current age now.
    // Word 0 alone is stored: a store of another thread in between leaves
    // the slot with words of two stores, which no probe takes for an entry.
    if (e.age() != ttAge) {
        e.boundAge = packBoundAge(e.bound(), ttAge);
        std::atomic_ref<std::uint64_t>(slot.words[0])
            .store((w.w0 & ~std::uint64_t(0xF0)) | std::uint64_t(ttAge & 0x0F) << 4, std::memory_order_relaxed);
    }
    return e;
}

void ttStore(const Board& board, int depth, Move move, int score, int alpha0, int beta0) {
    if (!ttTables[0]) return;
    TTSlot& slot = slotOf(board);
    TTEntry e = decode(loadWords(slot));
    const bool current = e.age() == ttAge;
    if (!current) countNewSlot();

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
    storeWords(slot, encode(e));
}

void ttStoreBound(const Board& board, int depth, Move move, int score, int bound) {
    if (!ttTables[0]) return;
    TTSlot& slot = slotOf(board);
    TTEntry e = decode(loadWords(slot));
    const bool current = e.age() == ttAge;
    if (!current) countNewSlot();
    const bool samePosition = holdsKey(e, board.hashKey);
    if (current && bound != kBoundExact && depth + 8 < e.depth) return;

    const Move kept = samePosition ? e.move : kNoMove;
    e.keyLow = keyLowOf(board.hashKey);
    e.keyHigh = keyHighOf(board.hashKey);
    e.depth = std::uint8_t(depth < 0 ? 0 : depth > 255 ? 255 : depth);
    e.score = std::int16_t(score);
    e.boundAge = packBoundAge(bound, ttAge);
    e.move = isRealMove(move) ? move : (kept | invalidMoveBit);
    storeWords(slot, encode(e));
}

void ttAgeBy(int plies) {
    refuseWhileShared("ttAgeBy");
    ttAge = (ttAge + plies) & 7;
}

void ttClear() {
    refuseWhileShared("ttClear");
    if (!ttTables[0]) return;
    const int olderAge = ttAge == 0 ? 7 : ttAge - 1;
    for (int side = 0; side < 2; ++side) {
        TTSlot* table = ttTables[side];
        // Key bits 0 encoded: the move in the low half, word 0's check in the
        // high half, as encode() would write them. Plain accesses, which the
        // compiler vectorises: the pass runs only between searches, when no
        // other thread touches the table.
        for (std::uint64_t i = 0; i < ttEntries; ++i) {
            std::uint64_t* w = table[i].words;
            const std::uint64_t w0 = (w[0] & 0xFFFFFF0Full) | std::uint64_t(olderAge) << 4 | (w[1] >> 32) << 32;
            w[0] = w0;
            w[1] = (w[1] & ~std::uint64_t(0xFFFF)) | ttWordCheck(w0);
        }
    }
}

int ttFillPercent() {
    if (ttEntries == 0) return 0;
    return int(ttNewSlotCount.load(std::memory_order_relaxed) * 100 / ttEntries);
}

int ttFillPermille() {
    if (ttEntries == 0) return 0;
    const long long permille = (long long)ttNewSlotCount.load(std::memory_order_relaxed) * 1000 / (long long)ttEntries;
    return permille > 1000 ? 1000 : int(permille);
}
