/*
 * Checks how the two learn tables travel to and from the learn file, and what a probe reads out of
 * them. Most tests fill the tables or a file with a seeded byte pattern, call saveLearnFile or
 * loadLearnFile, and compare the result with the same pattern computed independently. Failures are
 * provoked with real file system obstacles, a directory in the way or a file without permissions,
 * and SIGTERM is raised in forked children. The tables, the captured output and the current
 * directory are process-wide state, so the fixture sets them up before each file test.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "table_fixture.h"

namespace {

// The name a save writes to before renaming it over the learn file. Tests look for leftovers here,
// or put a directory here to make a save fail.
const std::string kTemp = std::string(kLearnFileName) + ".tmp";

// Each test runs in a fresh temporary directory, since the learn file lives
// in the current directory.
class LearnFile : public TableTest {
protected:
    // The scratch directory has to be entered before any load or save, because the learn file name
    // is relative. Output printed so far is discarded at the end, since several tests compare the
    // captured text exactly.
    void SetUp() override {
        TableTest::SetUp();
        scratch.emplace("qm-learn");
        ASSERT_TRUE(scratch->ready());
        ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
        takeOutput();
    }
    // Leaves and removes the scratch directory before the base fixture tears down.
    void TearDown() override {
        scratch.reset();
        TableTest::TearDown();
    }
    std::optional<qmtest::ScratchDirectory> scratch;
};

// A file that is missing or cannot be opened gives an empty vector, not an error, so callers check
// the size before they index into the bytes.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// True for a directory as well as for a file.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A deterministic byte pattern over every byte of both tables.
unsigned char patternByte(std::size_t i, unsigned seed) { return (unsigned char)((i * 2654435761u + seed) >> 13); }

// White bytes take the even pattern indices and Black bytes the odd ones, so an exchange of the
// two tables would show.
void fillTables(unsigned seed) {
    for (int side = 0; side < 2; ++side) {
        auto* bytes = reinterpret_cast<unsigned char*>(learnTables[side]);
        for (std::size_t i = 0; i < kLearnEntries * sizeof(LearnEntry); ++i)
            bytes[i] = patternByte(i * 2 + side, seed);
    }
}

bool tablesHold(unsigned seed) {
    for (int side = 0; side < 2; ++side) {
        auto* bytes = reinterpret_cast<const unsigned char*>(learnTables[side]);
        for (std::size_t i = 0; i < kLearnEntries * sizeof(LearnEntry); ++i)
            if (bytes[i] != patternByte(i * 2 + side, seed)) return false;
    }
    return true;
}

// The file image of the pattern: record pairs, White entry then Black entry.
std::vector<unsigned char> fileImage(unsigned seed) {
    // Must agree with fillTables: byte 3 of Black entry 2 lies at 2*32+16+3 = 83 in the file and
    // has pattern index (2*16+3)*2+1 = 71, the index fillTables gives byte 35 of the Black table.
    std::vector<unsigned char> bytes(kLearnFileBytes);
    for (std::size_t entry = 0; entry < std::size_t(kLearnEntries); ++entry)
        for (int side = 0; side < 2; ++side)
            for (std::size_t k = 0; k < 16; ++k)
                bytes[entry * 32 + side * 16 + k] = patternByte((entry * 16 + k) * 2 + side, seed);
    return bytes;
}

// Despite the wording of the message, the created file holds the tables as they stand. Value sits
// at byte 2 of a 16-byte record and keyHigh at byte 8, and a Black record starts 16 bytes after
// its White partner.
TEST_F(LearnFile, MissingFileIsCreatedFromTheCurrentTables) {
    learnTables[0][3].value = 77;
    learnTables[1][131071].keyHigh = 0x4242;
    loadLearnFile();
    EXPECT_EQ(takeOutput(), "Created empty learn file.\n\n");
    const std::vector<unsigned char> bytes = readFile(kLearnFileName);
    ASSERT_EQ(bytes.size(), kLearnFileBytes);
    EXPECT_EQ(bytes[3 * 32 + 2], 77);
    EXPECT_EQ(bytes[131071 * 32 + 16 + 8], 0x42);
    EXPECT_EQ(learnTables[0][3].value, 77);
    EXPECT_EQ(learnTables[1][131071].keyHigh, 0x4242);
    EXPECT_FALSE(exists(kTemp));
    // Loading again reads the file; no second creation.
    loadLearnFile();
    EXPECT_EQ(takeOutput(), "");
}

TEST_F(LearnFile, RecordsAreLittleEndianWhiteBlackPairs) {
    LearnEntry& w = learnTables[0][5];
    w.reserved0[0] = 0x01;
    w.reserved0[1] = 0x02;
    w.value = -2;  // 0xFFFE
    w.keyLow = 0xA1B2C3D4;
    w.keyHigh = 0xE5F6;
    for (int k = 0; k < 6; ++k) w.reserved1[k] = std::uint8_t(0x10 + k);
    learnTables[1][5].value = 0x1234;
    learnTables[1][5].keyLow = 0x01020304;
    ASSERT_EQ(saveLearnFile(), 0);
    const std::vector<unsigned char> bytes = readFile(kLearnFileName);
    ASSERT_EQ(bytes.size(), kLearnFileBytes);
    // Two reserved bytes, value, keyLow, keyHigh, then six reserved bytes, with the low byte of
    // each number first: -2 becomes FE FF.
    const unsigned char white[16] = {0x01, 0x02, 0xFE, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1,
                                     0xF6, 0xE5, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
    const unsigned char black[16] = {0, 0, 0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&bytes[5 * 32], white, 16), 0);
    EXPECT_EQ(std::memcmp(&bytes[5 * 32 + 16], black, 16), 0);
    // The neighbouring entries must still be zero, which relies on freshly allocated tables being
    // cleared.
    EXPECT_EQ(bytes[4 * 32 + 2], 0);
    EXPECT_EQ(bytes[6 * 32 + 16 + 2], 0);
}

TEST_F(LearnFile, SaveAndLoadRoundTripEveryByte) {
    fillTables(11);
    ASSERT_EQ(saveLearnFile(), 0);
    EXPECT_EQ(readFile(kLearnFileName), fileImage(11));
    // Overwrites the saved pattern in memory, so that the load has to bring it back from the file.
    fillTables(12);
    loadLearnFile();
    EXPECT_EQ(takeOutput(), "");
    EXPECT_TRUE(tablesHold(11));
    // A save replaces the previous file completely and leaves no temporary.
    fillTables(13);
    ASSERT_EQ(saveLearnFile(), 0);
    EXPECT_EQ(readFile(kLearnFileName), fileImage(13));
    EXPECT_FALSE(exists(kTemp));
}

struct ShortCase {
    std::size_t bytes;
    int wholeRecords;
};

TEST_F(LearnFile, ShortFilesFillOnlyTheWholeRecordsTheyHold) {
    // A record is 16 bytes, so 100 bytes hold six records and the 4 left over must change nothing.
    // An empty file still counts as present: it is not created anew and nothing is printed.
    const ShortCase cases[] = {{0, 0}, {15, 0}, {16, 1}, {100, 6}, {kLearnFileBytes - 1, 2 * kLearnEntries - 1}};
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<unsigned char> image = fileImage(21);
        image.resize(c.bytes);
        writeFile(kLearnFileName, image);
        fillTables(22);
        loadLearnFile();
        EXPECT_EQ(takeOutput(), "");
        const std::vector<unsigned char> full21 = fileImage(21), full22 = fileImage(22);
        for (int r = 0; r < 2 * kLearnEntries; ++r) {
            // Records alternate between the sides: record 5 is Black entry 2, at byte 80 of the
            // file.
            const LearnEntry& e = learnTables[r % 2][r / 2];
            const auto& expected = r < c.wholeRecords ? full21 : full22;
            if (std::memcmp(&e, &expected[std::size_t(r) * 16], 16) != 0) {
                ADD_FAILURE() << "record " << r;
                // One mismatch per case is enough; going on could report thousands.
                break;
            }
        }
    }
}

TEST_F(LearnFile, LongAndGarbageFilesLoadOnlyTheTable) {
    std::vector<unsigned char> image = fileImage(31);
    image.resize(kLearnFileBytes + 4096, 0xEE);
    writeFile(kLearnFileName, image);
    fillTables(32);
    loadLearnFile();
    EXPECT_TRUE(tablesHold(31));
    // Garbage is only data: probing and learning on it stay within the tables.
    editMode().learning = true;
    static Board b;
    useCrazyhouseRules(b);
    for (std::uint64_t i = 0; i < 100000; ++i) {
        // The multiplier is odd, so the keys are all different and their lowest bit alternates,
        // which makes the side to move alternate too.
        const std::uint64_t key = i * 0x9E3779B97F4A7C15ull;
        b.hashKey = key;
        b.sideToMove = int(key & 1);
        const int v = learnProbe(b);
        // A probe returns a tenth of a 16-bit value, so 32767 and -32768 bound it at 3276 and
        // -3276.
        EXPECT_LE(v, 3276);
        EXPECT_GE(v, -3276);
    }
}

TEST_F(LearnFile, DirectoryInPlaceOfTheFileIsNeitherReadNorReplaced) {
    ASSERT_EQ(mkdir(kLearnFileName, 0755), 0);
    fillTables(41);
    loadLearnFile();
    EXPECT_TRUE(tablesHold(41));
    // Saving cannot rename over a directory: reported, nothing lost.
    EXPECT_EQ(saveLearnFile(), -1);
    EXPECT_NE(takeOutput().find("Could not save the learn file qm-6c.Turbo2xaR3.bin"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(kLearnFileName, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(exists(kTemp));
}

// A save touches the old file only by the final rename, so one that fails earlier must leave the
// old contents whole.
TEST_F(LearnFile, FailedSaveIsReportedAndKeepsTheOldFile) {
    fillTables(51);
    ASSERT_EQ(saveLearnFile(), 0);
    // The temporary file cannot be created where a directory stands.
    ASSERT_EQ(mkdir(kTemp.c_str(), 0755), 0);
    fillTables(52);
    EXPECT_EQ(saveLearnFile(), -1);
    EXPECT_NE(takeOutput().find("Could not save the learn file"), std::string::npos);
    EXPECT_EQ(readFile(kLearnFileName), fileImage(51));
}

// Creating a missing file goes through the same temporary name, so a directory there blocks it.
// Only the failure may be printed, not the creation message as well.
TEST_F(LearnFile, MissingFileThatCannotBeCreatedIsReportedNotAnnounced) {
    ASSERT_EQ(mkdir(kTemp.c_str(), 0755), 0);
    fillTables(61);
    loadLearnFile();
    const std::string text = takeOutput();
    EXPECT_NE(text.find("Could not save the learn file"), std::string::npos);
    EXPECT_EQ(text.find("Created empty learn file."), std::string::npos);
    EXPECT_TRUE(tablesHold(61));
    EXPECT_FALSE(exists(kLearnFileName));
}

TEST_F(LearnFile, UnreadableFileIsReportedAndLeftAlone) {
    // Root can read the file whatever its mode, so the load would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    writeFile(kLearnFileName, fileImage(71));
    ASSERT_EQ(chmod(kLearnFileName, 0), 0);
    fillTables(72);
    loadLearnFile();
    EXPECT_NE(takeOutput().find("Could not read the learn file"), std::string::npos);
    EXPECT_TRUE(tablesHold(72));
    // Permission has to come back before readFile, which would otherwise return an empty vector.
    // The unchanged bytes show that an unreadable file is not treated as a missing one and written
    // afresh.
    ASSERT_EQ(chmod(kLearnFileName, 0644), 0);
    EXPECT_EQ(readFile(kLearnFileName), fileImage(71));
}

TEST_F(LearnFile, WithoutTablesNothingIsReadOrWritten) {
    ttRelease();
    EXPECT_EQ(saveLearnFile(), -1);
    loadLearnFile();
    EXPECT_FALSE(exists(kLearnFileName));
    // Learning and Crazyhouse are both on, so the 0 comes from the absent tables and not from a
    // switch.
    editMode().learning = true;
    static Board b;
    useCrazyhouseRules(b);
    EXPECT_EQ(learnProbe(b), 0);
}

// SIGTERM: run in a child process, which reports through its way of ending.
void raiseSigterm() { raise(SIGTERM); }

// Returns the raw wait status. The child inherits the scratch directory, so its files are visible
// to the parent, but its table changes and signal handler stay its own. It leaves by _exit, which
// skips the exit handlers and static destructors copied from the test program.
int runChild(void (*body)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(42);  // reached only if the SIGTERM did not end the child
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST_F(LearnFile, SigtermDuringSaveWaitsForTheCompleteFile) {
    fillTables(81);
    ASSERT_EQ(saveLearnFile(), 0);  // an old file that the save replaces
    const int status = runChild([] {
        installLearnSaveGuard();
        fillTables(82);
        // Raises the signal in the middle of the save. Ending there would leave the old pattern 81
        // and a temporary file; swallowing the signal would give exit status 42. The guard must
        // finish the file first and then let SIGTERM end the process.
        learnSaveMidpointHook = raiseSigterm;
        saveLearnFile();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(readFile(kLearnFileName), fileImage(82));
    EXPECT_FALSE(exists(kTemp));
}

TEST_F(LearnFile, SigtermWithoutSaveEndsAtOnce) {
    const int status = runChild([] {
        installLearnSaveGuard();
        raise(SIGTERM);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST_F(LearnFile, SigtermAfterACompleteSaveEndsAtOnce) {
    const int status = runChild([] {
        installLearnSaveGuard();
        // Status 3 tells a failed save apart from a signal that did not end the child, which gives
        // 42.
        if (saveLearnFile() != 0) _exit(3);
        raise(SIGTERM);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(readFile(kLearnFileName).size(), kLearnFileBytes);
}

// ---------------------------------------------------------------- probe

struct ProbeCase {
    int learningOn, crazyhouseOn;
    int stored;
    // When false, the position's key differs from the stored one in bit 50 only.
    bool sameKey;
    Colour side;  // the position's side; the entry is stored for White
    int expected;
};

// The division rounds towards zero: 95 gives 9, -95 gives -9 and 9 gives 0. The last case finds
// nothing because Black looks in its own table. No file is involved, so the plain fixture serves
// and the tables are allocated here.
TEST_F(TableTest, ProbeGivesATenthOnlyInCrazyhouseWithLearning) {
    ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
    const std::uint64_t key = 0x0123456789ABCDEFull;
    const ProbeCase cases[] = {
        {1, 1, 95, true, kWhite, 9},         {1, 1, -95, true, kWhite, -9},
        {1, 1, 9, true, kWhite, 0},          {1, 1, -10, true, kWhite, -1},
        {1, 1, 32767, true, kWhite, 3276},   {1, 1, -32768, true, kWhite, -3276},
        {0, 1, 95, true, kWhite, 0},         {1, 0, 95, true, kWhite, 0},
        {0, 0, 95, true, kWhite, 0},         {1, 1, 95, false, kWhite, 0},
        {1, 1, 95, true, kBlack, 0},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.learningOn << c.crazyhouseOn << " " << c.stored << " " << c.sameKey
                                        << c.side);
        LearnEntry& e = learnTables[kWhite][key & kLearnMask];
        e.value = std::int16_t(c.stored);
        // The low key bits choose the slot, bits 16 to 47 go to keyLow (0x456789AB here) and the
        // top 16 to keyHigh (0x0123).
        e.keyLow = std::uint32_t(key >> 16);
        e.keyHigh = std::uint16_t(key >> 48);
        editMode().learning = c.learningOn;
        static Board b;
        useRules(b, c.crazyhouseOn ? Rules::Crazyhouse : Rules::Bughouse);
        // Flipping bit 50 keeps the slot and keyLow and turns the expected keyHigh into 0x0127, so
        // that field alone must reject the entry.
        b.hashKey = c.sameKey ? key : key ^ (1ull << 50);
        b.sideToMove = c.side;
        EXPECT_EQ(learnProbe(b), c.expected);
    }
}

}  // namespace
