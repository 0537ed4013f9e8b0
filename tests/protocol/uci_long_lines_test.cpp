// Long UCI lines: the console's split mode hands an over-long line over in
// marked pieces (and changes nothing while off), and the UCI front end joins
// them, so a position line of a long game is read whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "protocol/frontend.h"
#include "protocol/uci.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "shell/console.h"
#include "support/engine.h"

namespace {

using qmtest::captured;

std::string take() {
    char buffer[kLineSize];
    if (takeLine(buffer) < 0) return "<none>";
    return buffer;
}

class SplitModeTest : public ::testing::Test {
protected:
    void SetUp() override { resetQueueForTests(); }
    void TearDown() override {
        setSplitLongLines(false);
        resetQueueForTests();
    }
};

// Feeds text as the reader would, taking lines whenever the ring is full
// (the test feeder cannot wait), and returns the lines in order.
std::vector<std::string> feedAndTake(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t fed = 0;
    for (int guard = 0; guard < 1000 && fed < text.size(); ++guard) {
        fed += feedInput(text.c_str() + fed, text.size() - fed);
        for (std::string l = take(); l != "<none>"; l = take()) lines.push_back(l);
    }
    EXPECT_EQ(fed, text.size());
    return lines;
}

TEST_F(SplitModeTest, OffAnOverlongLineKeepsItsHeadAsBefore) {
    const auto lines = feedAndTake(std::string(1500, 'a') + "\nnext\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(kLineSize - 1, 'a'));
    EXPECT_EQ(lines[1], "next");
}

TEST_F(SplitModeTest, OnLinesAreCutIntoMarkedPiecesAtTheirLimit) {
    setSplitLongLines(true);
    const int piece = kLineSize - 2;
    struct Case {
        int length;
        int pieces;  // lines handed over, the last one unmarked
    } cases[] = {{0, 1}, {5, 1}, {piece - 1, 1}, {piece, 1}, {piece + 1, 2}, {2 * piece, 2}, {2 * piece + 1, 3},
                 {7 * piece + 3, 8}};
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < c.length; ++i) text += char('a' + i % 26);
        const auto lines = feedAndTake(text + "\nafter\n");
        ASSERT_EQ(int(lines.size()), c.pieces + 1) << c.length;
        std::string joined;
        for (int i = 0; i < c.pieces; ++i) {
            std::string p = lines[i];
            if (i < c.pieces - 1) {
                ASSERT_EQ(int(p.size()), piece + 1) << c.length;
                ASSERT_EQ(p.back(), kLineContinues) << c.length;
                p.pop_back();
            } else {
                ASSERT_TRUE(p.empty() || p.back() != kLineContinues) << c.length;
            }
            joined += p;
        }
        EXPECT_EQ(joined, text) << c.length;
        EXPECT_EQ(lines.back(), "after") << c.length;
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
};

TEST_F(UciLongLineTest, APositionLineOfALongGameIsReadWhole) {
    std::string line = "position startpos moves";
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const int plies = 240;  // about 1200 characters
    for (int i = 0; i < plies; ++i) line += std::string(" ") + shuffle[i % 4];
    line += " e2e4";
    ASSERT_GT(line.size(), std::size_t(2 * kLineSize));
    const std::string text = line + "\ngo depth 2\n";
    std::size_t fed = 0;
    for (int guard = 0; guard < 100 && fed < text.size(); ++guard) {
        fed += feedInput(text.c_str() + fed, text.size() - fed);
        pollInput();
    }
    ASSERT_EQ(fed, text.size());
    EXPECT_EQ(gameBoard.getPly(), plies + 2) << captured;
    EXPECT_EQ(gameBoard.getSideToMove(), kBlack);
    EXPECT_EQ(captured.find("info string"), std::string::npos) << captured;
    EXPECT_NE(captured.find("bestmove "), std::string::npos) << captured;
}

// A line ending in the byte of the console's piece mark used to be taken as
// the first piece of a longer line: the next line was glued to it, and at
// the end of input the "quit" was, so the engine never ended.
TEST_F(UciLongLineTest, AMarkByteAtTheEndOfALineJoinsNothing) {
    const std::string marked = std::string("isready") + kLineContinues + "\n";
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

}  // namespace
