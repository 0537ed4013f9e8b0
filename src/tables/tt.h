// The transposition table: one directly indexed array of 16-byte entries per
// side to move (the position key leaves the side to move out), probed and
// stored once per node. No buckets and no second probe: an entry is found by
// masking the key's low bits and verified by its bits 16..63. A 3-bit age lets
// results of earlier game moves be overwritten first.
//
// The search threads share it without locks. A slot is read and written only
// as two whole 64-bit words (relaxed atomics), and each word's key bits are
// XOR'ed with data of the other word, so an entry whose words come from two
// different stores fails the key check instead of passing one position's
// score or move off as another's (see TTSlot).
//
// The allocator also makes the two learn tables (learn.h); together these are
// the engine's only heap blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "board/board.h"
#include "board/score.h"  // mate scores are stored at kMateDepth

// Bound types of an entry.
enum : int { kBoundExact = 0, kBoundLower = 1, kBoundUpper = 2 };

// Depth written with a mate score stored as exact: deeper than any search, so
// the score is used at every depth.
constexpr int kMateDepth = 128;

// Default and smallest size of the tables in bytes (16 MiB).
constexpr std::uint64_t kDefaultTableBytes = 16777216;

// An entry as ttProbe hands it out, by value: byte 0 bound (low nibble) and
// age (high nibble), byte 1 depth, bytes 2..3 score, bytes 4..9 key bits
// 16..63, 10..11 spare, 12..15 move.
struct TTEntry {
    std::uint8_t boundAge;
    std::uint8_t depth;     // quarter plies; kMateDepth for stored mate scores
    std::int16_t score;     // for the side to move of the position
    std::uint32_t keyLow;   // hashKey bits 16..47
    std::uint16_t keyHigh;  // hashKey bits 48..63
    std::uint16_t spare;    // never read; stores keep it
    Move move;              // best move; invalidMoveBit set means none

    int bound() const { return boundAge & 0x0F; }
    int age() const { return boundAge >> 4; }
};
static_assert(sizeof(TTEntry) == 16, "TTEntry must be 16 bytes");

// A slot as the table holds it: the entry's bytes in the same places, as two
// little-endian words (bytes 0..7 and 8..15), each loaded and stored whole.
// The key bytes hold the key's bits XOR'ed with the other word: bytes 4..7
// (bits 16..47) with the move, bytes 8..9 (bits 48..63) with
// ttWordCheck(word 0), which covers bound, depth and score but not the age,
// so that a probe may make an entry current by storing word 0 alone. Two
// words of different stores pass the check only if they agree on the move
// and on word 0's data, that is, if together they are one store's entry.
struct TTSlot {
    std::uint64_t words[2];
};
static_assert(sizeof(TTSlot) == sizeof(TTEntry), "a slot holds one entry");
// The 16 bits of word 0 (bound, depth, score) that the key bits 48..63 are
// XOR'ed with.
constexpr std::uint16_t ttWordCheck(std::uint64_t word0) {
    return std::uint16_t((word0 >> 16) ^ ((word0 >> 8 & 0xFF) << 4) ^ (word0 & 0x0F));
}
// The entry a slot holds with its key bits taken back out of the check (what
// ttProbe finds there for a position with those key bits). Not atomic: for
// tests and single-threaded inspection.
TTEntry ttSlotEntry(const TTSlot& slot);

// ttTables[side to move][hashKey & ttMask]; null while no table exists.
extern TTSlot* ttTables[2];
extern std::uint64_t ttEntries;  // per table, a power of two (0 while absent)
extern std::uint64_t ttMask;     // ttEntries - 1 (0 while absent)
// Stores into entries of another age since the last reset (the search resets
// it to 0 before each search). Every search thread counts into it: a relaxed
// atomic, incremented without a locked instruction, so concurrent stores may
// lose a count now and then; it only estimates the filling. On a cache line
// of its own, away from the words every probe reads.
alignas(64) extern std::atomic<std::uint64_t> ttNewSlotCount;

// Age 0..7 of the entries: the current entries are of this age, and an entry
// of another is replaced first. It follows the game, set by the code that
// owns it: +1 for a move played or a new game, -1 for a move taken back
// (ttAgeBy), and UCI sets it for each position.
extern int ttAge;
void ttAgeBy(int plies);

// Releases all four tables, then makes transposition tables that together
// take at most `bytes` bytes, and the learn tables. 0 on success; -1 (with a
// message, and no tables left) when the size is below 16 MiB or the memory
// cannot be had. A size larger than the machine's physical memory counts as
// memory that cannot be had.
int ttAllocate(std::uint64_t bytes);

// mebibytes x 1048576 as a 64-bit byte count, saturating at UINT64_MAX;
// 0 for counts below 1.
std::uint64_t mebibytesToBytes(long long mebibytes);

// What the "hash" command does with its number: ttAllocate(mebibytes x
// 1048576) computed without overflow (negative counts as too small), and when
// that fails ttAllocate(16 MiB). Returns the final ttAllocate result, so 0
// unless even 16 MiB could not be had.
int ttAllocateMebibytes(long long mebibytes);

// A copy of the position's entry (its age made current in the table), or
// nothing if the slot holds another position, or words of two different
// stores, or no table exists.
std::optional<TTEntry> ttProbe(const Board& board);

// Asks the processor to fetch the position's slot into the cache: the
// strong search calls it right after a move, so that the child's probe does
// not wait for memory.
inline void ttPrefetch(const Board& board) {
    if (ttTables[0]) __builtin_prefetch(&ttTables[board.sideToMove & 1][board.hashKey & ttMask]);
}

// Stores the result of a node entered with window (alpha0, beta0), following
// the replacement rules; a move without a real move word keeps the slot's old
// move marked with invalidMoveBit.
void ttStore(const Board& board, int depth, Move move, int score, int alpha0, int beta0);

// Stores a result with the bound it was found with, whatever its score: a
// mate score outside the window stays a bound (the strong profile's search,
// whose pruned nodes may fail low or high with a mate score that is not
// exact). The slot goes to the new result unless it holds a current entry
// searched more than two plies deeper that the new one does not make exact.
void ttStoreBound(const Board& board, int depth, Move move, int score, int bound);

// The aging pass: every entry loses its key and becomes one age older than the
// current age, so nothing is found and every slot is free for the next stores.
void ttClear();

// ttNewSlotCount x 100 / ttEntries, the filling in percent (0 without tables).
int ttFillPercent();
// The same in thousandths, at most 1000 (UCI's hashfull).
int ttFillPermille();

// Releases all tables (tests and process end).
void ttRelease();

// The helper threads of a search probe and store all the time they search,
// and read the age with every store; the table's wholesale changes
// (ttAllocate, ttRelease, ttClear, ttAgeBy) are for when they stand still.
// The helper pool marks that time: ttShareBegin before it wakes them,
// ttShareEnd once all are idle again (search/threads). A wholesale change
// inside it is a fault of its caller, which ends the process with a message
// on standard error naming the change, rather than let a helper read a
// table half cleared, freed or of another age. Main thread only.
void ttShareBegin();
void ttShareEnd();
bool ttShared();
