// Small nets for the net's tests: file images with random weights from a
// fixed seed, written here byte by byte as the trainer writes them, and a
// straightforward reference of the integer inference computed from the
// position alone (square by square in the net's own numbering), to compare
// the engine's incremental, vectorised one with.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "board/board.h"
#include "eval/nnue/network.h"
#include "eval/eval_fixture.h"

namespace nnuetest {

constexpr int kInputs = 832, kHidden = 256;

struct NetWeights {
    std::vector<std::int16_t> feature = std::vector<std::int16_t>(std::size_t(kInputs) * kHidden);
    std::vector<std::int16_t> bias = std::vector<std::int16_t>(kHidden);
    std::vector<std::int16_t> output = std::vector<std::int16_t>(2 * kHidden);
    std::int32_t outputBias = 0;
};

// Weights of the size a trained net has: accumulators near the clipping
// range, so that both ends of the clamp are used.
inline NetWeights randomWeights(std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto in = [&](int lo, int hi) { return std::int16_t(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    NetWeights w;
    for (auto& v : w.feature) v = in(-40, 40);
    for (auto& v : w.bias) v = in(-60, 180);
    for (auto& v : w.output) v = in(-64, 64);
    w.outputBias = std::uniform_int_distribution<int>(-20000, 20000)(rng);
    return w;
}

struct Header {
    char magic[4] = {'Q', 'M', 'N', 'N'};
    std::uint32_t fields[6] = {1, 832, 256, 400, 255, 64};  // version inputs hidden scale qa qb
};

inline void putU32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}
inline void putI16(std::vector<unsigned char>& out, std::int16_t v) {
    out.push_back((unsigned char)(std::uint16_t(v) & 0xFF));
    out.push_back((unsigned char)(std::uint16_t(v) >> 8));
}

inline std::vector<unsigned char> netImage(const NetWeights& w, const Header& h = Header()) {
    std::vector<unsigned char> out(h.magic, h.magic + 4);
    for (std::uint32_t f : h.fields) putU32(out, f);
    for (auto v : w.feature) putI16(out, v);
    for (auto v : w.bias) putI16(out, v);
    for (auto v : w.output) putI16(out, v);
    putU32(out, std::uint32_t(w.outputBias));
    return out;
}

inline void installNet(const NetWeights& w, nnue::NetSlot slot = nnue::NetSlot::Crazyhouse,
                       const char* source = "test net") {
    const std::vector<unsigned char> image = netImage(w);
    std::string error;
    ASSERT_TRUE(nnue::loadNetworkImage(image.data(), image.size(), source, error, slot)) << error;
}

// Both slots emptied, as a test that filled either must leave them.
inline void unloadNets() {
    nnue::unloadNetwork(nnue::NetSlot::Crazyhouse);
    nnue::unloadNetwork(nnue::NetSlot::Bughouse);
}

// The net's piece number (P N B R Q K = 0..5) of the engine's piece type.
inline int netPiece(PieceType t) {
    switch (t) {
        case kPawn: return 0;
        case kKnight: return 1;
        case kBishop: return 2;
        case kRook: return 3;
        case kQueen: return 4;
        default: return 5;
    }
}

// The feature layer's sums from `view`'s side, computed from the position.
inline std::vector<int> referenceAccumulator(const NetWeights& w, const Board& b, Colour view) {
    std::vector<int> acc(w.bias.begin(), w.bias.end());
    auto add = [&](int feature) {
        for (int i = 0; i < kHidden; ++i) acc[i] += w.feature[std::size_t(feature) * kHidden + i];
    };
    for (int netSquare = 0; netSquare < 64; ++netSquare) {
        const Square s = makeSquare(netSquare % 8, netSquare / 8);
        if (b.squares[s] == kEmpty) continue;
        const Colour owner = (b.byColour[kWhite] >> s) & 1 ? kWhite : kBlack;
        const int rel = owner == view ? 0 : 1;
        add(rel * 384 + netPiece(b.squares[s]) * 64 + (view == kWhite ? netSquare : netSquare ^ 56));
    }
    const int caps[5] = {16, 4, 4, 4, 4}, offsets[5] = {0, 16, 20, 24, 28};
    const PieceType handTypes[5] = {kPawn, kKnight, kBishop, kRook, kQueen};
    for (Colour owner = kWhite; owner <= kBlack; ++owner)
        for (int k = 0; k < 5; ++k) {
            const int count = b.holdings[owner][handTypes[k]];
            for (int i = 0; i < count && i < caps[k]; ++i) add(768 + (owner == view ? 0 : 32) + offsets[k] + i);
        }
    for (int& v : acc) v = std::int16_t(v);  // int16 accumulators
    return acc;
}

inline int referenceEval(const NetWeights& w, const Board& b) {
    const Colour views[2] = {b.sideToMove, opposite(b.sideToMove)};
    std::int64_t sum = w.outputBias;
    for (int half = 0; half < 2; ++half) {
        const std::vector<int> acc = referenceAccumulator(w, b, views[half]);
        for (int i = 0; i < kHidden; ++i) {
            const int v = acc[i] < 0 ? 0 : acc[i] > 255 ? 255 : acc[i];
            sum += std::int64_t(v) * w.output[half * kHidden + i];
        }
    }
    return int(sum * 400 / (255 * 64));
}

class NnueTest : public evaltest::EvalTest {
protected:
    void TearDown() override {
        unloadNets();
        evaltest::EvalTest::TearDown();
    }
};

}  // namespace nnuetest
