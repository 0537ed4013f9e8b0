// What a search tells the engine around it, as one value per report: the
// thinking lines of its iterations, the analysis status line, the closing
// result with the best move and its principal variation. The search fills a
// SearchInfo and hands it to its host (SearchHost::report); the front ends
// format it, xboard in the engine's own dialect (below), UCI as info and
// bestmove lines.
#pragma once

#include <cstddef>

#include "board/types.h"

enum class ReportKind {
    Thinking,         // a new best line of an iteration
    Whisper,          // the closing line of a crazyhouse search that was stopped
    AlreadySearched,  // the table's exact entry stands for the first iterations
    NoMove,           // the root position has no move to search
    Status,           // analysis: the root move being searched, after a quiet spell
    Result,           // the search is over: the best move and its line
};

// The moves of a protocol-1 thinking line and of a whisper: at most this many
// are shown, the rest as " ..". Protocol 2 and UCI show the whole line.
constexpr int kShownMoves = 9;

struct SearchInfo {
    ReportKind kind = ReportKind::Thinking;
    int depth = 0;        // the iteration, as the lines show it (iteration n searches n - 1 plies)
    int score = 0;        // centipawns for the side to move, mates as the search scores them (search.h)
    int elapsedMs = 0;    // since the search started
    int sinceLineMs = 0;  // since the last thinking line
    long long nodes = 0;  // alphaBeta calls
    long long quiesces = 0;
    long long ttHits = 0;
    int ttFullPercent = 0;
    // Thinking, Whisper: the line (as far as the Board has room to play it
    // out). Result: the whole principal variation of the search.
    const Move* pv = nullptr;
    int pvCount = 0;
    // Thinking: the line's rank among the best root moves, from 1 (MultiPV);
    // 1 for the single line of a search of one.
    int multiPv = 1;
    int selDepth = 0;         // Thinking: the deepest ply reached so far
    long long allNodes = 0;   // Thinking: every node of every thread (UCI's count)
    int hashPermille = 0;     // Thinking: the table's filling in thousandths
    Move move = kNoMove;         // AlreadySearched: the table's move; Status: the root move; Result: the best move
    bool analysing = false;      // an analysis search (analyzeMode)
    const char* mood = "";       // Whisper: the engine's mood at the score
    const char* breakdown = "";  // Whisper: the evaluation terms at the end of the line
    int allottedMs = 0;          // Result: the time the search was given
    bool summary = false;        // Result: the summary of a game's move search is due
};

// Protocol 2's mate scores: 100000 + N for a mate in N moves.
constexpr int kXboardMate = 100000;
// The score as an xboard thinking line shows it (see report.cpp).
int shownScore(int score, bool protocol2);

// The engine's own dialect, as protocol 1 and protocol 2 print it.
struct XboardDialect {
    bool protocol2 = false;  // every line ends with "\n", mates as 100000 + N
    bool xboard = false;     // "xboard" was said: the whisper and kibitz tells go out
};
// Writes the report's text through `write`, in the pieces that make up the
// lines (a report may write nothing: a Result without its summary).
void writeXboardReport(const SearchInfo& info, const XboardDialect& dialect, void (*write)(const char* text));
