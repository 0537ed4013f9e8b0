// The BGPN reader: tokens, groups, labels of both boards, results and the end
// of the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testing/bgpn.h"

namespace {

// A real stream holding the text, read from its start.
class GameText {
public:
    // The rewind does two jobs: it returns to the start, and C requires a repositioning or flush
    // between writing to a stream and reading from it.
    explicit GameText(const std::string& text) : file_(std::tmpfile()) {
        std::fputs(text.c_str(), file_);
        std::rewind(file_);
    }
    // Closing a stream made by tmpfile also deletes its file, so nothing is left on disk.
    ~GameText() { std::fclose(file_); }
    // Lends the stream without giving it up: callers must not close it. The read position carries
    // over from one call to the next.
    std::FILE* get() { return file_; }

private:
    std::FILE* file_;
};

// What one call of readBgpnMove gave: the text left in the buffer together with the return value.
// Both are needed, since "OVER" comes with 0 after a result token and with -1 at the end of the
// file.
struct Read {
    std::string text;
    int result;
    bool operator==(const Read& o) const { return text == o.text && result == o.result; }
};

// Lets a failed comparison of vectors show the texts and results rather than raw bytes.
std::ostream& operator<<(std::ostream& os, const Read& r) { return os << "{\"" << r.text << "\", " << r.result << "}"; }

// Every read up to and including the first "OVER".
std::vector<Read> readAll(const std::string& game, char letter = 'A') {
    GameText file(game);
    std::vector<Read> reads;
    char text[kBgpnTokenSize];
    // The limit of 100 reads turns a reader that never reports "OVER" into a failed comparison
    // instead of an endless loop.
    for (int guard = 0; guard < 100; ++guard) {
        int result = readBgpnMove(file.get(), letter, text);
        // The text is copied into a string because the next read overwrites the buffer. Storing
        // comes before the test for "OVER", so that entry is part of what the cases compare.
        reads.push_back({text, result});
        if (reads.back().text == "OVER") break;
    }
    return reads;
}

// Splits the whole text with the token reader alone, without any handling of labels or results. An
// empty token marks the end of the file and is not stored.
std::vector<std::string> tokens(const std::string& text) {
    GameText file(text);
    std::vector<std::string> all;
    char token[kBgpnTokenSize];
    for (readBgpnToken(file.get(), token); token[0]; readBgpnToken(file.get(), token)) all.push_back(token);
    return all;
}

TEST(BgpnMoveTest, ReadsTheMovesOfOneBoard) {
    struct Case {
        const char* why;
        std::string game;
        char letter;
        // Lists the closing "OVER" entry too, so a case also fixes how the game ended.
        std::vector<Read> expected;
    };
    const std::string header = "[Event \"Club night\"]\n[Site \"Here\"]\n";
    // Several rows differ only in what follows the last token. In "1A. e4 1a.\n" the label is
    // complete, so a move is looked for and comes back empty with 0, and the next read gives
    // "OVER" with -1. Without the newline the label itself runs into the end of the file and goes
    // unused, so "OVER" follows e4 directly. A move or a result in that last place still counts.
    const Case cases[] = {
        {"result token ends the game", header + "1A. e4 1B. d4 1a. e5 1b. d5 1-0\n", 'A',
         {{"e4", 0}, {"e5", 0}, {"OVER", 0}}},
        {"no result: end of file", header + "1A. e4 1B. d4 1a. e5 1b. d5\n", 'A',
         {{"e4", 0}, {"e5", 0}, {"OVER", -1}}},
        {"board B", header + "1A. e4 1B. d4 1a. e5 1b. d5 0-1\n", 'B', {{"d4", 0}, {"d5", 0}, {"OVER", 0}}},
        {"lower-case letter asked", "1A. e4 1a. e5 1/2-1/2\n", 'a', {{"e4", 0}, {"e5", 0}, {"OVER", 0}}},
        {"draw result", "1A. e4 1/2-1/2\n", 'A', {{"e4", 0}, {"OVER", 0}}},
        {"comment holding a number is skipped whole", "{ 12A. Qh5 was the idea } 1A. e4\n", 'A',
         {{"e4", 0}, {"OVER", -1}}},
        {"comment joined to its words", "{12A.Qh5}\n1A. e4\n", 'A', {{"e4", 0}, {"OVER", -1}}},
        {"plain one-board numbering gives nothing", "1. e4 e5 2. Nf3\n", 'A', {{"OVER", -1}}},
        {"asterisk and annotations are skipped", "1A. e4 ! 1a. e5 ?? *\n", 'A',
         {{"e4", 0}, {"e5", 0}, {"OVER", -1}}},
        {"a move as the very last token is still read", "1A. e4 1a. e5", 'A', {{"e4", 0}, {"e5", 0}, {"OVER", -1}}},
        {"a result as the very last token", "1A. e4 1-0", 'A', {{"e4", 0}, {"OVER", 0}}},
        {"another last token runs into the end of file", "1A. e4 1B. d4", 'A', {{"e4", 0}, {"OVER", -1}}},
        {"file ends right after a label", "1A. e4 1a.\n", 'A', {{"e4", 0}, {"", 0}, {"OVER", -1}}},
        {"a label as the very last token is not used", "1A. e4 1a.", 'A', {{"e4", 0}, {"OVER", -1}}},
        {"labels without a period, signs, octal", "1A e4 +1a e5 07A d4 -2a d5\n", 'A',
         {{"e4", 0}, {"e5", 0}, {"d4", 0}, {"d5", 0}, {"OVER", -1}}},
        {"the label's number is not compared", "9A. e4 3a. e5\n", 'A', {{"e4", 0}, {"e5", 0}, {"OVER", -1}}},
        {"a letter without a number is no label", "A. e4 1C. Nf3 1A. d4\n", 'A', {{"d4", 0}, {"OVER", -1}}},
        {"tabs and CRLF line ends", "[Event \"x\"]\r\n1A.\te4\r\n1a.\te5\r\n1-0\r\n", 'A',
         {{"e4", 0}, {"e5", 0}, {"OVER", 0}}},
        {"empty file", "", 'A', {{"OVER", -1}}},
        {"only white space", "  \n\t\n", 'A', {{"OVER", -1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(readAll(c.game, c.letter), c.expected) << c.why;
}

// An opening bracket or brace without its partner swallows the rest of the file. In the first case
// that includes 1A. e4, so no move comes out; in the second, e4 was read before the brace and is
// kept.
TEST(BgpnMoveTest, UnterminatedGroupIsReportedOnStderrAndEndsTheFile) {
    struct Case {
        std::string game;
        const char* message;
        std::vector<Read> expected;
    };
    const Case cases[] = {
        {"[Event \"never closed\n1A. e4\n", "Error parsing BGPN file, unterminated [\n", {{"OVER", -1}}},
        {"1A. e4 { a comment that runs on\n1a. e5\n", "Error parsing BGPN file, unterminated {\n",
         {{"e4", 0}, {"OVER", -1}}},
        {"1A. e4 [", "Error parsing BGPN file, unterminated [\n", {{"e4", 0}, {"OVER", -1}}},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The reading has to happen between starting the capture and fetching it, as the message
        // is written while the group is read. The comparison is exact, so a message printed twice
        // would fail as well.
        std::vector<Read> reads = readAll(c.game);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.game;
        EXPECT_EQ(reads, c.expected) << c.game;
    }
}

// A group comes back as a single token: its words are joined with one space after each, the last
// included, and white space right after the opening sign is dropped. So "{ one\ntwo }" becomes
// "{one two } ", with the line break turned into a space.
TEST(BgpnTokenTest, WordsAndGroups) {
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"1A. e4\n", {"1A.", "e4"}},
        {"  spaced \t out\n\n", {"spaced", "out"}},
        {"[Event \"Club night\"]", {"[Event \"Club night\"] "}},
        {"[ Event \"x\" ]\n1A.", {"[Event \"x\" ] ", "1A."}},
        {"{a}{b} c", {"{a}{b} ", "c"}},  // the closing word ends the group
        {"{ one\ntwo }", {"{one two } "}},
        {"[]", {"[] "}},
        {"{ [ nested ] } e4", {"{[ nested ] } ", "e4"}},
        {"word{ x }", {"word{", "x", "}"}},  // a brace inside a word opens nothing
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(BgpnTokenTest, OverlongWordsAndGroupsStayInsideTheBuffer) {
    const std::string longWord(2000, 'x');
    // The group is 1308 characters long, made of several words, so the limit has to hold across
    // the joined words and not just within one. It must stay longer than the buffer for the length
    // check below to mean anything.
    const std::string longGroup = "{" + std::string(300, 'a') + " " + std::string(300, 'b') + " " +
                                  std::string(700, 'c') + " end}";
    GameText file(longWord + " 1A. e4 " + longGroup + " 1a. e5\n");
    // Guard bytes around the buffer catch any write past its end.
    struct {
        char text[kBgpnTokenSize];
        // Char arrays need no padding, so these bytes start right behind the text and an overrun
        // lands here first.
        char guard[64];
    } buffer;
    // A non-zero fill also reveals a terminating zero written one place too far.
    std::memset(buffer.guard, 'G', sizeof buffer.guard);

    readBgpnToken(file.get(), buffer.text);
    // One place of the buffer is kept for the terminating zero, hence the size less one.
    EXPECT_EQ(std::string(buffer.text), longWord.substr(0, kBgpnTokenSize - 1));
    readBgpnToken(file.get(), buffer.text);
    EXPECT_STREQ(buffer.text, "1A.");  // the rest of the long word was passed over
    readBgpnToken(file.get(), buffer.text);
    EXPECT_STREQ(buffer.text, "e4");
    readBgpnToken(file.get(), buffer.text);
    EXPECT_EQ(std::strlen(buffer.text), std::size_t(kBgpnTokenSize - 1));
    EXPECT_EQ(buffer.text[0], '{');  // still recognisable as a group
    readBgpnToken(file.get(), buffer.text);
    EXPECT_STREQ(buffer.text, "1a.");  // the whole group was read
    // Checked after the last read into this buffer, so it covers the long word, the long group and
    // the short tokens between them.
    for (char g : buffer.guard) ASSERT_EQ(g, 'G');

    // Through readBgpnMove: the long tokens are skipped and the moves come out.
    EXPECT_EQ(readAll(longWord + " 1A. e4 " + longGroup + " 1a. e5\n"),
              (std::vector<Read>{{"e4", 0}, {"e5", 0}, {"OVER", -1}}));
    // A long move text is cut, never overflowing.
    EXPECT_EQ(readAll("1A. " + longWord + "\n"),
              (std::vector<Read>{{longWord.substr(0, kBgpnTokenSize - 1), 0}, {"OVER", -1}}));
}

}  // namespace
