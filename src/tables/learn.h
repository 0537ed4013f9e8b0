// The learn table: positions that arose after the engine's own moves in
// crazyhouse games, with a value learned from the game's result (positive:
// good for the engine). Two tables of 131072 16-byte entries (one per side to
// move) made by ttAllocate, saved to and loaded from the learn file
// kLearnFileName in the current directory: 131072 pairs of records,
// White-to-move entry i then Black-to-move entry i, little-endian, 4194304
// bytes, no header.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "core/version.h"  // kLearnFileName

constexpr int kLearnEntries = 131072;
constexpr std::uint64_t kLearnMask = 131071;
constexpr std::uint64_t kLearnFileBytes = 4194304;

// 16 bytes laid out like a transposition entry of which only the value and
// the key bits are used; the reserved bytes are kept as they are.
struct LearnEntry {
    std::uint8_t reserved0[2];
    std::int16_t value;     // bytes 2..3
    std::uint32_t keyLow;   // bytes 4..7: hashKey bits 16..47
    std::uint16_t keyHigh;  // bytes 8..9: hashKey bits 48..63
    std::uint8_t reserved1[6];
};
static_assert(sizeof(LearnEntry) == 16, "LearnEntry must be 16 bytes");

// learnTables[side to move][hashKey & kLearnMask]; null while no table exists.
extern LearnEntry* learnTables[2];

// Stored value / 10 for the position (truncating), 0 if the slot holds another
// position, or when learning is off or the game is not crazyhouse. The root
// search calls it on its own Board after making a root move.
int learnProbe(const Board& board);

// Learns a game result (adjustment positive for a win of the engine) into the
// table: takes gameBoard back move by move down to the game's first position,
// adding a shrinking adjustment to every position that arose right after an
// engine move up to the horizon ply, then ages the whole table. Afterwards
// gameBoard stands at the game's first position.
void learnFromResult(int adjustment);

// Writes the tables to the learn file. The bytes go to a temporary file that
// is renamed over the learn file only when complete, so the learn file is
// never left half-written. A failure is reported through output and the old
// file stays; result 0 saved, -1 not saved.
int saveLearnFile();

// Reads the learn file into the tables. A missing file is first created from
// the current tables ("Created empty learn file.\n\n"). A file of another size
// fills only the whole records it holds (the rest of the tables stays); an
// existing file that cannot be read is reported and left alone.
void loadLearnFile();

// Installed by start-up: a SIGTERM that arrives while the learn file is being
// saved waits until the save is complete, then ends the process as SIGTERM
// does; at any other time it ends the process at once. The first save
// installs it too, if start-up has not.
void installLearnSaveGuard();

// Called once while the temporary file is half written; null in the program.
// Tests deliver a SIGTERM there.
extern void (*learnSaveMidpointHook)();
