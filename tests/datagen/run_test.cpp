// The generating run: its files are the same whether it ran at once, was
// stopped and resumed (a half-written chunk left behind included) or ran on
// two workers; a directory made with other settings (another net among them)
// or with the other variant is refused; a net that cannot be loaded stops the
// run before it plays; a bughouse run's net is the bughouse slot's and its
// directory is kept to it as a crazyhouse run's is; the words of the command
// line are read or refused with a reason.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "datagen/datagen.h"
#include "datagen_fixture.h"
#include "eval/nnue/embedded.h"
#include "eval/nnue/network.h"
#include "eval/nnue/nnue_fixture.h"

namespace fs = std::filesystem;

namespace datagentest {
namespace {

class DatagenRun : public DatagenTest {
protected:
    void SetUp() override {
        DatagenTest::SetUp();
        root = fs::temp_directory_path() / ("qm-datagen-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        fs::remove_all(root);
        nnuetest::unloadNets();
    }

    DatagenSettings settingsFor(const std::string& name, long long games) const {
        DatagenSettings s;
        s.directory = (root / name).string();
        s.games = games;
        s.chunkGames = 2;
        s.seed = 11;
        s.log = false;
        s.play.nodes = 300;
        return s;
    }

    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Every chunk file of the directory, by name, with its bytes.
    static std::vector<std::pair<std::string, std::string>> chunks(const std::string& directory) {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::directory_iterator(directory))
            if (e.path().extension() == ".bin" || e.path().extension() == ".part")
                files.emplace_back(e.path().filename().string(), contents(e.path().string()));
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path root;
};

TEST_F(DatagenRun, AResumedRunLeavesWhatOneRunWouldHave) {
    ASSERT_EQ(runDatagen(ctx(), settingsFor("once", 6)), 0);
    const auto once = chunks((root / "once").string());
    ASSERT_EQ(once.size(), 3u);
    EXPECT_EQ(once[0].first, "chunk-000000.bin");
    for (const auto& [name, bytes] : once) {
        EXPECT_GT(bytes.size(), 0u) << name;
        EXPECT_EQ(bytes.size() % kRecordBytes, 0u) << name;
    }

    // Stopped after the first chunk, with the next one half-written.
    ASSERT_EQ(runDatagen(ctx(), settingsFor("resumed", 2)), 0);
    { std::ofstream(chunkPath((root / "resumed").string(), 1) + ".part") << "torn"; }
    ASSERT_EQ(runDatagen(ctx(), settingsFor("resumed", 6)), 0);
    EXPECT_EQ(chunks((root / "resumed").string()), once);

    // Two workers share the chunks between them.
    DatagenSettings two = settingsFor("two", 6);
    two.workers = 2;
    ASSERT_EQ(runDatagen(ctx(), two), 0);
    EXPECT_EQ(chunks((root / "two").string()), once);

    // The chunks differ from one another: each holds its own games.
    EXPECT_NE(once[0].second, once[1].second);
}

// The games of a run with the net are its own (the net scores them), the
// manifest names the net, and the directory refuses a run by hand or with
// another net; a missing net file is refused before anything is played.
TEST_F(DatagenRun, ARunWithANetIsItsOwnGeneration) {
    if (!nnue::hasEmbeddedNetwork()) GTEST_SKIP() << "no net built in";
    ASSERT_EQ(runDatagen(ctx(), settingsFor("hand", 2)), 0);
    DatagenSettings withNet = settingsFor("net", 2);
    withNet.net = "builtin";
    ASSERT_EQ(runDatagen(ctx(), withNet), 0);
    const auto netChunks = chunks((root / "net").string());
    ASSERT_EQ(netChunks.size(), 1u);
    EXPECT_NE(netChunks, chunks((root / "hand").string()));
    const std::string manifest = contents((root / "net" / "datagen.cfg").string());
    EXPECT_NE(manifest.find(std::string("\nnet ") + nnue::embeddedNetName() + " "), std::string::npos) << manifest;
    EXPECT_EQ(contents((root / "hand" / "datagen.cfg").string()).find("\nnet "), std::string::npos);

    // Played again with the net, the run leaves the same games.
    DatagenSettings again = settingsFor("again", 2);
    again.net = "builtin";
    ASSERT_EQ(runDatagen(ctx(), again), 0);
    EXPECT_EQ(chunks((root / "again").string()), netChunks);

    testing::internal::CaptureStderr();
    EXPECT_EQ(runDatagen(ctx(), settingsFor("net", 4)), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("other settings"), std::string::npos);

    DatagenSettings missing = settingsFor("missing", 2);
    missing.net = (root / "no-such.nnue").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(runDatagen(ctx(), missing), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot use the net"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "missing" / "chunk-000000.bin"));
}

TEST_F(DatagenRun, ADirectoryMadeWithOtherSettingsIsRefused) {
    ASSERT_EQ(runDatagen(ctx(), settingsFor("made", 2)), 0);
    const auto before = chunks((root / "made").string());
    for (const auto change : {+[](DatagenSettings& s) { s.play.nodes = 301; },
                              +[](DatagenSettings& s) { s.seed = 12; },
                              +[](DatagenSettings& s) { s.chunkGames = 3; }}) {
        DatagenSettings other = settingsFor("made", 4);
        change(other);
        testing::internal::CaptureStderr();
        EXPECT_EQ(runDatagen(ctx(), other), 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("other settings"), std::string::npos);
        EXPECT_EQ(chunks((root / "made").string()), before);
    }
}

// A bughouse run writes bughouse records only, the same on two workers as on
// one, and names its variant in the manifest; neither variant's directory
// takes a run of the other, and the refused run leaves its files alone.
TEST_F(DatagenRun, AVariantKeepsItsDirectory) {
    DatagenSettings bughouse = settingsFor("bughouse", 4);
    bughouse.variant = Variant::Bughouse;
    ASSERT_EQ(runDatagen(ctx(), bughouse), 0);
    const auto made = chunks((root / "bughouse").string());
    ASSERT_EQ(made.size(), 2u);
    for (const auto& [name, bytes] : made) {
        ASSERT_GT(bytes.size(), 0u) << name;
        ASSERT_EQ(bytes.size() % kRecordBytes, 0u) << name;
        for (std::size_t at = 0; at < bytes.size(); at += kRecordBytes)
            EXPECT_EQ(bytes[at + 38] & kRecordBughouseFlag, kRecordBughouseFlag) << name << " at " << at;
    }
    EXPECT_NE(contents((root / "bughouse" / "datagen.cfg").string()).find("\nvariant bughouse\n"), std::string::npos);
    DatagenSettings two = settingsFor("bughouse-two", 4);
    two.variant = Variant::Bughouse;
    two.workers = 2;
    ASSERT_EQ(runDatagen(ctx(), two), 0);
    EXPECT_EQ(chunks((root / "bughouse-two").string()), made);

    testing::internal::CaptureStderr();
    EXPECT_EQ(runDatagen(ctx(), settingsFor("bughouse", 6)), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("holds bughouse games"), std::string::npos);
    EXPECT_EQ(chunks((root / "bughouse").string()), made);

    ASSERT_EQ(runDatagen(ctx(), settingsFor("crazyhouse", 2)), 0);
    const auto crazyhouse = chunks((root / "crazyhouse").string());
    DatagenSettings intoCrazyhouse = settingsFor("crazyhouse", 4);
    intoCrazyhouse.variant = Variant::Bughouse;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runDatagen(ctx(), intoCrazyhouse), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("holds crazyhouse games"), std::string::npos);
    EXPECT_EQ(chunks((root / "crazyhouse").string()), crazyhouse);
}

// A bughouse run by hand writes the manifest the directories made before the
// bughouse net have (so they resume), and is resumed by a run by hand. With
// a net (a file, or the built-in one) the net goes into the bughouse slot,
// scores the games (they are not the games by hand, and the same again in
// another directory) and is recorded by name and checksum as a crazyhouse
// run records its net, as the bughouse slot's; the directory then refuses a
// run with another net of the same name and a run by hand. A directory by
// hand refuses a run with the net, and so does one whose manifest has the
// crazyhouse line of the net over bughouse games by hand (as the runs wrote
// when bughouse boards were evaluated by hand whatever the net word said).
TEST_F(DatagenRun, ABughouseRunWithANetIsItsOwnGeneration) {
    auto bughouseRun = [&](const char* name, const std::string& net) {
        DatagenSettings s = settingsFor(name, 2);
        s.variant = Variant::Bughouse;
        s.net = net;
        return s;
    };
    auto writeNet = [&](const char* file, std::uint32_t seed) {
        fs::create_directories((root / file).parent_path());
        const std::vector<unsigned char> image = nnuetest::netImage(nnuetest::randomWeights(seed));
        std::ofstream(root / file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                          std::streamsize(image.size()));
        return (root / file).string();
    };
    auto refused = [&](const DatagenSettings& s) {
        const auto before = chunks(s.directory);
        testing::internal::CaptureStderr();
        EXPECT_EQ(runDatagen(ctx(), s), 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("other settings"), std::string::npos);
        EXPECT_TRUE(chunks(s.directory) == before) << "a refused run changed " << s.directory;
    };
    const std::string net = writeNet("a.nnue", 31);

    ASSERT_EQ(runDatagen(ctx(), bughouseRun("hand", "")), 0);
    EXPECT_EQ(contents((root / "hand" / "datagen.cfg").string()),
              "format 1\nvariant bughouse\nrecord-bytes 48\nseed 11\nchunk-games 2\nnodes 300\nrandom-plies 4 8\n"
              "opening-score-limit 400\nfirst-kept-ply 16\nply-cap 800\nwait-plies 30\nresign 1200 6\n");
    const auto byHand = chunks((root / "hand").string());
    DatagenSettings moreByHand = bughouseRun("hand", "");
    moreByHand.games = 4;
    ASSERT_EQ(runDatagen(ctx(), moreByHand), 0);
    const auto resumed = chunks((root / "hand").string());
    ASSERT_EQ(resumed.size(), 2u);
    EXPECT_TRUE(resumed[0] == byHand[0]) << "the resumed run changed the chunk there";

    const nnue::Network* crazyhouse = nnue::activeNetwork(nnue::NetSlot::Crazyhouse);
    ASSERT_EQ(runDatagen(ctx(), bughouseRun("net", net)), 0);
    EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), net);
    EXPECT_EQ(nnue::activeNetwork(nnue::NetSlot::Crazyhouse), crazyhouse);
    const auto withNet = chunks((root / "net").string());
    ASSERT_EQ(withNet.size(), 1u);
    EXPECT_TRUE(withNet != byHand) << "the net's games are the games by hand";
    ASSERT_EQ(runDatagen(ctx(), bughouseRun("again", net)), 0);
    EXPECT_TRUE(chunks((root / "again").string()) == withNet) << "the net's games differ when played again";

    // The net's line, as the crazyhouse run with the same net writes it.
    DatagenSettings crazyhouseRun = settingsFor("crazyhouse", 2);
    crazyhouseRun.net = net;
    ASSERT_EQ(runDatagen(ctx(), crazyhouseRun), 0);
    // The manifest's last line, the net's.
    auto netLine = [&](const char* dir) {
        const std::string text = contents((root / dir / "datagen.cfg").string());
        const std::size_t at = text.rfind('\n', text.size() - 2);
        return at == std::string::npos ? std::string() : text.substr(at + 1);
    };
    EXPECT_EQ(netLine("crazyhouse").rfind("net a.nnue ", 0), 0u) << netLine("crazyhouse");
    EXPECT_EQ(netLine("crazyhouse").size(), std::string("net a.nnue 0123456789abcdef\n").size());
    EXPECT_EQ(netLine("net"), "bughouse-" + netLine("crazyhouse"));

    DatagenSettings otherNet = bughouseRun("net", writeNet("other/a.nnue", 32));
    otherNet.games = 4;
    refused(otherNet);
    DatagenSettings noNet = bughouseRun("net", "");
    noNet.games = 4;
    refused(noNet);
    DatagenSettings netIntoHand = bughouseRun("hand", net);
    netIntoHand.games = 6;
    refused(netIntoHand);
    fs::create_directories(root / "old");
    std::ofstream(root / "old" / "datagen.cfg", std::ios::binary)
        << contents((root / "hand" / "datagen.cfg").string()) << netLine("crazyhouse");
    refused(bughouseRun("old", net));

    // "builtin" is the net built in for bughouse boards.
    if (nnue::hasEmbeddedNetwork(nnue::NetSlot::Bughouse)) {
        const std::string name = nnue::embeddedNetName(nnue::NetSlot::Bughouse);
        ASSERT_EQ(runDatagen(ctx(), bughouseRun("builtin", "builtin")), 0);
        EXPECT_EQ(nnue::networkSource(nnue::NetSlot::Bughouse), name);
        EXPECT_EQ(netLine("builtin").rfind("bughouse-net " + name + " ", 0), 0u) << netLine("builtin");
        EXPECT_TRUE(chunks((root / "builtin").string()) != byHand) << "the built-in net's games are the games by hand";
    }
}

struct WordsCase {
    std::vector<const char*> words;
    bool ok;
    const char* errorPart;  // in the message when refused
};

TEST(DatagenWords, AreReadOrRefusedWithAReason) {
    const WordsCase cases[] = {
        {{"/tmp/d"}, true, ""},
        {{"/tmp/d", "games", "500", "workers", "6", "nodes", "6000", "seed", "3", "chunk", "50"}, true, ""},
        {{}, false, "directory"},
        {{"/tmp/d", "games"}, false, "no value after games"},
        {{"/tmp/d", "games", "0"}, false, "bad value for games"},
        {{"/tmp/d", "workers", "six"}, false, "bad value for workers"},
        {{"/tmp/d", "nodes", "50"}, false, "bad value for nodes"},
        {{"/tmp/d", "depth", "5"}, false, "unknown setting depth"},
        {{"/tmp/d", "net", "builtin"}, true, ""},
        {{"/tmp/d", "net", ""}, false, "bad value for net"},
        {{"/tmp/d", "variant", "bughouse"}, true, ""},
        {{"/tmp/d", "variant", "crazyhouse"}, true, ""},
        {{"/tmp/d", "variant", "chess"}, false, "bad value for variant"},
    };
    for (const WordsCase& c : cases) {
        DatagenSettings s;
        std::string error;
        EXPECT_EQ(readDatagenWords(int(c.words.size()), c.words.data(), s, error), c.ok) << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    DatagenSettings s;
    std::string error;
    const std::vector<const char*> words = {"out", "games", "500", "workers", "6", "nodes", "6000", "seed", "3",
                                            "chunk", "50", "net", "nets/x.nnue", "variant", "bughouse"};
    ASSERT_TRUE(readDatagenWords(int(words.size()), words.data(), s, error));
    EXPECT_EQ(s.directory, "out");
    EXPECT_EQ(s.games, 500);
    EXPECT_EQ(s.workers, 6);
    EXPECT_EQ(s.play.nodes, 6000);
    EXPECT_EQ(s.seed, 3u);
    EXPECT_EQ(s.chunkGames, 50);
    EXPECT_EQ(s.net, "nets/x.nnue");
    EXPECT_EQ(s.variant, Variant::Bughouse);
    EXPECT_EQ(DatagenSettings{}.variant, Variant::Crazyhouse);
}

}  // namespace
}  // namespace datagentest
