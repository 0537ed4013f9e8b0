// The net's weights in memory and their file. The file is little endian:
// "QMNN", then the uint32 header fields version, inputs, hidden, scale, qa and
// qb (1, 832, 256, 400, 255, 64), then int16 feature weights [832][256]
// (a feature's 256 weights together, so that an update reads one run),
// int16 feature biases [256], int16 output weights [512] (the side to move's
// half first) and the int32 output bias; nothing after it.
//
// Reading validates everything before anything is replaced, so a bad file
// leaves the net in use as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "eval/nnue/features.h"

namespace nnue {

constexpr std::uint32_t kFormatVersion = 1;
constexpr int kScale = 400;                   // centipawns per unit of output
constexpr int kActivationMax = 255;           // QA: the feature layer's 1.0
constexpr int kOutputWeightScale = 64;        // QB: the output layer's 1.0
constexpr std::size_t kHeaderBytes = 4 + 6 * 4;
constexpr std::size_t kFileBytes =
    kHeaderBytes + 2 * (std::size_t(kInputs) * kHidden + kHidden + 2 * kHidden) + 4;

struct Network {
    alignas(64) std::int16_t featureWeights[kInputs][kHidden];
    alignas(64) std::int16_t featureBias[kHidden];
    alignas(64) std::int16_t outputWeights[2 * kHidden];
    std::int32_t outputBias;
};

// Fills `into` from a file image; on failure returns false with the reason in
// `error` and leaves `into` untouched.
bool readNetwork(const unsigned char* data, std::size_t size, Network& into, std::string& error);

// The slots a net is installed in: the strong search evaluates a board with
// the net of its rules' slot. Each slot takes its built-in net at start-up,
// if the binary has one; a board whose slot is empty is evaluated by hand.
enum class NetSlot { Crazyhouse, Bughouse };
constexpr int kNetSlots = 2;

// The net of a slot, nullptr when it holds none.
const Network* activeNetwork(NetSlot slot = NetSlot::Crazyhouse);
// A slot's generation changes with every net installed in it or dropped from
// it, and no two installed nets share one, whichever slots they are in: an
// accumulator records the generation of the net it was built from, so that
// it is not mistaken for another net's, the other slot's included.
std::uint32_t networkGeneration(NetSlot slot = NetSlot::Crazyhouse);
// The generation of the net a slot holds; 0 for a net no slot holds (a
// tool's or a test's own).
std::uint32_t generationOf(const Network& net);
// What a slot's net came from: a file name, "embedded", or "" for none.
const std::string& networkSource(NetSlot slot = NetSlot::Crazyhouse);

// Installs a net in a slot from a file or a file image. On failure the slot's
// net stays and `error` says why. Not while a search runs: commands reach
// this between searches or while the helper threads are paused.
bool loadNetworkFile(const char* path, std::string& error, NetSlot slot = NetSlot::Crazyhouse);
bool loadNetworkImage(const unsigned char* data, std::size_t size, const char* source, std::string& error,
                      NetSlot slot = NetSlot::Crazyhouse);
// A slot's built-in net, if the binary has one (false otherwise); the
// three-word form installs the net built in for `builtIn` (to try the
// crazyhouse net on bughouse boards).
bool loadEmbeddedNetwork(std::string& error, NetSlot slot = NetSlot::Crazyhouse);
bool loadEmbeddedNetwork(std::string& error, NetSlot slot, NetSlot builtIn);
bool hasEmbeddedNetwork(NetSlot slot = NetSlot::Crazyhouse);
// Empties a slot: its boards go back to the hand-written evaluation.
void unloadNetwork(NetSlot slot = NetSlot::Crazyhouse);

}  // namespace nnue
