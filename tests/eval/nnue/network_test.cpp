// Reading net files: a good file gives exactly its weights; every kind of bad
// file (missing, empty, truncated, too long, wrong magic, version or shape,
// output weights the int32 sum cannot hold) is refused with a message naming
// the fault, and the net in use stays as it was. The two slots (crazyhouse
// and bughouse boards) keep their nets apart, and no accumulator built from
// one net is taken for another's.
#include "eval/nnue/network.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "board/setup.h"
#include "eval/nnue/accumulator.h"
#include "nnue_fixture.h"
#include "support/scratch_dir.h"

namespace nnuetest {
namespace {

class NetFiles : public NnueTest {
protected:
    void SetUp() override {
        NnueTest::SetUp();
        ASSERT_TRUE(scratch.ready());
    }
    static void writeFile(const char* name, const std::vector<unsigned char>& bytes) {
        std::FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
    }
    qmtest::ScratchDirectory scratch{"qm-nnue"};
};

TEST_F(NetFiles, AGoodFileGivesItsWeightsExactly) {
    const NetWeights w = randomWeights(7);
    writeFile("good.nnue", netImage(w));
    const std::uint32_t before = nnue::networkGeneration();
    std::string error;
    ASSERT_TRUE(nnue::loadNetworkFile("good.nnue", error)) << error;
    const nnue::Network* net = nnue::activeNetwork();
    ASSERT_NE(net, nullptr);
    EXPECT_NE(nnue::networkGeneration(), before);
    EXPECT_EQ(nnue::networkSource(), "good.nnue");
    EXPECT_EQ(std::memcmp(net->featureWeights, w.feature.data(), w.feature.size() * 2), 0);
    EXPECT_EQ(std::memcmp(net->featureBias, w.bias.data(), w.bias.size() * 2), 0);
    EXPECT_EQ(std::memcmp(net->outputWeights, w.output.data(), w.output.size() * 2), 0);
    EXPECT_EQ(net->outputBias, w.outputBias);
}

TEST_F(NetFiles, BadFilesAreRefusedAndTheNetInUseStays) {
    const NetWeights kept = randomWeights(1);
    installNet(kept);
    ASSERT_TRUE(setupPosition(b, "r1bqk2r/pppp1ppp/2n2n2/4p3/1bB1P3/2N2N2/PPPP1PPP/R1BQK2R[Pp] w KQkq"));
    nnue::AccumulatorStack stack;
    const int scoreBefore = nnue::evaluateNetwork(*nnue::activeNetwork(), b, stack, b.ply);
    ASSERT_EQ(scoreBefore, referenceEval(kept, b));

    const std::vector<unsigned char> good = netImage(randomWeights(2));
    auto withField = [](int field, std::uint32_t value) {
        Header h;
        h.fields[field] = value;
        return netImage(randomWeights(2), h);
    };
    NetWeights loud = randomWeights(2);
    for (auto& v : loud.output) v = 32767;
    Header wrongMagic;
    wrongMagic.magic[3] = 'X';
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"header cut", std::vector<unsigned char>(good.begin(), good.begin() + 10), "too short"},
        {"truncated", std::vector<unsigned char>(good.begin(), good.end() - 1), "truncated"},
        {"weights cut", std::vector<unsigned char>(good.begin(), good.begin() + 1000), "truncated"},
        {"too long", [&] { auto v = good; v.push_back(0); return v; }(), "too long"},
        {"magic", netImage(randomWeights(2), wrongMagic), "magic"},
        {"version", withField(0, 2), "version is 2, not 1"},
        {"inputs", withField(1, 768), "inputs is 768, not 832"},
        {"hidden", withField(2, 512), "hidden is 512, not 256"},
        {"scale", withField(3, 410), "scale is 410"},
        {"qa", withField(4, 127), "qa is 127"},
        {"qb", withField(5, 128), "qb is 128"},
        {"output weights", netImage(loud), "too large"},
    };
    const nnue::Network* net = nnue::activeNetwork();
    const std::uint32_t generation = nnue::networkGeneration();
    for (const Case& c : cases) {
        const std::string file = std::string(c.name) + ".nnue";
        writeFile(file.c_str(), c.bytes);
        std::string error;
        EXPECT_FALSE(nnue::loadNetworkFile(file.c_str(), error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(file), std::string::npos) << c.name << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(nnue::loadNetworkFile("no-such-file.nnue", error));
    EXPECT_NE(error.find("cannot open no-such-file.nnue"), std::string::npos) << error;
    std::filesystem::create_directory("folder.nnue");
    EXPECT_FALSE(nnue::loadNetworkFile("folder.nnue", error));
    EXPECT_EQ(error, "cannot read folder.nnue: not a file");

    EXPECT_EQ(nnue::activeNetwork(), net);
    EXPECT_EQ(nnue::networkGeneration(), generation);
    EXPECT_EQ(nnue::networkSource(), "test net");
    EXPECT_EQ(nnue::evaluateNetwork(*nnue::activeNetwork(), b, stack, b.ply), scoreBefore);
}

// A second net replaces the first for evaluations already begun: the
// accumulators built from the first are not taken for the second's.
TEST_F(NetFiles, ANewNetIsNotReadThroughTheOldOnesAccumulators) {
    ASSERT_TRUE(setupPosition(b, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR[] b KQkq"));
    nnue::AccumulatorStack stack;
    const NetWeights first = randomWeights(3), second = randomWeights(4);
    installNet(first);
    EXPECT_EQ(nnue::evaluateNetwork(*nnue::activeNetwork(), b, stack, b.ply), referenceEval(first, b));
    installNet(second);
    EXPECT_EQ(nnue::evaluateNetwork(*nnue::activeNetwork(), b, stack, b.ply), referenceEval(second, b));
}

// Each slot keeps its own net: loading one, a file refused for it and
// emptying it leave the other as it was. Every net installed, in either
// slot, has a generation of its own, so one stack evaluating the same
// position with both nets in turn (as a crazyhouse search and a bughouse
// search of one position would) gives each net's own score, and so does a
// net that takes an emptied slot's place.
TEST_F(NetFiles, TheSlotsKeepTheirNetsApart) {
    using nnue::NetSlot;
    const NetWeights crazyhouse = randomWeights(21), bughouse = randomWeights(22), later = randomWeights(23);
    installNet(crazyhouse);
    writeFile("bughouse.nnue", netImage(bughouse));
    std::string error;
    ASSERT_TRUE(nnue::loadNetworkFile("bughouse.nnue", error, NetSlot::Bughouse)) << error;
    const nnue::Network* c = nnue::activeNetwork(NetSlot::Crazyhouse);
    const nnue::Network* g = nnue::activeNetwork(NetSlot::Bughouse);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(c, g);
    EXPECT_EQ(nnue::networkSource(NetSlot::Crazyhouse), "test net");
    EXPECT_EQ(nnue::networkSource(NetSlot::Bughouse), "bughouse.nnue");
    EXPECT_EQ(nnue::generationOf(*c), nnue::networkGeneration(NetSlot::Crazyhouse));
    EXPECT_EQ(nnue::generationOf(*g), nnue::networkGeneration(NetSlot::Bughouse));
    EXPECT_NE(nnue::generationOf(*c), nnue::generationOf(*g));

    ASSERT_TRUE(setupPosition(b, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] w KQkq"));
    nnue::AccumulatorStack stack;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(nnue::evaluateNetwork(*c, b, stack, b.ply), referenceEval(crazyhouse, b)) << round;
        EXPECT_EQ(nnue::evaluateNetwork(*g, b, stack, b.ply), referenceEval(bughouse, b)) << round;
    }

    std::vector<unsigned char> half = netImage(later);
    half.resize(half.size() / 2);
    writeFile("half.nnue", half);
    EXPECT_FALSE(nnue::loadNetworkFile("half.nnue", error, NetSlot::Bughouse));
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    EXPECT_EQ(nnue::activeNetwork(NetSlot::Bughouse), g);
    EXPECT_EQ(nnue::networkSource(NetSlot::Bughouse), "bughouse.nnue");
    EXPECT_EQ(nnue::evaluateNetwork(*g, b, stack, b.ply), referenceEval(bughouse, b));

    const std::uint32_t crazyhouseGeneration = nnue::networkGeneration(NetSlot::Crazyhouse);
    nnue::unloadNetwork(NetSlot::Bughouse);
    EXPECT_EQ(nnue::activeNetwork(NetSlot::Bughouse), nullptr);
    EXPECT_EQ(nnue::networkSource(NetSlot::Bughouse), "");
    EXPECT_EQ(nnue::activeNetwork(NetSlot::Crazyhouse), c);
    EXPECT_EQ(nnue::networkGeneration(NetSlot::Crazyhouse), crazyhouseGeneration);

    // The emptied slot takes another net (perhaps where the last one was in
    // memory): the stack's entries of the last one are not its own.
    installNet(later, NetSlot::Bughouse, "later");
    EXPECT_EQ(nnue::evaluateNetwork(*nnue::activeNetwork(NetSlot::Bughouse), b, stack, b.ply), referenceEval(later, b));
    EXPECT_EQ(nnue::evaluateNetwork(*c, b, stack, b.ply), referenceEval(crazyhouse, b));
}

}  // namespace
}  // namespace nnuetest
