// The console channel: output and its sink, the dialogue log, the result
// lines, the input queue and its polls, the reader thread over a real pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "support/counting_new.h"

namespace {

std::string captured;
void captureSink(const char* text, std::size_t length) { captured.append(text, length); }

std::vector<std::string> lines;
void collectLine(char* line) { lines.emplace_back(line); }

std::vector<int> exits;
void recordExit(int status) { exits.push_back(status); }

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        captured.clear();
        lines.clear();
        exits.clear();
        setOutputSink(captureSink);
        setExitHook(recordExit);
        setLineHandler(collectLine);
        resetQueueForTests();
        resetAllSettings();
        pollPassHook = nullptr;
        inputHoldHook = nullptr;
        closeLog();
    }
    void TearDown() override {
        closeLog();
        resetQueueForTests();
        setOutputSink(nullptr);
        setExitHook(nullptr);
        setLineHandler(nullptr);
        pollPassHook = nullptr;
        inputHoldHook = nullptr;
        if (!logPath.empty()) std::remove(logPath.c_str());
    }
    std::string openTempLog() {
        char name[] = "/tmp/qm-console-log-XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        logPath = name;
        EXPECT_TRUE(openLog(name));
        return logPath;
    }
    std::string logText() {
        std::fflush(logFile);
        std::ifstream in(logPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string logPath;
};

TEST_F(ConsoleTest, OutputGoesToTheSinkWhole) {
    output("move e2e4\n");
    outputf("%d %s\n", 42, "nodes");
    EXPECT_EQ(captured, "move e2e4\n42 nodes\n");
}

TEST_F(ConsoleTest, AnnounceResultTexts) {
    const std::pair<unsigned, const char*> cases[] = {
        {0, "1-0 {White Mates}\n"},
        {1, "0-1 {Black Mates}\n"},
        {2, "0-1 {White Resigns}\n"},
        {3, "1-0 {Black Resigns}\n"},
        {4, "0-1 {White forfeits on time}\n"},
        {5, "1-0 {Black forteits on time}\n"},
        {6, "1/2-1/2 {Draw because both players ran out of time}\n"},
        {7, "The game ended mysteriously\n"},
        {4000000000u, "The game ended mysteriously\n"},
    };
    for (const auto& [code, text] : cases) {
        captured.clear();
        announceResult(code);
        EXPECT_EQ(captured, text) << "code " << code;
    }
}

TEST_F(ConsoleTest, LogRecordsOutputAndInput) {
    openTempLog();
    output("feature done=1\n");
    output("It is not your move");
    output(" yet\n");
    output("two\nlines");  // a newline anywhere ends the log line
    output("next\n");
    feedInput("usermove e2e4\r\nquit\n");
    pollInput();
    EXPECT_EQ(logText(),
              "> feature done=1\n"
              "> It is not your move yet\n"
              "> two\nlines> next\n"
              "< usermove e2e4\r\n"
              "< quit\n");
    EXPECT_EQ(logAtLineStart, 1);
}

// A note goes to the log alone, on a line of its own: an output line left
// open (a thinking line ended by "\r") is closed first, and its rest gets a
// record of its own.
TEST_F(ConsoleTest, LogNotesStandOnLinesOfTheirOwn) {
    openTempLog();
    logNote("after a whole line");
    output("  5    -80 b2b7\r");
    logNote("inside a line");
    output(" rest\n");
    EXPECT_EQ(logText(),
              "# after a whole line\n"
              "> " "  5    -80 b2b7\r\n"
              "# inside a line\n"
              ">  rest\n");
    EXPECT_EQ(captured, "  5    -80 b2b7\r rest\n");  // the output never sees a note
}

TEST_F(ConsoleTest, NoLogStillWorks) {
    ASSERT_EQ(logFile, nullptr);
    output("hello\n");
    feedInput("a\n");
    EXPECT_EQ(pollInput(), 1);
    EXPECT_EQ(captured, "hello\n");
    EXPECT_EQ(lines, std::vector<std::string>{"a"});
}

TEST_F(ConsoleTest, OpenLogTruncatesAndFailsSoftly) {
    std::string path = openTempLog();
    output("first run\n");
    closeLog();
    ASSERT_TRUE(openLog(path.c_str()));
    output("second\n");
    EXPECT_EQ(logText(), "> second\n");
    closeLog();
    EXPECT_FALSE(openLog("/nonexistent-dir-qm/log.txt"));
    EXPECT_EQ(logFile, nullptr);
}

TEST_F(ConsoleTest, BurstIsInterpretedInOnePassInOrder) {
    feedInput("new\nvariant crazyhouse\r\ngo\n");
    EXPECT_EQ(queuedLineCount(), 3);
    EXPECT_EQ(pollInput(), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"new", "variant crazyhouse\r", "go"}));
    EXPECT_EQ(queuedLineCount(), 0);
    EXPECT_EQ(pollInput(), 0);
}

TEST_F(ConsoleTest, LineWithoutNewlineWaits) {
    feedInput("usermo");
    EXPECT_EQ(pollInput(), 0);
    EXPECT_TRUE(lines.empty());
    feedInput("ve e2e4");
    EXPECT_EQ(pollInput(), 0);
    feedInput("\n");
    EXPECT_EQ(pollInput(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"usermove e2e4"});
}

TEST_F(ConsoleTest, EmptyLinesAreLines) {
    feedInput("\n\nx\n");
    pollInput();
    EXPECT_EQ(lines, (std::vector<std::string>{"", "", "x"}));
}

TEST_F(ConsoleTest, LineCrossingTheEndOfTheRingStaysWhole) {
    const std::string a(300, 'a'), b(150, 'b'), c(200, 'c');
    feedInput((a + "\n" + b + "\n").c_str());
    char buffer[kLineSize];
    ASSERT_EQ(takeLine(buffer), 300);
    EXPECT_EQ(buffer, a);
    // 151 bytes of b are unread at 301..451; c runs past byte 511.
    ASSERT_EQ(feedInput((c + "\n").c_str()), c.size() + 1);
    ASSERT_EQ(takeLine(buffer), 150);
    EXPECT_EQ(buffer, b);
    ASSERT_EQ(takeLine(buffer), 200);
    EXPECT_EQ(buffer, c);
    EXPECT_EQ(queuedLineCount(), 0);
}

TEST_F(ConsoleTest, FullRingRefusesBytesAndKeepsUnreadLines) {
    // Without a reader thread there is nobody to wait: the feeder stops.
    std::string burst;
    for (int i = 0; i < 100; ++i) burst += "line " + std::to_string(i) + "\n";
    std::size_t stored = feedInput(burst.c_str());
    EXPECT_EQ(stored, std::size_t(kQueueSize));
    pollInput();
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i));
    // The rest still arrives whole and in order once there is room.
    std::size_t offset = stored;
    while (offset < burst.size()) {
        std::size_t n = feedInput(burst.c_str() + offset, burst.size() - offset);
        ASSERT_GT(n, 0u);
        offset += n;
        pollInput();
    }
    ASSERT_EQ(lines.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i));
}

TEST_F(ConsoleTest, OverlongLinesAreCutAndLaterLinesStayInStep) {
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    const Case cases[] = {{510, 510}, {511, 511}, {512, 511}, {700, 511}, {5000, 511}};
    for (const Case& c : cases) {
        lines.clear();
        resetQueueForTests();
        std::string longLine;
        for (std::size_t i = 0; i < c.length; ++i) longLine += char('a' + i % 26);
        std::string all = longLine + "\nnext\n";
        std::size_t offset = 0;
        while (offset < all.size()) {
            std::size_t n = feedInput(all.c_str() + offset, all.size() - offset);
            offset += n;
            if (n == 0) pollInput();
        }
        pollInput();
        ASSERT_EQ(lines.size(), 2u) << "length " << c.length;
        EXPECT_EQ(lines[0], longLine.substr(0, c.kept)) << "length " << c.length;
        EXPECT_EQ(lines[1], "next") << "length " << c.length;
    }
}

// The polls cut a line to what the xboard interpreter reads, or (UCI) hand
// it over whole, and a take into a string always gets it whole; a line
// longer than the queue comes in alone and the lines after it follow.
TEST_F(ConsoleTest, LinesAreHandedOverCutOrWhole) {
    struct Case {
        std::size_t length;
        std::size_t cut;
    };
    const Case cases[] = {{0, 0}, {511, 511}, {512, 511}, {1500, 511}, {100000, 511}};
    for (bool whole : {false, true}) {
        for (const Case& c : cases) {
            lines.clear();
            resetQueueForTests();
            setWholeLines(whole);
            std::string longLine;
            for (std::size_t i = 0; i < c.length; ++i) longLine += char('a' + i % 26);
            // Fed with no line taken: the long line fills the queue alone.
            const std::string all = longLine + "\nnext\n";
            std::size_t offset = feedInput(all.c_str(), all.size());
            EXPECT_EQ(offset, c.length + 1 + (c.length < 506 ? 5 : 0)) << c.length;
            while (offset < all.size()) {
                pollInput();
                const std::size_t n = feedInput(all.c_str() + offset, all.size() - offset);
                ASSERT_GT(n, 0u) << c.length;
                offset += n;
            }
            pollInput();
            ASSERT_EQ(lines.size(), 2u) << c.length << " " << whole;
            EXPECT_EQ(lines[0], whole ? longLine : longLine.substr(0, c.cut)) << c.length;
            EXPECT_EQ(lines[1], "next") << c.length;
        }
    }
    setWholeLines(false);
    const std::string hundredKb(100000, 'q');
    feedInput((hundredKb + "\n").c_str());
    std::string taken;
    ASSERT_EQ(takeLine(taken), 100000);
    EXPECT_EQ(taken, hundredKb);
    EXPECT_EQ(takeLine(taken), -1);
    EXPECT_EQ(taken, "");
}

// A line keeps kLongestLine bytes, the rest up to its newline is dropped,
// and the lines after it stay in step.
TEST_F(ConsoleTest, ALineBeyondTheLongestKeptStaysOneLine) {
    setWholeLines(true);
    const std::string head(kLongestLine, 'h');
    const std::string all = head + "tail\nnext\n";
    std::size_t offset = 0;
    for (int guard = 0; guard < 10 && offset < all.size(); ++guard) {
        offset += feedInput(all.c_str() + offset, all.size() - offset);
        pollInput();
    }
    ASSERT_EQ(offset, all.size());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), kLongestLine);
    EXPECT_EQ(lines[0], head);
    EXPECT_EQ(lines[1], "next");
}

// Taking a line moves it out of the queue: a poll that hands lines to a
// handler allocates nothing, in either mode.
std::size_t handedLength = 0;
void noteLength(char* line) { handedLength = std::strlen(line); }

TEST_F(ConsoleTest, APollAllocatesNothing) {
    setLineHandler(noteLength);
    for (bool whole : {false, true}) {
        setWholeLines(whole);
        const std::string line(3000, 'm');
        feedInput((line + "\n").c_str());
        qmtest::allocationCount = 0;
        qmtest::countingAllocations = true;
        const int interpreted = pollInput();
        qmtest::countingAllocations = false;
        EXPECT_EQ(interpreted, 1);
        EXPECT_EQ(qmtest::allocationCount, 0) << whole;
        EXPECT_EQ(handedLength, whole ? 3000u : std::size_t(kLineSize - 1));
    }
    setWholeLines(false);
}

TEST_F(ConsoleTest, ThrottledPollRunsOnThe20002ndCall) {
    feedInput("ping 1\n");
    for (int i = 0; i < 20001; ++i) pollInputThrottled();
    EXPECT_TRUE(lines.empty());
    pollInputThrottled();
    EXPECT_EQ(lines, std::vector<std::string>{"ping 1"});
    // The counter starts over after the pass.
    feedInput("ping 2\n");
    for (int i = 0; i < 20001; ++i) pollInputThrottled();
    EXPECT_EQ(lines.size(), 1u);
    pollInputThrottled();
    EXPECT_EQ(lines.size(), 2u);
    // resetThrottle starts the count again.
    feedInput("ping 3\n");
    for (int i = 0; i < 100; ++i) pollInputThrottled();
    resetThrottle();
    for (int i = 0; i < 20001; ++i) pollInputThrottled();
    EXPECT_EQ(lines.size(), 2u);
    pollInputThrottled();
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(ConsoleTest, PollIntervalSetsTheCallsBetweenPasses) {
    const struct {
        int interval, callsBeforeThePass;
    } cases[] = {{3, 5}, {1, 3}, {0, 3}, {-5, 3}};
    for (const auto& c : cases) {
        resetQueueForTests();
        lines.clear();
        setPollInterval(c.interval);
        feedInput("ping 1\n");
        for (int i = 0; i < c.callsBeforeThePass - 1; ++i) pollInputThrottled();
        EXPECT_TRUE(lines.empty()) << c.interval;
        pollInputThrottled();
        EXPECT_EQ(lines.size(), 1u) << c.interval;
    }
    // The reset puts the program's interval back.
    resetQueueForTests();
    lines.clear();
    feedInput("ping 2\n");
    for (int i = 0; i < kPollInterval + 1; ++i) pollInputThrottled();
    EXPECT_TRUE(lines.empty());
    pollInputThrottled();
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ConsoleTest, NoPollsLeavesTheLinesQueuedUntilTheIntervalIsBack) {
    feedInput("ping 1\n");
    const int previous = setPollInterval(kNoPolls);
    EXPECT_EQ(previous, kPollInterval);
    for (int i = 0; i < 3 * kPollInterval; ++i) pollInputThrottled();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(queuedLineCount(), 1);
    EXPECT_EQ(setPollInterval(previous), kNoPolls);
    for (int i = 0; i < kPollInterval + 2; ++i) pollInputThrottled();
    EXPECT_EQ(lines, std::vector<std::string>{"ping 1"});
}

// What the pass hook saw: how often it ran and how many lines had been
// handled each time.
std::vector<std::size_t> linesAtPass;
void recordPass() { linesAtPass.push_back(lines.size()); }

TEST_F(ConsoleTest, PassHookRunsOnceAtTheStartOfEveryPass) {
    pollPassHook = recordPass;
    linesAtPass.clear();
    feedInput("one\ntwo\n");
    pollInput();
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(linesAtPass, std::vector<std::size_t>{0});
    // Every pass runs it, a pass that finds no line too.
    pollInput();
    EXPECT_EQ(linesAtPass, (std::vector<std::size_t>{0, 2}));
    // The throttled poll runs it only on the calls that make a pass.
    linesAtPass.clear();
    resetThrottle();
    for (int i = 0; i < kPollInterval + 1; ++i) pollInputThrottled();
    EXPECT_TRUE(linesAtPass.empty());
    pollInputThrottled();
    EXPECT_EQ(linesAtPass.size(), 1u);
}

// A handler that itself polls, as a search started by a command does.
void pollingHandler(char* line) {
    lines.emplace_back(line);
    if (std::string(line) == "go") pollInput();
}

TEST_F(ConsoleTest, NestedPollsKeepTheOrder) {
    setLineHandler(pollingHandler);
    feedInput("go\nmove1\nmove2\n");
    pollInput();
    EXPECT_EQ(lines, (std::vector<std::string>{"go", "move1", "move2"}));
}

TEST_F(ConsoleTest, WaitForInputReturnsAfterALine) {
    feedInput("a\nb\n");
    waitForInput();
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

// While the hold hook holds, the polls leave the lines queued (and the end
// of input waits behind them); a wait for a command takes them all the same.
TEST_F(ConsoleTest, HeldLinesStayQueuedExceptForAWaitForACommand) {
    static bool hold = true;
    inputHoldHook = [] { return hold; };
    feedInput("a\nb\n");
    EXPECT_EQ(pollInput(), 0);
    for (int i = 0; i < 20002; ++i) pollInputThrottled();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(queuedLineCount(), 2);
    waitForInput();
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
    feedInput("c\n");
    feedEndOfInput();
    EXPECT_EQ(pollInput(), 0);
    EXPECT_EQ(lines.size(), 2u);
    hold = false;
    pollInput();
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "quit"}));
}

TEST_F(ConsoleTest, EndOfInputCompletesTheLastLineThenQuitsOnce) {
    feedInput("sd 3\nlearn");
    EXPECT_EQ(pollInput(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"sd 3"});
    feedEndOfInput();
    EXPECT_TRUE(inputEnded());
    EXPECT_EQ(pollInput(), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"sd 3", "learn", "quit"}));
    EXPECT_EQ(pollInput(), 0);
    EXPECT_EQ(lines.size(), 3u);
}

// What a computation that does not poll looks at: a complete line, or the
// "quit" still owed for the end of the input; nothing is taken by looking.
TEST_F(ConsoleTest, InputWaitingSeesCompleteLinesAndTheOwedQuit) {
    EXPECT_FALSE(inputWaiting());
    feedInput("perf");
    EXPECT_FALSE(inputWaiting());
    feedInput("t 2\n");
    EXPECT_TRUE(inputWaiting());
    EXPECT_TRUE(inputWaiting());
    EXPECT_EQ(queuedLineCount(), 1);
    pollInput();
    EXPECT_FALSE(inputWaiting());
    feedEndOfInput();
    EXPECT_TRUE(inputWaiting());
    pollInput();
    EXPECT_EQ(lines, (std::vector<std::string>{"perft 2", "quit"}));
    EXPECT_FALSE(inputWaiting());

    resetQueueForTests();
    setQuitAtEndOfInput(false);  // the test modes: the end of input is no quit
    feedEndOfInput();
    EXPECT_FALSE(inputWaiting());
    setQuitAtEndOfInput(true);
}

TEST_F(ConsoleTest, EndOfInputWithoutInterpreterEndsTheProcess) {
    setLineHandler(nullptr);
    feedEndOfInput();
    pollInput();
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(ConsoleTest, EndProcessGoesThroughTheHook) {
    endProcess(0);
    endProcess(1);
    EXPECT_EQ(exits, (std::vector<int>{0, 1}));
}

// On a frozen clock a wait passes its time at once; a line that came since
// the last polling pass cuts it short, lines a hold leaves queued do not.
TEST_F(ConsoleTest, AwaitInputPassesItsTimeUnlessALineCame) {
    freezeClock(1000);
    pollInput();
    awaitInput(10);
    EXPECT_EQ(nowMs(), 1010);
    feedInput("a\n");
    awaitInput(10);
    EXPECT_EQ(nowMs(), 1010);
    pollInput();
    EXPECT_EQ(lines, std::vector<std::string>{"a"});
    static bool hold = true;
    inputHoldHook = [] { return hold; };
    feedInput("b\n");
    pollInput();  // leaves "b" queued
    awaitInput(10);
    EXPECT_EQ(nowMs(), 1020);
    // A wait for a command takes the held line at once.
    EXPECT_EQ(waitForInputFor(10), 1);
    EXPECT_EQ(nowMs(), 1020);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
    // Nothing queued: one wait, then a second pass.
    EXPECT_EQ(waitForInputFor(10), 0);
    EXPECT_EQ(nowMs(), 1030);
    unfreezeClock();
}

TEST_F(ConsoleTest, StoppedQueueHandsOutNothing) {
    feedInput("a\n");
    stopReader();
    EXPECT_EQ(queuedLineCount(), -1);
    EXPECT_EQ(pollInput(), 0);
    waitForInput();  // must not hang once stopped
    EXPECT_TRUE(lines.empty());
}

TEST_F(ConsoleTest, WriteFailureReportsAndEndsWithStatusOne) {
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);  // nobody reads: writes fail with a broken pipe
    int savedOut = dup(1);
    int savedErr = dup(2);
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    dup2(fds[1], 1);
    dup2(errPipe[1], 2);
    setOutputSink(nullptr);
    output("lost\n");
    setOutputSink(captureSink);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    close(fds[1]);
    close(errPipe[1]);
    char err[256] = {};
    ssize_t n = read(errPipe[0], err, sizeof err - 1);
    close(errPipe[0]);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(err).rfind("output(): ", 0), 0u) << err;
    EXPECT_NE(std::string(err).find('\n'), std::string::npos);
    EXPECT_EQ(exits, std::vector<int>{1});
}

// The reader thread over a real pipe in place of standard input.
class ReaderTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        ASSERT_EQ(pipe(fds), 0);
        savedIn = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
    }
    void TearDown() override {
        stopReader();
        if (fds[1] >= 0) close(fds[1]);
        dup2(savedIn, 0);
        close(savedIn);
        ConsoleTest::TearDown();
    }
    void send(const std::string& s) {
        std::size_t off = 0;
        while (off < s.size()) {
            ssize_t n = write(fds[1], s.data() + off, s.size() - off);
            ASSERT_GT(n, 0);
            off += std::size_t(n);
        }
    }
    void closeWriter() {
        close(fds[1]);
        fds[1] = -1;
    }
    // Polls until `count` lines arrived or 5 s passed.
    void pollFor(std::size_t count) {
        auto start = std::chrono::steady_clock::now();
        while (lines.size() < count && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
            pollInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int fds[2] = {-1, -1};
    int savedIn = -1;
};

TEST_F(ReaderTest, LargeBurstLosesNothing) {
    startReader();
    std::string burst;
    const int count = 3000;  // far more than the ring holds
    for (int i = 0; i < count; ++i) burst += "usermove line-" + std::to_string(i) + "\n";
    std::thread writer([&] { send(burst); });
    pollFor(count);
    writer.join();
    ASSERT_EQ(lines.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(lines[i], "usermove line-" + std::to_string(i));
}

// A full queue makes the reader wait: it holds kQueueSize bytes of lines
// (four each here) while nobody takes one, and every line comes once taken.
TEST_F(ReaderTest, AFullQueueMakesTheReaderWaitAndLosesNothing) {
    startReader();
    std::string burst;
    const int count = 1000;
    char text[8];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%03d\n", i);
        burst += text;
    }
    std::thread writer([&] { send(burst); });
    const int full = kQueueSize / 4;
    const auto start = std::chrono::steady_clock::now();
    while (queuedLineCount() < full && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(queuedLineCount(), full);
    pollFor(count);
    writer.join();
    ASSERT_EQ(lines.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%03d", i);
        ASSERT_EQ(lines[i], text);
    }
}

// A last line without its newline comes whole at the end of input, also when
// the queue is full then (the reader waits for room to complete it) and when
// it is longer than the queue.
TEST_F(ReaderTest, EndOfInputCompletesAPartialLineWhole) {
    std::vector<std::string> fullQueue;
    char text[8];
    for (int i = 0; i < kQueueSize / 4 - 1; ++i) {
        std::snprintf(text, sizeof text, "%03d", i);
        fullQueue.push_back(text);
    }
    fullQueue.push_back("abcd");  // its newline is the 513th byte
    const std::vector<std::string> scripts[] = {fullQueue, {"xboard", std::string(100000, 'p')}};
    for (const auto& script : scripts) {
        stopReader();
        lines.clear();
        resetQueueForTests();
        setWholeLines(true);
        int fds2[2];
        ASSERT_EQ(pipe(fds2), 0);
        dup2(fds2[0], 0);
        close(fds2[0]);
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = fds2[1];
        startReader();
        std::string bytes;
        for (const std::string& l : script) bytes += l + "\n";
        bytes.pop_back();
        std::thread writer([&] {
            send(bytes);
            closeWriter();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pollFor(script.size() + 1);
        writer.join();
        std::vector<std::string> expected = script;
        expected.push_back("quit");
        EXPECT_EQ(lines, expected) << script.size();
    }
    setWholeLines(false);
}

TEST_F(ReaderTest, EndOfInputEndsTheReaderAndQuits) {
    startReader();
    send("xboard\nprotover 2");
    closeWriter();
    pollFor(3);
    EXPECT_EQ(lines, (std::vector<std::string>{"xboard", "protover 2", "quit"}));
    EXPECT_TRUE(inputEnded());
}

// A wait on the queue sleeps until the reader completes a line, far before
// its time-out, and takes no processor time to speak of meanwhile.
TEST_F(ReaderTest, AwaitInputWakesForALineWithoutSpinning) {
    startReader();
    pollInput();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        send("wake\n");
    });
    timespec cpu0{}, cpu1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const auto start = std::chrono::steady_clock::now();
    awaitInput(5000);
    const auto waited = std::chrono::steady_clock::now() - start;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    writer.join();
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 20.0);
    pollInput();
    EXPECT_EQ(lines, std::vector<std::string>{"wake"});
}

TEST_F(ReaderTest, StopDoesNotHangOnABlockedRead) {
    startReader();
    send("a\n");
    pollFor(1);
    auto start = std::chrono::steady_clock::now();
    stopReader();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    send("late\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pollInput(), 0);
    EXPECT_EQ(lines, std::vector<std::string>{"a"});
}

}  // namespace

// A NUL byte used to end a line early while the newline count went on, so
// every later line came one command late and a full ring stalled the reader.
TEST_F(ConsoleTest, NulBytesAreDroppedAndLinesStayInStep) {
    const char bytes[] = "xboard\na\0b\n\0\nquit\n";
    EXPECT_EQ(feedInput(bytes, sizeof bytes - 1), sizeof bytes - 1);
    EXPECT_EQ(queuedLineCount(), 4);
    pollInput();
    EXPECT_EQ(lines, (std::vector<std::string>{"xboard", "ab", "", "quit"}));
}

// SOH bytes are dropped like NUL bytes, whether lines are cut or whole.
TEST_F(ConsoleTest, SohBytesAreDroppedInBothModes) {
    for (bool whole : {false, true}) {
        resetQueueForTests();
        lines.clear();
        setWholeLines(whole);
        const std::string bytes = "isready\x01\nqu\x01it\n";
        EXPECT_EQ(feedInput(bytes.data(), bytes.size()), bytes.size());
        pollInput();
        EXPECT_EQ(lines, (std::vector<std::string>{"isready", "quit"})) << whole;
    }
    setWholeLines(false);
}

TEST_F(ConsoleTest, ManyNulLinesNeverFillTheRing) {
    std::string burst;
    for (int i = 0; i < 600; ++i) burst += std::string(1, '\0') + "\n";
    EXPECT_EQ(feedInput(burst.data(), 300), 300u);  // 150 empty lines, 150 bytes of ring
    pollInput();
    EXPECT_EQ(lines.size(), 150u);
    EXPECT_EQ(queuedLineCount(), 0);
}

TEST_F(ConsoleTest, EndOfInputDoesNotQuitWhenSwitchedOff) {
    setQuitAtEndOfInput(false);
    feedInput("sd 3\n");
    feedEndOfInput();
    pollInput();
    pollInput();
    EXPECT_EQ(lines, std::vector<std::string>{"sd 3"});
    EXPECT_TRUE(exits.empty());
    setQuitAtEndOfInput(true);
}
