// The libFuzzer target of one front end (QM_FUZZ_FRONT_END: Protocol1,
// Protocol2 or Uci). An input is a command script, the bytes a GUI writes to
// the engine; it is fed in-process through the console's queue exactly as the
// reader thread stores bytes, while the driver runs the engine's main loop.
//
// - Pacing: the script is written in bursts, each ended by a blank line (a
//   pause of the GUI, one silent poll per blank line). A burst goes into the
//   queue at the first poll that finds no complete line queued, so lines also
//   arrive inside searches and pondering. After the last line the driver lets
//   the engine settle (finish a move, start pondering), then ends the input;
//   the engine answers the end of input as "quit".
// - Time: the clock is frozen and advances at every poll, by kBaseStepMs while
//   commands keep arriving and by a fast growing step while the GUI is silent
//   (a blank line is silence), so a search under any time limit ends within a
//   few polls and a finding replays exactly.
// - Process end: "quit" throws out of the engine to the driver.
// - Every input starts from the state start-up leaves, so a finding
//   reproduces from its file alone.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/hashkeys.h"
#include "eval/classic/eval.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"
#include "protocol/frontend.h"
#include "protocol/interpreter.h"
#include "search/context.h"
#include "search/root.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "shell/startup.h"
#include "tables/learn.h"
#include "tables/tt.h"

#ifndef QM_FUZZ_FRONT_END
#error "QM_FUZZ_FRONT_END must name the front end: Protocol1, Protocol2 or Uci"
#endif

namespace {

SearchContext& engineContext();  // the one context, below

enum class FrontEnd { Protocol1, Protocol2, Uci };
constexpr FrontEnd kFrontEnd = FrontEnd::QM_FUZZ_FRONT_END;

// --- Lines the driver leaves out --------------------------------------------

// Resource bounds of the driver, not faults: the engine takes any table size
// the machine's memory allows, more than a fuzzing process may hold; and a
// few commands take tens of milliseconds each under the sanitizers (a new
// table, the learn file read, a count of a position with full hands), so a
// script of nothing but those would run past libFuzzer's time limit.
constexpr long long kLargestTableMiB = 32;
constexpr int kCostlyLinesPerInput = 8;
// A count stops when the next line is queued, but this driver queues lines
// only at the polls, which a count does not make (in the process the reader
// thread queues them at any time): a deep count would wait for a line that
// never comes. The end-to-end tests stop deep counts through the real reader.
constexpr long long kDeepestPerft = 2;

std::vector<std::string> wordsOf(std::string_view line) {
    // The interpreter splits at isspace, a superset of the other front ends'
    // separators: a word they see is one of these words or a run of them.
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The number strtoll reads from a word (a minus sign reads as no number).
long long saturatingValue(std::string_view digits) {
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    long long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        v = v > 100000000000000000LL ? v : v * 10 + (c - '0');
    }
    return v;
}

// The largest run of digits anywhere in the line: an upper bound on every
// number any front end reads from it.
long long largestNumber(std::string_view line) {
    long long largest = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] >= '0' && line[i] <= '9' && (i == 0 || line[i - 1] < '0' || line[i - 1] > '9')) {
            const long long v = saturatingValue(line.substr(i));
            if (v > largest) largest = v;
        }
    return largest;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool isTableCommand(const std::vector<std::string>& w) {
    bool tableCommand = w[0] == "hash" || w[0] == "memory";
    if (w[0] == "setoption")
        for (const std::string& word : w) tableCommand = tableCommand || equalNoCase(word, "hash");
    return tableCommand;
}

bool isCostly(const std::vector<std::string>& w) {
    return isTableCommand(w) || w[0] == "learn" || w[0] == "perft" || w[0] == "divide";
}

bool asksForDeepPerft(const std::vector<std::string>& w, std::string_view line) {
    return (w[0] == "perft" || w[0] == "divide") && largestNumber(line) > kDeepestPerft;
}

// True when the line (as the engine will see it: NUL bytes dropped) may be
// fed; costlyLinesLeft counts down the costly lines kept. A protocol-2
// "usermove" hands the rest of its line to the interpreter, so the rest is
// judged as a line too.
bool keepLine(std::string line, int& costlyLinesLeft) {
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    std::vector<std::string> w = wordsOf(line);
    if (w.empty()) return true;
    if (w[0] == "usermove" && w.size() > 1) {
        w.erase(w.begin());
        line = line.substr(line.find("usermove") + 8);
    }
    if (isTableCommand(w) && largestNumber(line) > kLargestTableMiB) return false;
    if (asksForDeepPerft(w, line)) return false;
    if (!isCostly(w)) return true;
    if (costlyLinesLeft == 0) return false;
    --costlyLinesLeft;
    return true;
}

// --- The GUI side: feeding the script, driving the clock --------------------

// Polls of the engine come this many search nodes apart (the program: 20000),
// so lines reach a search soon and an input costs little.
constexpr int kPollIntervalNodes = 2000;
constexpr int kStartMs = 1000;
constexpr int kBaseStepMs = 16;
// Each silent poll makes the step 16 times longer, up to about 4.7 hours: a
// move search under the default clock ends at the second silent poll.
constexpr int kSilentStepShift = 4;
constexpr int kLongestStepShift = 20;
constexpr int kClockLimitMs = 1 << 30;  // the frozen clock stops here (12 days)
constexpr int kSettlePolls = 6;         // silent polls after the last line at most
// Pauses a script may ask for; later blank lines are plain lines. With it
// every input ends within about a hundred polls.
constexpr int kSilentPollBudget = 24;

struct Dialogue {
    std::string script;       // the GUI's bytes, the front end's opening included
    std::size_t next = 0;     // start of the next line not yet taken
    std::string burst;        // the lines written at once
    std::size_t burstFed = 0; // bytes of the burst stored so far
    int pausesDue = 0;        // silent polls owed to the blank lines ending the burst
    int pausesLeft = kSilentPollBudget;
    int costlyLinesLeft = kCostlyLinesPerInput;
    int quietPolls = 0;       // polls since the last command line was fed
    int idleLoopPolls = 0;    // main-loop polls in a row with no search between them
    bool ended = false;       // end of input fed
    int clockMs = kStartMs;
};
Dialogue dialogue;

void (*frontEndPollHook)() = nullptr;
bool mainLoopPolling = false;  // the driver's own poll, not one from inside a search

bool isBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') return false;
    return true;
}

std::string nextScriptLine(Dialogue& d) {
    std::size_t end = d.script.find('\n', d.next);
    end = end == std::string::npos ? d.script.size() : end + 1;
    std::string line = d.script.substr(d.next, end - d.next);
    d.next = end;
    return line;
}

bool nextLineIsBlank(const Dialogue& d) {
    const std::size_t end = d.script.find('\n', d.next);
    return d.next < d.script.size() && isBlank(std::string_view(d.script).substr(d.next, end - d.next));
}

// The lines up to a pause (a blank line, while the budget lasts): the GUI
// writes them at once. Every blank line of the pause is one silent poll.
void takeBurst(Dialogue& d) {
    d.burst.clear();
    d.burstFed = 0;
    while (d.next < d.script.size()) {
        const std::string line = nextScriptLine(d);
        if (!keepLine(line, d.costlyLinesLeft)) continue;
        d.burst += line;
        if (!isBlank(line) || d.pausesLeft == 0) continue;
        // A pause: this blank line and the blank lines right after it.
        ++d.pausesDue;
        --d.pausesLeft;
        while (d.pausesLeft > 0 && nextLineIsBlank(d)) {
            d.burst += nextScriptLine(d);
            ++d.pausesDue;
            --d.pausesLeft;
        }
        return;
    }
}

// Feeds what is due at this poll; true when the GUI wrote a command.
bool feedScript() {
    Dialogue& d = dialogue;
    if (queuedLineCount() != 0) return false;
    if (d.burstFed < d.burst.size()) {
        // More than the queue holds goes in as the engine frees room.
        d.burstFed += feedInput(d.burst.data() + d.burstFed, d.burst.size() - d.burstFed);
        return true;
    }
    if (d.pausesDue > 0) {
        --d.pausesDue;
        return false;
    }
    if (d.next < d.script.size()) {
        takeBurst(d);
        d.burstFed = feedInput(d.burst.data(), d.burst.size());
        return !isBlank(d.burst);
    }
    // Script done: once the engine has settled (it ponders, it idles, or the
    // silence has lasted), the input ends.
    if (!d.ended && (engineContext().signals.pondering || d.idleLoopPolls >= 2 || d.quietPolls >= kSettlePolls)) {
        feedEndOfInput();
        d.ended = true;
    }
    return false;
}

void advanceClock() {
    Dialogue& d = dialogue;
    const int shift = d.quietPolls * kSilentStepShift < kLongestStepShift ? d.quietPolls * kSilentStepShift
                                                                          : kLongestStepShift;
    const long long next = d.clockMs + (static_cast<long long>(kBaseStepMs) << shift);
    d.clockMs = next > kClockLimitMs ? kClockLimitMs : static_cast<int>(next);
    freezeClock(d.clockMs);
}

// Installed in front of the front end's poll hook: every input poll of the
// engine passes here first.
void drivenPoll() {
    Dialogue& d = dialogue;
    d.idleLoopPolls = mainLoopPolling ? d.idleLoopPolls + 1 : 0;
    mainLoopPolling = false;  // polls nested in this one come from a search
    d.quietPolls = feedScript() ? 0 : d.quietPolls + 1;
    advanceClock();
    frontEndPollHook();
}

// --- The process seams -------------------------------------------------------

struct ProcessEnded {};
void endByThrowing(int) { throw ProcessEnded{}; }

bool echoOutput = false;  // QM_FUZZ_ECHO=1: the engine's output on standard error
void outputSink(const char* text, std::size_t length) {
    if (echoOutput) std::fwrite(text, 1, length, stderr);
}

// A personality "file" holds one line: the personality's name, kept or left
// out as a line of the script is. Ending the process from inside one would
// leave the interpreter's guard against nested personalities set for the
// next input, so quit and exit are not run.
void runPersonalityName(const char* name) {
    if (std::strcmp(name, "quit") == 0 || std::strcmp(name, "exit") == 0) return;
    if (!keepLine(name, dialogue.costlyLinesLeft)) return;
    char line[kLineSize];
    std::snprintf(line, sizeof line, "%s", name);
    interpretCommand(line);
}

// "learn" reads and writes the learn file in the current directory: the
// driver removes it before every input, so it must not be someone's own.
void removeLearnFiles() {
    std::remove(kLearnFileName);
    std::remove((std::string(kLearnFileName) + ".tmp").c_str());
}

void refuseDirectoryWithLearnFile() {
    if (access(kLearnFileName, F_OK) != 0) return;
    std::fprintf(stderr, "qm-fuzz: %s exists here; the fuzzer writes and removes that file, run it elsewhere\n",
                 kLearnFileName);
    std::exit(1);
}

// The tables as ttAllocate leaves them: fresh blocks are zeroed, then aged.
void resetTables() {
    if (ttEntries != kDefaultTableBytes / 32) {
        ttAllocate(kDefaultTableBytes);
        return;
    }
    for (int side = 0; side < 2; ++side) {
        std::memset(static_cast<void*>(ttTables[side]), 0, ttEntries * sizeof(TTSlot));
        std::memset(learnTables[side], 0, kLearnEntries * sizeof(LearnEntry));
    }
    ttClear();
}

// The engine's search context, as start-up owns one; allocated once.
SearchContext& engineContext() {
    static const std::unique_ptr<SearchContext> context = std::make_unique<SearchContext>();
    return *context;
}

// Nothing of the last input's searches is left for this one to show ("." in
// analysis) or to search on.
void clearSearchResults() {
    SearchHost* const host = engineContext().host;
    engineContext() = SearchContext{};
    engineContext().host = host;
    ttNewSlotCount = 0;
}

// Start-up state, in the order initialiseEngine makes it.
void startDialogue(const std::uint8_t* data, std::size_t size) {
    resetFrontend();  // may put the default output sink back
    setOutputSink(outputSink);
    setUciOutputForTests(outputSink);
    setExitHook(endByThrowing);
    commandFileRunner = runPersonalityName;
    removeLearnFiles();
    resetAllSettings();
    resetQueueForTests();
    setPollInterval(kPollIntervalNodes);
    clearSearchResults();
    resetTables();
    seedRandom(1);
    resetToStartUpState();

    dialogue = Dialogue{};
    freezeClock(dialogue.clockMs);
    mainLoopPolling = false;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (kFrontEnd == FrontEnd::Protocol2) {
        char level[] = "protocol 2";  // as the command line's "-protocol 2"
        frontendCommand(level);
    }
    dialogue.script = (kFrontEnd == FrontEnd::Uci ? "uci\n" : "") + std::string(bytes);
}

// Frees what the input made, so that libFuzzer sees as many frees as
// allocations (otherwise it runs the input a second time to look for leaks).
void finishDialogue() {
    dialogue = Dialogue{};
    removeLearnFiles();
    if (ttEntries != kDefaultTableBytes / 32) ttAllocate(kDefaultTableBytes);
}

}  // namespace

// A new game picks its personality after seedRandom(time(nullptr)): a fixed
// time keeps that choice, and so every input, reproducible.
extern "C" time_t time(time_t* out) {
    constexpr time_t kFixedTime = 1700000000;
    if (out) *out = kFixedTime;
    return kFixedTime;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    echoOutput = std::getenv("QM_FUZZ_ECHO") != nullptr;
    refuseDirectoryWithLearnFile();
    setOutputSink(outputSink);
    // The hooks as start-up installs them, then the driver's poll in front.
    installFrontend(engineContext());
    frontEndPollHook = pollPassHook;
    pollPassHook = drivenPoll;
    initAttackTables();
    buildKingZones();
    buildPieceSquareTables();
    if (ttAllocate(kDefaultTableBytes) != 0) {
        std::fputs("qm-fuzz: no memory for the tables\n", stderr);
        std::exit(1);
    }
    openLog("/dev/null");  // the log's bookkeeping runs, its bytes go nowhere
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    startDialogue(data, size);
    try {
        for (;;) {
            moveOrWait(engineContext());
            mainLoopPolling = true;
            pollInput();
            mainLoopPolling = false;
        }
    } catch (const ProcessEnded&) {
    }
    finishDialogue();
    return 0;
}
