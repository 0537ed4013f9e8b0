// The real engine binary over pipes, each run in a fresh scratch directory
// with its own HOME: banner, shutdown, end of input, the log, the init file
// search path, the command line, the ignored interrupt signal, and standard
// descriptors that are closed or unread at start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/engine_process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

const char* const kBannerLine = " Quillmoor 6c.Turbo2xaR3 \n";

using qmtest::EngineProcess;

class EngineE2E : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/qm-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "run");
        env = {{"HOME", (dir / "home").string()}, {"DB_DIRECTORY", std::nullopt}};
    }
    void TearDown() override { fs::remove_all(dir); }
    std::unique_ptr<EngineProcess> start(std::vector<std::string> args = {}, const qmtest::Wiring& wiring = {}) {
        return std::make_unique<EngineProcess>(dir / "run", std::move(args), env, wiring);
    }
    void writeFile(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the engine until "quit" and returns what it wrote.
    std::string runUntilQuit(std::vector<std::string> args = {}) {
        auto engine = start(std::move(args));
        EXPECT_TRUE(engine->waitForOutput(kBannerLine));
        engine->send("quit\n");
        EXPECT_EQ(engine->waitExit(milliseconds(3000)), 0);
        return engine->output();
    }
    fs::path dir;
    std::map<std::string, std::optional<std::string>> env;
};

TEST_F(EngineE2E, BannerThenQuitEndsWithStatusZeroQuickly) {
    for (const char* word : {"quit\n", "exit\n"}) {
        auto engine = start();
        ASSERT_TRUE(engine->waitForOutput(kBannerLine)) << engine->output();
        auto sent = Clock::now();
        engine->send(word);  // standard input stays open: the reader is blocked
        EXPECT_EQ(engine->waitExit(milliseconds(1500)), 0) << word;
        auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - sent);
        EXPECT_LT(took.count(), 1200) << word;
        std::string out = engine->output();
        EXPECT_EQ(out.rfind("\n\n", 0), 0u) << "banner opens with two empty lines";
    }
}

TEST_F(EngineE2E, EndOfInputEndsTheProcessLikeQuit) {
    auto engine = start();
    ASSERT_TRUE(engine->waitForOutput(kBannerLine));
    engine->closeInput();
    EXPECT_EQ(engine->waitExit(milliseconds(1500)), 0);
}

TEST_F(EngineE2E, EndOfInputRightAwayStillStartsAndEnds) {
    auto engine = start();
    engine->closeInput();
    EXPECT_EQ(engine->waitExit(milliseconds(5000)), 0);
    EXPECT_NE(engine->output().find(kBannerLine), std::string::npos);
}

TEST_F(EngineE2E, LogRecordsOutputAndInput) {
    runUntilQuit();
    std::string log = readFile(dir / "run" / "qm-6c.Turbo2xaR3.txt");
    EXPECT_EQ(log.rfind("> \n> \n", 0), 0u) << log;
    EXPECT_NE(log.find(std::string("> ") + kBannerLine), std::string::npos) << log;
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(log.substr(log.size() - 7), "< quit\n") << log;
}

TEST_F(EngineE2E, LogIsTruncatedOnEachStart) {
    writeFile(dir / "run" / "qm-6c.Turbo2xaR3.txt", "old content that must go\n");
    runUntilQuit();
    std::string log = readFile(dir / "run" / "qm-6c.Turbo2xaR3.txt");
    EXPECT_EQ(log.find("old content"), std::string::npos);
}

TEST_F(EngineE2E, InitFileFoundAlongTheSearchPath) {
    const std::string ini = "qm-6c.Turbo2xaR3.ini";
    fs::create_directories(dir / "db");
    env["DB_DIRECTORY"] = (dir / "db").string();

    // Only HOME has it.
    writeFile(dir / "home" / ini, "tellics from-home\n");
    std::string out = runUntilQuit();
    EXPECT_NE(out.find("tellics from-home"), std::string::npos) << out;

    // DB_DIRECTORY set without the file: the current directory's wins over HOME.
    writeFile(dir / "run" / ini, "tellics from-cwd\n");
    out = runUntilQuit();
    EXPECT_NE(out.find("tellics from-cwd"), std::string::npos) << out;
    EXPECT_EQ(out.find("tellics from-home"), std::string::npos) << out;

    // DB_DIRECTORY has it: only that one is read.
    writeFile(dir / "db" / ini, "tellics from-db\n");
    out = runUntilQuit();
    EXPECT_NE(out.find("tellics from-db"), std::string::npos) << out;
    EXPECT_EQ(out.find("tellics from-cwd"), std::string::npos) << out;
}

TEST_F(EngineE2E, InitFileLastLineWithoutNewlineIsInterpreted) {
    writeFile(dir / "run" / "qm-6c.Turbo2xaR3.ini", "tellics first-line\ntellics last-line");
    std::string out = runUntilQuit();
    std::size_t first = out.find("tellics first-line");
    std::size_t last = out.find("tellics last-line");
    ASSERT_NE(first, std::string::npos) << out;
    ASSERT_NE(last, std::string::npos) << out;
    EXPECT_LT(first, last);
}

TEST_F(EngineE2E, InitFileQuitEndsDuringStartUp) {
    writeFile(dir / "run" / "qm-6c.Turbo2xaR3.ini", "quit\n");
    auto engine = start();  // standard input stays open and silent
    EXPECT_EQ(engine->waitExit(milliseconds(5000)), 0);
}

TEST_F(EngineE2E, CommandLineCommandsRunAfterTheInitFile) {
    writeFile(dir / "run" / "qm-6c.Turbo2xaR3.ini", "tellics from-ini\n");
    std::string out = runUntilQuit({"stray", "-tellics", "from-args", "-tellics", "second"});
    std::size_t ini = out.find("tellics from-ini");
    std::size_t args = out.find("tellics from-args");
    std::size_t second = out.find("tellics second");
    ASSERT_NE(ini, std::string::npos) << out;
    ASSERT_NE(args, std::string::npos) << out;
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_LT(ini, args);
    EXPECT_LT(args, second);
    EXPECT_EQ(out.find("stray"), std::string::npos) << out;
}

TEST_F(EngineE2E, InterruptSignalIsIgnored) {
    auto engine = start();
    ASSERT_TRUE(engine->waitForOutput(kBannerLine));
    kill(engine->pid, SIGINT);
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_TRUE(engine->running());
    engine->send("tellics still-here\nquit\n");
    EXPECT_EQ(engine->waitExit(milliseconds(3000)), 0);
    EXPECT_NE(engine->output().find("tellics still-here"), std::string::npos);
}

TEST_F(EngineE2E, LargeBurstOfLinesLosesNothing) {
    auto engine = start();
    ASSERT_TRUE(engine->waitForOutput(kBannerLine));
    std::string burst;
    const int count = 2000;
    for (int i = 0; i < count; ++i) burst += "tellics n" + std::to_string(i) + "\n";
    // An over-long line in the middle must not throw the later lines out of step.
    burst += "tellics " + std::string(2000, 'x') + "\n";
    burst += "tellics after-long\nquit\n";
    engine->send(burst);
    EXPECT_EQ(engine->waitExit(milliseconds(20000)), 0);
    std::string out = engine->output();
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        std::size_t at = out.find("tellics n" + std::to_string(i) + "\n", pos);
        ASSERT_NE(at, std::string::npos) << "line " << i;
        pos = at;
    }
    EXPECT_NE(out.find("tellics after-long\n", pos), std::string::npos);
}

TEST_F(EngineE2E, MainLoopLetsTheEngineMoveAndLogsTheMove) {
    auto engine = start();
    ASSERT_TRUE(engine->waitForOutput(kBannerLine));
    engine->send("xboard\nnew\nvariant crazyhouse\nsd 3\ne2e4\n");
    ASSERT_TRUE(engine->waitForOutput("move ", milliseconds(20000))) << engine->output();
    engine->send("quit\n");
    EXPECT_EQ(engine->waitExit(milliseconds(3000)), 0);
    std::string log = readFile(dir / "run" / "qm-6c.Turbo2xaR3.txt");
    EXPECT_NE(log.find("< e2e4\n"), std::string::npos) << log;
    EXPECT_NE(log.find("> move "), std::string::npos) << log;
}

// Standard descriptors broken before the engine starts. Standard error goes
// to a file of the scratch directory.
struct BrokenStart {
    const char* name;
    unsigned broken;
    int status;
    const char* stderrText;
};

// Every line of the log is a record ("> " output, "< " input), or empty: the
// blank line that ends a record of two newlines. Raw output has neither form.
bool onlyLogRecords(const std::string& log) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.rfind("> ", 0) != 0 && line.rfind("< ", 0) != 0) return false;
    return true;
}

TEST_F(EngineE2E, BrokenStandardDescriptorsAtStart) {
    using namespace qmtest;
    const BrokenStart cases[] = {
        // The reader of standard output is gone before the banner: the first
        // write fails with EPIPE instead of killing the process by SIGPIPE.
        {"stdout-unread", kStdoutUnread, 1, "output(): Broken pipe\n"},
        // A closed standard output fails like any other; the log must not
        // take its number and receive the raw output.
        {"stdout-closed", kStdoutClosed, 1, "output(): Bad file descriptor\n"},
        // Nor may the log take a closed standard error, or the failure
        // message would be written into it.
        {"stderr-closed", kStderrClosed | kStdoutUnread, 1, ""},
        // A closed standard input is end of input: the engine ends as on "quit".
        {"stdin-closed", kStdinClosed, 0, ""},
    };
    const fs::path errFile = dir / "stderr.txt";
    for (const BrokenStart& c : cases) {
        SCOPED_TRACE(c.name);
        const bool errToFile = !(c.broken & kStderrClosed);
        fs::remove(errFile);
        auto engine = start({}, {c.broken, errToFile ? errFile : fs::path()});
        EXPECT_EQ(engine->waitExit(milliseconds(5000)), c.status);
        EXPECT_EQ(engine->endSignal, 0);
        if (errToFile) {
            EXPECT_EQ(readFile(errFile), c.stderrText);
        }
        const std::string log = readFile(dir / "run" / "qm-6c.Turbo2xaR3.txt");
        EXPECT_TRUE(onlyLogRecords(log)) << log;
        if (c.status == 0) {
            EXPECT_NE(engine->output().find(kBannerLine), std::string::npos);
            EXPECT_NE(log.find(std::string("> ") + kBannerLine), std::string::npos) << log;
        }
    }
}

// With standard error closed the engine plays on; none of the three
// standard numbers may belong to the log while it runs.
TEST_F(EngineE2E, TheLogNeverTakesAStandardDescriptor) {
    auto engine = start({}, {qmtest::kStderrClosed, {}});
    ASSERT_TRUE(engine->waitForOutput(kBannerLine));
    const fs::path log = fs::canonical(dir / "run" / "qm-6c.Turbo2xaR3.txt");
    const std::string fds = "/proc/" + std::to_string(engine->pid) + "/fd/";
    for (int fd = 0; fd <= 2; ++fd) {
        std::error_code error;
        EXPECT_NE(fs::read_symlink(fds + std::to_string(fd), error), log) << "fd " << fd;
    }
    engine->send("tellics still-here\nquit\n");
    EXPECT_EQ(engine->waitExit(milliseconds(3000)), 0);
    EXPECT_NE(engine->output().find("tellics still-here"), std::string::npos);
}

}  // namespace
