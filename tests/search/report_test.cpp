// The engine's own dialect of the search reports: each kind of SearchInfo as
// protocol 1 and protocol 2 print it, byte for byte.
#include "search/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search.h"
#include "support/coords.h"

namespace {

using qmtest::sq;

std::string written;
void collect(const char* text) { written += text; }

std::string xboardText(const SearchInfo& info, bool protocol2, bool xboard) {
    written.clear();
    writeXboardReport(info, XboardDialect{protocol2, xboard}, collect);
    return written;
}

Move move(const char* from, const char* to, PieceType piece, PieceType promotion = kEmpty) {
    return makeMoveWord(sq(from), sq(to), piece, promotion);
}

const Move kOpening[kShownMoves] = {
    move("e2", "e4", kPawn),   move("e7", "e5", kPawn),   move("g1", "f3", kKnight),
    move("b8", "c6", kKnight), move("f1", "c4", kBishop), move("g8", "f6", kKnight),
    move("d2", "d3", kPawn),   move("f8", "c5", kBishop), move("e1", "g1", kKing),
};
// Twelve moves: protocol 1 shows nine and " ..", protocol 2 the whole line.
const Move kLongLine[12] = {
    kOpening[0], kOpening[1], kOpening[2], kOpening[3], kOpening[4], kOpening[5], kOpening[6], kOpening[7],
    kOpening[8], move("c2", "c3", kPawn),  move("e8", "g8", kKing),  move("d1", "e2", kQueen),
};
const Move kPromotionAndDrop[2] = {move("e7", "e8", kPawn, kQueen), makeDropWord(kKnight, sq("f7"))};

const std::string kNoMoves(5 * kShownMoves, ' ');

struct Case {
    const char* what;
    SearchInfo info;
    bool xboard;
    std::string protocol1, protocol2;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    // Thinking lines: the time field counts since the last line in protocol
    // 1, since the search began in protocol 2; the missing moves are padded.
    all.push_back(
        {"two moves",
         {.depth = 5, .score = 34, .elapsedMs = 1234, .sinceLineMs = 560, .nodes = 98765, .pv = kOpening, .pvCount = 2},
         true,
         "  5      34     56    98765 e2e4 e7e5 " + std::string(35, ' ') + "\n",
         "  5      34    123    98765 e2e4 e7e5 " + std::string(35, ' ') + "\n"});
    // Nine moves end in " .."; an analysis line of the first 200 ms ends in
    // "\r" for a terminal, never for protocol 2. A mate in 3 reads 100003 there.
    all.push_back({"mate in 3, nine moves",
                   {.depth = 12,
                    .score = 29970,
                    .elapsedMs = 90,
                    .sinceLineMs = 150,
                    .nodes = 4000000,
                    .pv = kOpening,
                    .pvCount = 9,
                    .analysing = true},
                   true,
                   " 12   29970     15  4000000 e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 e1g1  ..\r",
                   " 12  100003      9  4000000 e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 e1g1 \n"});
    all.push_back({"twelve moves",
                   {.depth = 14, .score = 55, .elapsedMs = 2500, .sinceLineMs = 700, .nodes = 123456,
                    .pv = kLongLine, .pvCount = 12},
                   false,
                   " 14      55     70   123456 e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 e1g1  ..\n",
                   " 14      55    250   123456 e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 e1g1 c2c3 e8g8 d1e2 \n"});
    // Mated in 2 is -100002 in protocol 2; a line of 200 ms or more ends in "\n".
    all.push_back({"mated in 2, no line",
                   {.depth = 4, .score = -29980, .elapsedMs = 3000, .sinceLineMs = 200, .nodes = 7, .analysing = true},
                   true,
                   "  4  -29980     20        7 " + kNoMoves + "\n",
                   "  4  -100002    300        7 " + kNoMoves + "\n"});
    all.push_back({"promotion and drop",
                   {.depth = 3, .score = -20, .nodes = 12, .pv = kPromotionAndDrop, .pvCount = 2},
                   true,
                   "  3     -20      0       12 e7e8Q N@f7 " + std::string(35, ' ') + "\n",
                   "  3     -20      0       12 e7e8Q N@f7 " + std::string(35, ' ') + "\n"});

    // The position has no move: mated now, no mate distance to show.
    all.push_back({"no move",
                   {.kind = ReportKind::NoMove, .score = kNoScore},
                   true,
                   "  0 -32000       0        0  #-0   \n",
                   "  0 -100000       0        0  #-0   \n"});

    // Protocol-2 GUIs would show the table's stand-in as a line of no nodes.
    SearchInfo hashed{.kind = ReportKind::AlreadySearched, .depth = 7, .score = -15, .move = kOpening[2]};
    all.push_back({"already searched", hashed, true, "  7     -15      0       0  g1f3 <already searched>\n", ""});
    hashed.score = 29990;  // a mate in 1
    all.push_back({"already searched mate", hashed, true, "  7   29990      0       0  g1f3 <already searched>\n", ""});

    const SearchInfo status{
        .kind = ReportKind::Status, .sinceLineMs = 4567, .nodes = 321, .ttFullPercent = 7, .move = kOpening[2]};
    // Protocol 2 has "." for it: its GUIs would glue the blank-led line onto the last thinking line.
    all.push_back(
        {"status", status, true, "               456      321  searching: g1f3 ..   ( HT:  7 percent )\r", ""});

    // The summary of a game's move search, in both dialects alike; a result
    // without it writes nothing.
    SearchInfo result{.kind = ReportKind::Result,
                      .depth = 8,
                      .score = 25,
                      .elapsedMs = 1234,
                      .nodes = 1000,
                      .quiesces = 200,
                      .ttHits = 30,
                      .ttFullPercent = 4,
                      .pv = kOpening,
                      .pvCount = 3,
                      .move = kOpening[0],
                      .allottedMs = 5000};
    const std::string summary =
        "\nFound move: e2e4 +25 fply: 7  searches: 1000 quiesces: 200 \n"
        "            T-hits: 30 T-full: 4 (percent)\n"
        "Time      : Time Alloc: 5000 Clock Ticks Used (in Thousands): 1234\n\n\n";
    result.summary = true;
    all.push_back({"summary", result, true, summary, summary});
    result.score = -29990;  // the summary shows the search's own score
    all.push_back({"summary of a mated side", result, true,
                   "\nFound move: e2e4 -29990 fply: 7  searches: 1000 quiesces: 200 \n"
                   "            T-hits: 30 T-full: 4 (percent)\n"
                   "Time      : Time Alloc: 5000 Clock Ticks Used (in Thousands): 1234\n\n\n",
                   "\nFound move: e2e4 -29990 fply: 7  searches: 1000 quiesces: 200 \n"
                   "            T-hits: 30 T-full: 4 (percent)\n"
                   "Time      : Time Alloc: 5000 Clock Ticks Used (in Thousands): 1234\n\n\n"});
    result.summary = false;
    all.push_back({"result without summary", result, true, "", ""});

    // A stopped crazyhouse search whispers its mood, line and breakdown (the
    // tell only in xboard mode), or kibitzes a mate it is sure of.
    SearchInfo whisper{.kind = ReportKind::Whisper,
                       .depth = 9,
                       .score = 120,
                       .pv = kOpening,
                       .pvCount = 2,
                       .mood = ":-|",
                       .breakdown = "(M: +1 D: +2 C: +3 KW: +0 KB: +0 )"};
    all.push_back({"whisper", whisper, true,
                   "\n\ntellics whisper :-|  9: e2e4 e7e5 (M: +1 D: +2 C: +3 KW: +0 KB: +0 )\n",
                   "\n\ntellics whisper :-|  9: e2e4 e7e5 (M: +1 D: +2 C: +3 KW: +0 KB: +0 )\n"});
    all.push_back({"whisper outside xboard", whisper, false, "\n\ne2e4 e7e5 (M: +1 D: +2 C: +3 KW: +0 KB: +0 )\n",
                   "\n\ne2e4 e7e5 (M: +1 D: +2 C: +3 KW: +0 KB: +0 )\n"});
    whisper.pvCount = kShownMoves;
    all.push_back({"whisper of nine moves", whisper, false,
                   "\n\ne2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 e1g1  ..(M: +1 D: +2 C: +3 KW: +0 KB: +0 )\n",
                   "\n\ne2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 e1g1  ..(M: +1 D: +2 C: +3 KW: +0 KB: +0 )\n"});
    whisper.score = 29940;  // mate in 6
    all.push_back({"kibitz", whisper, true, "\ntellics kibitz Mate in 6 moves or less ! \n",
                   "\ntellics kibitz Mate in 6 moves or less ! \n"});
    all.push_back({"kibitz outside xboard", whisper, false, "", ""});
    whisper.score = 29960;  // mate in 4 or nearer: no kibitz
    all.push_back({"short mate", whisper, true, "", ""});
    return all;
}

TEST(XboardReport, EveryKindInBothProtocols) {
    for (const Case& c : cases()) {
        EXPECT_EQ(xboardText(c.info, false, c.xboard), c.protocol1) << c.what;
        EXPECT_EQ(xboardText(c.info, true, c.xboard), c.protocol2) << c.what;
    }
}

TEST(XboardReport, ShownScoreConvertsMatesForProtocolTwoOnly) {
    const struct {
        int score, protocol1, protocol2;
    } cases[] = {{0, 0, 0},
                 {19999, 19999, 19999},
                 {-19999, -19999, -19999},
                 {29990, 29990, 100001},
                 {-29990, -29990, -100001},
                 {29700, 29700, 100030},
                 {-29995, -29995, -100001}};
    for (const auto& c : cases) {
        EXPECT_EQ(shownScore(c.score, false), c.protocol1) << c.score;
        EXPECT_EQ(shownScore(c.score, true), c.protocol2) << c.score;
    }
}

}  // namespace
