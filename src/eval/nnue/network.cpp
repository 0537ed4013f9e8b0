/*
 * Checks net images, turns them into weights and holds the installed net of each slot. A file load
 * reads the bytes and hands them to the image load, as the built-in load does with bytes from the
 * binary; that one decodes them into a new Network, and only a success replaces the slot's net.
 * Installing and unloading both give the slot a fresh generation. Nothing here locks, so callers
 * must keep these changes apart from running searches.
 */
#include "eval/nnue/network.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

#include "eval/nnue/embedded.h"

namespace nnue {

namespace {

// The nets in use, one a slot, shared read-only by every search context;
// replaced only between searches (see loadNetworkFile). The generations of
// both slots come from one count, so no two nets ever share one.
struct ActiveNet {
    std::unique_ptr<Network> net;
    std::uint32_t generation = 0;
    std::string source;
};
struct ActiveNets {
    ActiveNet slots[kNetSlots];
    std::uint32_t lastGeneration = 0;
};
ActiveNets& nets() {
    static ActiveNets n;
    return n;
}
ActiveNet& active(NetSlot slot) { return nets().slots[int(slot)]; }
// Counts before returning, so the first value given out is 1, distinct from the 0 of a slot never
// touched.
std::uint32_t nextGeneration() { return ++nets().lastGeneration; }

std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
// The bytes are joined unsigned and only then taken as signed: FF FF gives 65535, then -1.
std::int16_t readI16(const unsigned char* p) { return std::int16_t(std::uint16_t(p[0] | p[1] << 8)); }

void readI16s(const unsigned char*& p, std::int16_t* into, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, p += 2) into[i] = readI16(p);
}

std::string describe(const char* what, std::uint32_t found, std::uint32_t expected) {
    char text[128];
    std::snprintf(text, sizeof text, "%s is %u, not %u", what, unsigned(found), unsigned(expected));
    return text;
}

}  // namespace

bool readNetwork(const unsigned char* data, std::size_t size, Network& into, std::string& error) {
    if (size < kHeaderBytes) {
        error = "too short for a net header (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (std::memcmp(data, "QMNN", 4) != 0) {
        error = "not a Quillmoor net (no QMNN magic)";
        return false;
    }
    struct Field {
        const char* name;
        std::uint32_t expected;
    };
    static constexpr Field kFields[] = {{"version", kFormatVersion}, {"inputs", kInputs},
                                        {"hidden", kHidden},         {"scale", kScale},
                                        {"qa", kActivationMax},      {"qb", kOutputWeightScale}};
    // The header is compared before the length, so a net of another shape is told by the field
    // that differs rather than by its size.
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const std::uint32_t found = readU32(data + 4 + 4 * i);
        if (found != kFields[i].expected) {
            error = describe(kFields[i].name, found, kFields[i].expected);
            return false;
        }
    }
    // The exact length keeps the reads below inside the image, whose last four bytes are the
    // output bias.
    if (size != kFileBytes) {
        error = std::string(size < kFileBytes ? "truncated" : "too long") + ": " + std::to_string(size) +
                " bytes, a net has " + std::to_string(kFileBytes);
        return false;
    }

    // The output sum is int32 in every path: refuse a net that could leave it.
    const unsigned char* output = data + kHeaderBytes + 2 * (std::size_t(kInputs) * kHidden + kHidden);
    const std::int32_t outputBias = std::int32_t(readU32(output + 2 * 2 * kHidden));
    // The bound takes each activation at 255 and all products with one sign: 512 weights of size
    // 16448 give 2147450880, which leaves room for a bias of up to 32767. It is summed in 64 bits
    // so that it cannot overflow itself.
    long long worst = outputBias < 0 ? -(long long)outputBias : outputBias;
    for (int i = 0; i < 2 * kHidden; ++i) {
        const int w = readI16(output + 2 * i);
        worst += (long long)kActivationMax * (w < 0 ? -w : w);
    }
    if (worst > 0x7FFFFFFFLL) {
        error = "output weights too large: the output sum could exceed 32 bits";
        return false;
    }

    const unsigned char* p = data + kHeaderBytes;
    readI16s(p, &into.featureWeights[0][0], std::size_t(kInputs) * kHidden);
    readI16s(p, into.featureBias, kHidden);
    readI16s(p, into.outputWeights, 2 * kHidden);
    into.outputBias = outputBias;
    return true;
}

const Network* activeNetwork(NetSlot slot) { return active(slot).net.get(); }
std::uint32_t networkGeneration(NetSlot slot) { return active(slot).generation; }
const std::string& networkSource(NetSlot slot) { return active(slot).source; }

// Finds the net by address, so a copy of an installed net counts as unknown and gives 0.
std::uint32_t generationOf(const Network& net) {
    for (const ActiveNet& a : nets().slots)
        if (a.net.get() == &net) return a.generation;
    return 0;
}

bool loadNetworkImage(const unsigned char* data, std::size_t size, const char* source, std::string& error,
                      NetSlot slot) {
    auto net = std::make_unique<Network>();
    if (!readNetwork(data, size, *net, error)) return false;
    ActiveNet& a = active(slot);
    // Reached only once the image has passed. The move frees the slot's former net, so a pointer
    // taken from activeNetwork before it must not be used afterwards.
    a.net = std::move(net);
    a.generation = nextGeneration();
    a.source = source;
    return true;
}

bool loadNetworkFile(const char* path, std::string& error, NetSlot slot) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ignored;
    // On some systems fopen succeeds on a directory, so an open handle does not prove there is a
    // file to read.
    if (!std::filesystem::is_regular_file(path, ignored)) {
        std::fclose(file);
        error = std::string("cannot read ") + path + ": not a file";
        return false;
    }
    // The whole file, so that a long one is told by its length; one far
    // longer than any net is not read at all.
    constexpr long kReadLimit = 64L << 20;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    // An empty file gives an empty vector and a read of 0 bytes that counts as success, leaving
    // readNetwork to refuse it as too short.
    std::vector<unsigned char> image(size > 0 && size <= kReadLimit ? std::size_t(size) : 0);
    const bool read = size >= 0 && size <= kReadLimit && std::fseek(file, 0, SEEK_SET) == 0 &&
                      std::fread(image.data(), 1, image.size(), file) == image.size();
    std::fclose(file);
    if (size > kReadLimit) {
        error = std::string(path) + ": too long: " + std::to_string(size) + " bytes, a net has " +
                std::to_string(kFileBytes);
        return false;
    }
    if (!read) {
        error = std::string("cannot read ") + path;
        return false;
    }
    if (!loadNetworkImage(image.data(), image.size(), path, error, slot)) {
        error = std::string(path) + ": " + error;
        return false;
    }
    return true;
}

EmbeddedImage embeddedNet(NetSlot slot) {
    return slot == NetSlot::Bughouse ? embeddedBughouseNet() : embeddedCrazyhouseNet();
}

bool hasEmbeddedNetwork(NetSlot slot) { return embeddedNet(slot).data != nullptr; }

bool loadEmbeddedNetwork(std::string& error, NetSlot slot) { return loadEmbeddedNetwork(error, slot, slot); }

// Only the image is picked by builtIn; it is decoded into a Network of its own, so both slots can
// hold the same built-in net under different generations.
bool loadEmbeddedNetwork(std::string& error, NetSlot slot, NetSlot builtIn) {
    const EmbeddedImage image = embeddedNet(builtIn);
    if (!image.data) {
        error = builtIn == NetSlot::Bughouse ? "no bughouse net is built into this binary"
                                             : "no net is built into this binary";
        return false;
    }
    return loadNetworkImage(image.data, image.size, image.name, error, slot);
}

void unloadNetwork(NetSlot slot) {
    ActiveNet& a = active(slot);
    a.net.reset();
    // A new number even with no net left, so that an accumulator built from the dropped net does
    // not match the slot's generation.
    a.generation = nextGeneration();
    a.source.clear();
}

}  // namespace nnue
