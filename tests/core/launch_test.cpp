// Start-up's contact with the outside: the search path, command files and
// the command line turned into commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/launch.h"

namespace fs = std::filesystem;

namespace {

// These tests drive the start-up helpers with made-up argument lists, a scratch directory tree and
// temporary files. The functions under test report through callbacks, which append to two
// file-wide vectors; split and readLines empty commands before a run and return a copy of it. Only
// split empties rejectedWords, so a test must look at the rejections before it calls split again.
// The SearchPath fixture changes the process's working directory and environment, and puts both
// back after each test.
std::vector<std::string> commands;
void collect(char* line) { commands.emplace_back(line); }
std::vector<std::string> rejectedWords;
void reject(const char* word) { rejectedWords.emplace_back(word); }

// Takes args by value because the argument vector needs writable character pointers, and these
// stay valid only while the local strings live.
std::vector<std::string> split(std::vector<std::string> args) {
    commands.clear();
    rejectedWords.clear();
    // The program name fills argv[0]. It must go in before any pointer is taken, since inserting
    // moves the strings and would leave earlier pointers dangling.
    args.insert(args.begin(), "quillmoor");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    int handed = commandLineToCommands(int(argv.size()), argv.data(), collect, reject);
    // The return value counts commands handed over, so a rejected one is not included.
    EXPECT_EQ(handed, int(commands.size()));
    return commands;
}

using Lines = std::vector<std::string>;

// A dashed word opens a command and loses its dash; the words after it are joined with single
// spaces until the next dashed word. Words before the first dash are dropped, and a lone dash
// opens a command with an empty first word, hence " x".
TEST(CommandLine, ArgumentsBecomeCommands) {
    const struct {
        Lines args;
        Lines expected;
    } cases[] = {
        {{}, {}},
        {{"-sd", "5", "-learn"}, {"sd 5", "learn"}},
        {{"-hash", "32", "-learn"}, {"hash 32", "learn"}},
        {{"stray", "-sd", "5"}, {"sd 5"}},
        {{"stray", "words", "-xboard"}, {"xboard"}},
        {{"only", "words"}, {}},
        {{"-partner", "some", "one", "-easy", "-sd", "3"}, {"partner some one", "easy", "sd 3"}},
        {{"-"}, {""}},
        {{"-", "x"}, {" x"}},
        {{"-sd", "-5"}, {"sd", "5"}},  // a dashed word always starts a command
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.args), c.expected) << ::testing::PrintToString(c.args);
}

TEST(CommandLine, OverlongCommandIsRejectedWholeAndLaterOnesStillRun) {
    std::string word510(510, 'w');
    // 510 characters fit (limit 511); "sd " + 508 characters = 511 fit.
    EXPECT_EQ(split({"-" + word510}), Lines{word510});
    EXPECT_EQ(split({"-sd", std::string(508, '9')}), Lines{"sd " + std::string(508, '9')});
    // One character more does not fit: the command is not handed over cut.
    EXPECT_EQ(split({"-sd", std::string(509, '9'), "-learn"}), Lines{"learn"});
    // The reject callback gets the command's first word without its dash, not the long argument
    // that broke the limit.
    EXPECT_EQ(rejectedWords, Lines{"sd"});
    EXPECT_EQ(split({"-" + std::string(600, 'x'), "-xboard"}), Lines{"xboard"});
    EXPECT_EQ(rejectedWords.size(), 1u);
}

// A scratch tree with three directories for the search path and the
// environment put back afterwards.
class SearchPath : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running side by side out of each other's
    // trees. Both variables start unset, so a test begins with the current directory as its only
    // candidate.
    void SetUp() override {
        root = fs::temp_directory_path() / ("qm-path-" + std::to_string(getpid()));
        fs::create_directories(root / "db");
        fs::create_directories(root / "cwd");
        fs::create_directories(root / "home");
        oldCwd = fs::current_path();
        fs::current_path(root / "cwd");
        save("DB_DIRECTORY", oldDb, hadDb);
        save("HOME", oldHome, hadHome);
        unsetenv("DB_DIRECTORY");
        unsetenv("HOME");
    }
    void TearDown() override {
        // Leave the tree before it is removed, or later tests would run in a deleted directory.
        fs::current_path(oldCwd);
        restore("DB_DIRECTORY", oldDb, hadDb);
        restore("HOME", oldHome, hadHome);
        fs::remove_all(root);
    }
    // The flag tells an unset variable from one set to an empty string, which restore must treat
    // differently. The text is copied because later setenv calls may invalidate getenv's pointer.
    static void save(const char* name, std::string& value, bool& had) {
        const char* v = std::getenv(name);
        had = v != nullptr;
        if (v) value = v;
    }
    static void restore(const char* name, const std::string& value, bool had) {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }
    void put(const fs::path& dir, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before anything reads it.
        std::ofstream(dir / "qm-test.ini", std::ios::binary) << text;
    }
    // Tells which candidate was opened by its content: each test writes a different first line per
    // directory. The newline is kept.
    std::string readThrough() {
        FILE* f = openInSearchPath("qm-test.ini", "r");
        if (!f) return "<none>";
        char buffer[64] = {};
        std::fgets(buffer, sizeof buffer, f);
        std::fclose(f);
        return buffer;
    }
    fs::path root, oldCwd;
    std::string oldDb, oldHome;
    bool hadDb = false, hadHome = false;
};

TEST_F(SearchPath, CandidatesInOrder) {
    char paths[3][kPathSize];
    ASSERT_EQ(searchPathCandidates("f.ini", paths), 1);
    EXPECT_STREQ(paths[0], "./f.ini");
    setenv("DB_DIRECTORY", "/d", 1);
    setenv("HOME", "/h", 1);
    ASSERT_EQ(searchPathCandidates("f.ini", paths), 3);
    EXPECT_STREQ(paths[0], "/d/f.ini");
    EXPECT_STREQ(paths[1], "./f.ini");
    EXPECT_STREQ(paths[2], "/h/f.ini");
    unsetenv("DB_DIRECTORY");
    // Candidates are packed from the front: without DB_DIRECTORY, HOME's path moves from index 2
    // to index 1.
    ASSERT_EQ(searchPathCandidates("f.ini", paths), 2);
    EXPECT_STREQ(paths[1], "/h/f.ini");
}

TEST_F(SearchPath, FirstCandidateThatOpensWins) {
    setenv("DB_DIRECTORY", (root / "db").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    // All three directories exist but none holds the file yet. The files are then added from the
    // lowest priority to the highest, so each new one must win over those before it.
    EXPECT_EQ(readThrough(), "<none>");
    put(root / "home", "home\n");
    EXPECT_EQ(readThrough(), "home\n");
    put(root / "cwd", "cwd\n");
    EXPECT_EQ(readThrough(), "cwd\n");  // DB_DIRECTORY set but without the file
    put(root / "db", "db\n");
    EXPECT_EQ(readThrough(), "db\n");
}

TEST_F(SearchPath, OverlongDirectoryIsSkippedNotCut) {
    // A cut path could name another file; such a candidate is left out.
    std::string longDir = (root / "db").string() + "/" + std::string(600, 'x');
    setenv("DB_DIRECTORY", longDir.c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    char paths[3][kPathSize];
    // Only the current directory and HOME remain, and they move up to fill the gap.
    ASSERT_EQ(searchPathCandidates("qm-test.ini", paths), 2);
    EXPECT_STREQ(paths[0], "./qm-test.ini");
    put(root / "home", "home\n");
    EXPECT_EQ(readThrough(), "home\n");
}

Lines readLines(const std::string& text) {
    // A writable array, because mkstemp replaces the X's in place.
    char name[] = "/tmp/qm-cmdfile-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    FILE* f = std::fopen(name, "r");
    commands.clear();
    readCommandFile(f, collect);
    std::fclose(f);
    std::remove(name);
    return commands;
}

// Text that is empty or ends in a newline yields one last empty string. If the last line has no
// newline, reading it already meets the end of the file and no empty string follows.
TEST(CommandFile, LinesKeepTheirNewlineAndEndWithAnEmptyPass) {
    const struct {
        std::string text;
        Lines expected;
    } cases[] = {
        {"", {""}},
        {"sd 5\nlearn\n", {"sd 5\n", "learn\n", ""}},
        {"sd 5\nlearn", {"sd 5\n", "learn"}},  // last line without newline
        {"a\r\n\nb\n", {"a\r\n", "\n", "b\n", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(readLines(c.text), c.expected) << c.text;
}

TEST(CommandFile, LongLineArrivesInPiecesOf511) {
    std::string longLine(600, 'q');
    Lines got = readLines(longLine + "\nnext\n");
    // The 600 characters and their newline make 601: a piece of 511, then one of 90 (89 and the
    // newline). With "next" and the final empty string that is four.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], std::string(511, 'q'));
    EXPECT_EQ(got[1], std::string(89, 'q') + "\n");
    EXPECT_EQ(got[2], "next\n");
    EXPECT_EQ(got[3], "");
}

}  // namespace
