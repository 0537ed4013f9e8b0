// The engine's own dialect of the search reports: the thinking lines, the
// analysis status line and the summary that xboard GUIs (and a person at a
// terminal) read.
#include "search/report.h"

#include <cstdio>

#include "core/console.h"
#include "notation/notation.h"
#include "search/search.h"

namespace {

// Variation text: a whole line of the search's plies (moves of at most 5
// characters and a space), " .." and the padding of up to 9 missing moves.
constexpr int kVariationSize = 512;
// The moves shown, each followed by a space; `cut` shows at most kShownMoves
// and " .." for a line that long. `padded` fills the room of the missing
// moves so that the lines of an analysis stand in columns.
void variationText(const SearchInfo& info, bool padded, bool cut, char (&line)[kVariationSize]) {
    line[0] = '\0';
    int used = 0;
    const int shown = cut && info.pvCount > kShownMoves ? kShownMoves : info.pvCount;
    for (int i = 0; i < shown && used < kVariationSize - 16; ++i) {
        char text[16];
        moveToText(info.pv[i], text);
        used += std::snprintf(line + used, kVariationSize - used, "%s ", text);
    }
    if (cut && shown == kShownMoves) {
        std::snprintf(line + used, kVariationSize - used, " ..");
        return;
    }
    if (!padded) return;
    for (int k = shown; k < kShownMoves; ++k) used += std::snprintf(line + used, kVariationSize - used, "     ");
}

void writeThinking(const SearchInfo& info, const XboardDialect& d, void (*write)(const char*)) {
    char line[kVariationSize];
    // Protocol-2 GUIs show the whole line.
    variationText(info, true, !d.protocol2, line);
    // The time field: since the last thinking line in the engine's own
    // dialect; protocol-2 GUIs read it as the time since the search began.
    const int cs = (d.protocol2 ? info.elapsedMs : info.sinceLineMs) / 10;
    // The analysis lines of the first 200 ms end in "\r", for a terminal to
    // overwrite, except for protocol-2 GUIs, which read up to "\n".
    const bool overwritten = info.analysing && info.sinceLineMs < 200 && !d.protocol2;
    writef(write, "%3d  %6d  %5d %8lld %s%s", info.depth, shownScore(info.score, d.protocol2), cs, info.nodes, line,
           overwritten ? "\r" : "\n");
}

// A crazyhouse search that was stopped closes with a tell: the mate it has
// seen, or its mood, its line and the evaluation at the line's end.
void writeWhisper(const SearchInfo& info, const XboardDialect& d, void (*write)(const char*)) {
    if (info.score > kMateScoreBound) {
        if (info.score < mateScore(5) && d.xboard)
            writef(write, "\ntellics kibitz Mate in %d moves or less ! \n", (kMateScore - info.score) / kMateStep);
        return;
    }
    char line[kVariationSize];
    variationText(info, false, true, line);
    write("\n\n");
    if (d.xboard) writef(write, "tellics whisper %s %2d: ", info.mood, info.depth);
    write(line);
    write(info.breakdown);
    write("\n");
}

void writeSummary(const SearchInfo& info, void (*write)(const char*)) {
    char text[16];
    moveToText(info.move, text);
    // fply: the plies of the last iteration begun.
    writef(write,
           "\nFound move: %s %+d fply: %d  searches: %lld quiesces: %lld \n"
           "            T-hits: %lld T-full: %d (percent)\n",
           text, info.score, info.depth - 1, info.nodes, info.quiesces, info.ttHits, info.ttFullPercent);
    writef(write, "Time      : Time Alloc: %d Clock Ticks Used (in Thousands): %d\n", info.allottedMs, info.elapsedMs);
    write("\n\n");
}

}  // namespace

// Protocol-2 GUIs read a mate in N moves as 100000 + N and being mated in N
// as -100000 - N; the search scores them +-mateScore(N) (see board/score.h), the
// side to move without a move at all (mated now) kNoScore. A bughouse mate
// that the partner's pieces could still stop is scored missingInHand closer
// to 0, and so reads as a longer one (rounded to the nearest count).
int shownScore(int score, bool protocol2) {
    if (!protocol2 || !isMateScore(score)) return score;
    const int moves = mateInMoves(score);
    return score > 0 ? kXboardMate + moves : -kXboardMate + moves;
}

void writeXboardReport(const SearchInfo& info, const XboardDialect& d, void (*write)(const char*)) {
    char text[16];
    switch (info.kind) {
        case ReportKind::Thinking:
            writeThinking(info, d, write);
            break;
        case ReportKind::Whisper:
            writeWhisper(info, d, write);
            break;
        case ReportKind::AlreadySearched:
            // Protocol-2 GUIs would show it as a line of no nodes: they get
            // the iterations' own lines.
            if (d.protocol2) break;
            moveToText(info.move, text);
            writef(write, "%3d  %6d      0%8d  %s <already searched>\n", info.depth,
                   shownScore(info.score, d.protocol2), 0, text);
            break;
        case ReportKind::NoMove:
            writef(write, "  0 %6d       0        0  #-0   \n", shownScore(info.score, d.protocol2));
            break;
        case ReportKind::Status:
            // A protocol-2 GUI asks for the same with "." (stat01), and it
            // would read this line, which starts with blanks, as more of the
            // last thinking line's moves. A terminal overwrites it with the next.
            if (d.protocol2) break;
            moveToText(info.move, text);
            writef(write, "             %5d %8lld  searching: %s ..   ( HT: %2d percent )\r", info.sinceLineMs / 10,
                   info.nodes, text, info.ttFullPercent);
            break;
        case ReportKind::Result:
            if (info.summary) writeSummary(info, write);
            break;
    }
}
