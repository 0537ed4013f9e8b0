// The generating run, `quillmoor datagen DIR [games N] [workers N] [nodes N]
// [seed N] [chunk N] [net builtin|FILE] [variant crazyhouse|bughouse]`:
// self-play games (crazyhouse, datagen/selfplay.h, or bughouse,
// datagen/bughouse.h, whose two boards are one game) in chunks of
// `chunk` games, chunk c holding games c * chunk .. c * chunk + chunk - 1,
// each written as DIR/chunk-NNNNNN.bin (an array of 48-byte records,
// datagen/record.h) once all its games are over.
//
// Resuming: a chunk's output depends on the seed, the settings and its index
// alone, so a run stopped anywhere (a chunk being written is left as a
// .part file and played again) and started again with the same command
// continues where it stopped and leaves the same files as one run would.
// DIR/datagen.cfg records what fixes the output (seed, nodes, chunk size, the
// game's settings, the variant): a run with others in the same directory is
// refused.
// `games` (rounded up to whole chunks) and `workers` may change between runs.
//
// The evaluation: by hand unless `net` names one ("builtin" for the net
// inside the binary, or a net file), which goes into the slot of the run's
// variant (a bughouse run's into the bughouse boards' slot, "builtin" there
// too); the manifest then records the net's name and a checksum of its
// weights ("net", a bughouse run's "bughouse-net"), so a later generation's
// directory cannot be resumed with another net, nor one made by hand with a
// net.
//
// Workers: one process per core, each taking the next chunk that no file
// claims yet (a .part file made exclusively), so any number of them shares
// one directory; one worker plays in the calling process. DIR/datagen.lock
// keeps a second run out of the same directory.
#pragma once

#include <cstdint>
#include <string>

#include "datagen/bughouse.h"
#include "datagen/selfplay.h"
#include "search/context.h"

enum class Variant { Crazyhouse, Bughouse };

struct DatagenSettings {
    std::string directory;
    long long games = 1000;
    int workers = 1;
    int chunkGames = 100;
    std::uint64_t seed = 1;
    std::string net;  // "" evaluates by hand; "builtin" or a net file
    bool log = true;  // the progress lines on standard output
    Variant variant = Variant::Crazyhouse;
    SelfPlaySettings play;
    BughouseSettings bughouse;  // the bughouse games' own rules
};

// Reads "DIR [name value]..." (the words after "datagen"). False with a
// message in `error` for a missing directory, an unknown name or a value out
// of range.
bool readDatagenWords(int count, const char* const* words, DatagenSettings& settings, std::string& error);

// Plays the run's missing chunks and returns the process status (0 when every
// chunk is there, 1 on a refused directory, a net that cannot be loaded or a
// failed write). A run with a net leaves that net in its slot. Prints a line
// per chunk with how its games ended and its rate in positions per second
// per worker.
int runDatagen(SearchContext& ctx, const DatagenSettings& settings);

// The file of chunk `index` in `directory`.
std::string chunkPath(const std::string& directory, long long index);
