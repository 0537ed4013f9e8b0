// Long lines: a take into a kLineSize buffer keeps the head of an over-long
// line, a take into a string gets it whole, and the UCI front end, which the
// console hands whole lines, reads the position line of a long game whole,
// also when it comes during a search or through the reader thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "protocol/frontend.h"
#include "protocol/uci.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "core/console.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "support/coords.h"
#include "support/legal.h"
#include "support/engine.h"

namespace {

using qmtest::captured;

std::string takeCut() {
    char buffer[kLineSize];
    if (takeLine(buffer) < 0) return "<none>";
    return buffer;
}

std::string takeWhole() {
    std::string line;
    if (takeLine(line) < 0) return "<none>";
    return line;
}

class LineTakeTest : public ::testing::Test {
protected:
    void SetUp() override { resetQueueForTests(); }
    void TearDown() override { resetQueueForTests(); }
};

// Feeds text as the reader would, taking lines whenever the queue is full
// (the test feeder cannot wait), and returns the lines in order.
std::vector<std::string> feedAndTake(const std::string& text, std::string (*take)()) {
    std::vector<std::string> lines;
    std::size_t fed = 0;
    for (int guard = 0; guard < 1000 && fed < text.size(); ++guard) {
        fed += feedInput(text.c_str() + fed, text.size() - fed);
        for (std::string l = take(); l != "<none>"; l = take()) lines.push_back(l);
    }
    EXPECT_EQ(fed, text.size());
    return lines;
}

TEST_F(LineTakeTest, IntoABufferAnOverlongLineKeepsItsHead) {
    const auto lines = feedAndTake(std::string(1500, 'a') + "\nnext\n", takeCut);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(kLineSize - 1, 'a'));
    EXPECT_EQ(lines[1], "next");
}

TEST_F(LineTakeTest, IntoAStringEveryLineComesWhole) {
    for (const int length : {0, 5, kLineSize - 2, kLineSize - 1, kLineSize, 2 * kQueueSize + 1, 20000, 100000}) {
        std::string text;
        for (int i = 0; i < length; ++i) text += char('a' + i % 26);
        const auto lines = feedAndTake(text + "\nafter\n", takeWhole);
        ASSERT_EQ(lines.size(), 2u) << length;
        EXPECT_EQ(lines[0], text) << length;
        EXPECT_EQ(lines[1], "after") << length;
    }
}

class UciLongLineTest : public qmtest::UciFrontendTest {
protected:
    void SetUp() override {
        qmtest::UciFrontendTest::SetUp();
        char uci[] = "uci";
        frontendInputLine(uci);
        captured.clear();
    }
    // Feeds text as the reader would, the engine's polls taking its lines
    // between feeds; true once all of it went in within `polls` polls.
    static bool feedWhilePolling(const std::string& text, int polls) {
        std::size_t fed = 0;
        for (int guard = 0; guard < polls && fed < text.size(); ++guard) {
            fed += feedInput(text.c_str() + fed, text.size() - fed);
            pollInput();
        }
        return fed == text.size();
    }
};

TEST_F(UciLongLineTest, APositionLineOfALongGameIsReadWhole) {
    std::string line = "position startpos moves";
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const int plies = 240;  // about 1200 characters
    for (int i = 0; i < plies; ++i) line += std::string(" ") + shuffle[i % 4];
    line += " e2e4";
    ASSERT_GT(line.size(), std::size_t(2 * kLineSize));
    const std::string text = line + "\ngo depth 2\n";
    ASSERT_TRUE(feedWhilePolling(text, 100));
    EXPECT_EQ(gameBoard.ply, plies + 2) << captured;
    EXPECT_EQ(gameBoard.sideToMove, kBlack);
    EXPECT_EQ(captured.find("info string"), std::string::npos) << captured;
    EXPECT_NE(captured.find("bestmove "), std::string::npos) << captured;
}

// The position line of a game longer than the Board holds (twice over) is
// replayed whole and searched: the GUI gets a legal best move.
TEST_F(UciLongLineTest, AGameLongerThanTheBoardHoldsIsPlayedOn) {
    std::string line = "position startpos moves";
    const int plies = 2 * kLastGamePly + 1;
    for (int i = 0; i < plies; ++i) line += std::string(" ") + qmtest::knightShuffle(i);
    const std::string text = line + "\ngo depth 2\n";
    ASSERT_TRUE(feedWhilePolling(text, 1000));
    EXPECT_EQ(gameBoard.gamePly(), plies + 1);
    EXPECT_EQ(captured.find("info string"), std::string::npos) << captured;
    const std::size_t at = captured.find("bestmove ");
    ASSERT_NE(at, std::string::npos) << captured;
    const std::string best = captured.substr(at + 9, captured.find_first_of(" \n", at + 9) - at - 9);
    EXPECT_TRUE(isLegalMove(gameBoard, qmtest::findLegalMove(gameBoard, best))) << best;
}

// An SOH byte is dropped: a line ending in one is the line without it, and
// at the end of input the "quit" still comes.
TEST_F(UciLongLineTest, AnSohByteAtTheEndOfALineJoinsNothing) {
    const std::string marked = "isready\x01\n";
    feedInput((marked + "isready\n").c_str());
    pollInput();
    EXPECT_EQ(qmtest::countOf(captured, "readyok\n"), 2) << captured;
    EXPECT_EQ(captured.find("info string"), std::string::npos) << captured;
    feedInput(marked.c_str());
    feedEndOfInput();
    pollInput();
    pollInput();
    EXPECT_EQ(qmtest::exitStatus, 0) << captured;
}

// The UCI front end reading standard input through the reader thread, with
// a pipe in its place; a writer thread plays the GUI (the reader waits for
// room in the queue, so the pipe fills and the writer blocks meanwhile).
class UciReaderTest : public UciLongLineTest {
protected:
    void SetUp() override {
        UciLongLineTest::SetUp();
        std::signal(SIGPIPE, SIG_IGN);  // a write to a closed pipe fails instead
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        savedIn = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        writeEnd = fds[1];
        startReader();
    }
    void TearDown() override {
        // Closing the read end ends a write still blocked on a full pipe.
        stopReader();
        dup2(savedIn, 0);
        close(savedIn);
        if (writer.joinable()) writer.join();
        close(writeEnd);
        UciLongLineTest::TearDown();
    }
    void sendFromAThread(std::string text) {
        writer = std::thread([this, text = std::move(text)] {
            for (std::size_t off = 0; off < text.size();) {
                const ssize_t n = write(writeEnd, text.data() + off, text.size() - off);
                if (n <= 0) return;
                off += std::size_t(n);
            }
        });
    }
    // Polls as the main loop does until `count` bestmoves came or 20 s passed.
    void pollForBestmoves(int count) {
        const auto start = std::chrono::steady_clock::now();
        while (qmtest::countOf(captured, "bestmove ") < count &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            waitForInputFor(kInputWaitMs);
    }
    int savedIn = -1;
    int writeEnd = -1;
    std::thread writer;
};

// Padding between the words makes the line long without making the game
// long; only the whole line ends with the moves after it.
std::string paddedPositionLine(std::size_t padding) {
    return "position startpos moves e2e4" + std::string(padding, ' ') + "e7e5 g1f3";
}

TEST_F(UciReaderTest, AHundredKilobytePositionLineArrivesWhole) {
    const std::string line = paddedPositionLine(100000);
    ASSERT_GT(line.size(), std::size_t(100000));
    sendFromAThread(line + "\ngo depth 2\n");
    pollForBestmoves(1);
    EXPECT_EQ(qmtest::countOf(captured, "bestmove "), 1) << captured;
    EXPECT_EQ(gameBoard.ply, 4);
    EXPECT_EQ(gameBoard.sideToMove, kBlack);
    EXPECT_EQ(captured.find("info string"), std::string::npos) << captured;
}

// position and go during a search wait for its bestmove; a long position
// line waits whole (longer than the room a waiting command starts with).
TEST_F(UciReaderTest, ALongPositionLineDuringASearchWaitsWhole) {
    const std::string line = paddedPositionLine(40000);
    sendFromAThread(line + "\ngo depth 2\nstop\n");
    char go[] = "go infinite";
    frontendInputLine(go);
    pollForBestmoves(2);
    EXPECT_EQ(qmtest::countOf(captured, "bestmove "), 2) << captured;
    EXPECT_EQ(gameBoard.ply, 4);
    EXPECT_EQ(captured.find("info string"), std::string::npos) << captured;
}

}  // namespace
