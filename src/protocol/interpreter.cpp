#include "protocol/interpreter.h"
#include "protocol/options.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "board/board.h"
#include "board/hashkeys.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "protocol/options.h"
#include "protocol/partner.h"
#include "protocol/perftcommand.h"
#include "search/arrivals.h"
#include "search/bench.h"
#include "search/context.h"
#include "search/root.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/version.h"
#include "tables/learn.h"
#include "tables/tt.h"


namespace {

SearchContext* attached = nullptr;

constexpr int kWords = 5;
constexpr int kWordSize = 512;

// One line split at white space. Kept on the stack: a personality file run by
// a new game comes back into the interpreter while the outer line is alive.
struct Command {
    const char* line;
    char word[kWords][kWordSize];
};

void splitWords(const char* line, Command& cmd) {
    cmd.line = line;
    const char* p = line;
    for (int i = 0; i < kWords; ++i) {
        while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
        int n = 0;
        while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) {
            if (n < kWordSize - 1) cmd.word[i][n++] = *p;
            ++p;
        }
        cmd.word[i][n] = '\0';
    }
}

// Counts, sizes and depths are read as the time values are, in units of one:
// up to the first non-digit, saturating instead of overflowing.
int readNumber(const char* w) { return readTimeMs(w, 1); }

// Ratings enter the search as its draw score: each and their difference are
// held within the tuning bound, clear of the mate scores.
int readRating(const char* w) { return EngineParams::bounded(readNumber(w)); }

// The line as the messages quote it: without the newline (and carriage
// return) that ends lines read from files or sent by some GUIs, so that each
// message stays one line.
void writeQuoted(const char* format, const char* line) {
    char text[kLineSize];
    std::size_t n = std::strlen(line);
    if (n > sizeof text - 1) n = sizeof text - 1;
    std::memcpy(text, line, n);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    text[n] = '\0';
    outputf(format, text);
}

// Names are kept in kNameSize bytes; a word always fits, but stay safe.
void copyName(char (&to)[kNameSize], const char* from) {
    std::size_t n = std::strlen(from);
    if (n > kNameSize - 1) n = kNameSize - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void followSideToMove() { gameBoard.engineColour = gameBoard.sideToMove; }

// A move, undo or new game in analysis: a new analysis, of the side to move.
void analyseAfresh() {
    followSideToMove();
    startNewAnalysis(engineSearch());
}

// The running decision starts again, and the table's entries age: what the
// last search stored is found only where it is still worth its depth.
void restartAndAge() {
    restartThinking(engineSearch());
    ttClear();
}

// True while a personality file chosen by a new game is being run: a "reset"
// or "variant" inside it starts the game again but picks no further file, so
// a personality that resets cannot recurse without end.
bool inPersonality = false;

// --- The rows of the dispatch ----------------------------------------------

void doNothing(const Command&) {}

void doXboard(const Command&) { editMode().xboardMode = true; }

void doLearn(const Command&) {
    editMode().learning = true;
    loadLearnFile();
    output("Learning is on.\n");
}

void doAnalyze(const Command&) {
    if (!mode().analyzeMode) startNewAnalysis(engineSearch());
    editMode().forceMode = false;
    editMode().analyzeMode = true;
}

void doHard(const Command&) { editMode().ponderAllowed = true; }
void doEasy(const Command&) { editMode().ponderAllowed = false; }

void doResult(const Command& cmd) {
    if (gameBoard.isCrazyhouse() && mode().learning) {
        if (mode().ratingDiff > 500) editMode().ratingDiff = 500;
        if (mode().ratingDiff < -500) editMode().ratingDiff = -500;
        const int win = 120 - mode().ratingDiff / 5;
        const int loss = -120 - mode().ratingDiff / 5;
        const int engine = gameBoard.engineColour;
        if (std::strcmp(cmd.word[1], "1-0") == 0)
            learnFromResult(engine == kWhite ? win : loss);
        else if (std::strcmp(cmd.word[1], "0-1") == 0)
            learnFromResult(engine == kBlack ? win : loss);
    }
    resetSearchFlags(engineSearch());
    editMode().gameInProgress = false;
}

void doNewGame(const Command& cmd) {
    if (mode().xboardMode && !mode().analyzeMode) {
        outputf("tellics kibitz Hello from %s", kEngineName);
    }
    if (mode().personalityCount > 0 && !inPersonality) {
        seedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
        const int r = drawRandom();
        resetParameters();
        const char* name = mode().personalityNames[r % mode().personalityCount];
        if (commandFileRunner) {
            inPersonality = true;
            commandFileRunner(name);
            inPersonality = false;
        }
        output(" Personality: ");
        output(name);
    }
    output(" \n");
    interruptSearch(engineSearch());
    resetGameBoard();
    resetPartnerTalkForGame();
    ttClear();
    resetSearchFlags(engineSearch());
    editMode().gameInProgress = true;
    editMode().gameEndSent = false;
    useRules(gameBoard, std::strcmp(cmd.word[1], "bughouse") == 0 ? Rules::Bughouse : Rules::Crazyhouse);
    if (mode().analyzeMode) analyseAfresh();
}

void doPartner(const Command& cmd) {
    const char* handle = cmd.word[1];
    if (handle[0] == '\0') {
        editMode().partnerName[0] = '\0';
        editMode().hasPartner = false;
        output("tellics set formula f4 && f2\n");
        return;
    }
    if (std::strcmp(handle, mode().partnerName) == 0) return;
    if (handle[0] == '\a') ++handle;  // the server may ring a bell before the handle
    copyName(editMode().partnerName, handle);
    editMode().hasPartner = true;
    resetPartnerTalk();
    partnerHelp("intro");
    output("tellics set formula f4 && f1 \n");
    output("tellics unseek\n");
}

void doMoveNow(const Command&) {
    clearSitting();
    interruptSearch(engineSearch());
    requestMoveNow(engineSearch());
}

void doResign(const Command&) {
    if (gameBoard.engineColour == kWhite)
        output("1-0 {Black Resigns}\n");
    else
        output("0-1 {White Resigns}\n");
    editMode().gameInProgress = false;
}

void doPersonality(const Command& cmd) {
    output("found personality\n");
    // The list has room for kMaxPersonalities names; later ones are not kept.
    if (mode().personalityCount >= kMaxPersonalities) return;
    copyName(editMode().personalityNames[editMode().personalityCount], cmd.word[1]);
    ++editMode().personalityCount;
}

void doHash(const Command& cmd) {
    // The byte size is computed in 64 bits (4096 MiB and more do not wrap); a
    // size that is refused or cannot be had falls back to the 16 MiB default.
    ttAllocateMebibytes(readNumber(cmd.word[1]));
}

void doTellics(const Command& cmd) {
    output("\ntellics ");
    output(cmd.word[1]);
    output("\n");
}

void doRating(const Command& cmd) {
    // The difference also becomes the search's draw score: it stays within the
    // same bound, clear of the mate scores.
    editMode().ratingDiff = EngineParams::bounded(readRating(cmd.word[1]) - readRating(cmd.word[2]));
}

void doSd(const Command& cmd) { editParams().sd = readNumber(cmd.word[1]); }

// "profile [classic|strong]": names the profile in use (and the bughouse
// one while none was chosen and they differ), or chooses one for every game;
// a search that runs keeps the profile it started with.
void doProfile(const Command& cmd) {
    Profile chosen = mode().profile;
    if (cmd.word[1][0] != '\0') {
        if (!profileFromName(cmd.word[1], chosen)) {
            outputf("Error (profile must be classic or strong): %s\n", cmd.word[1]);
            return;
        }
        chooseProfile(chosen);
    }
    const Profile bughouse = profileForGame(mode(), false);
    if (bughouse != chosen)
        outputf("Profile: %s (bughouse: %s)\n", profileName(chosen), profileName(bughouse));
    else
        outputf("Profile: %s\n", profileName(chosen));
}

// "threads [N]": names the search's thread count, or sets it.
void doThreads(const Command& cmd) {
    if (cmd.word[1][0] != '\0' && !chooseThreads(cmd.word[1]))
        outputf("Error (threads must be 1 to %d): %s\n", kMaxSearchThreads, cmd.word[1]);
    outputf("Threads: %d\n", mode().threads);
}

// "nullreduct", "capext", "checkext", "forceext", the piece values ("qvalue",
// ...) and the evaluation factors ("bcfactor", ...): named by the parameter.
void doTuning(const Command& cmd) { editParams().tune(cmd.word[0], readNumber(cmd.word[1])); }

// "time" and "otim": the first Black clock of a game is its starting time.
void setClockFromCommand(Colour c, const char* centiseconds) {
    gameBoard.clockMs[c] = readTimeMs(centiseconds, 10);
    if (c == kBlack) takeStartingClock(engineSearch(), gameBoard.clockMs[kBlack]);
}

void doTime(const Command& cmd) { setClockFromCommand(gameBoard.engineColour, cmd.word[1]); }

void doOtim(const Command& cmd) { setClockFromCommand(opposite(gameBoard.engineColour), cmd.word[1]); }

// Seconds with an optional decimal fraction ("0.1", "2"), in milliseconds.
int readSecondsMs(const char* text) {
    int ms = readTimeMs(text, 1000);
    if (const char* dot = std::strchr(text, '.')) {
        int unit = 100;
        for (const char* p = dot + 1; *p >= '0' && *p <= '9' && unit > 0; ++p, unit /= 10)
            ms = addTimeMs(ms, (*p - '0') * unit);
    }
    return ms;
}

// "level MPS BASE INC", BASE in minutes or minutes:seconds: the base time is
// the game's starting clock, and the clocks decide again after an "st". The
// moves play no part in the allocation, the increment only in the strong
// profile's.
void doLevel(const Command& cmd) {
    const char* base = cmd.word[2];
    const char* colon = std::strchr(base, ':');
    setStartingClock(engineSearch(), addTimeMs(readTimeMs(base, 60000), colon ? readTimeMs(colon + 1, 1000) : 0));
    setIncrement(engineSearch(), readSecondsMs(cmd.word[3]));
    editParams().st = 0;
}

// "st SECONDS": a fixed time for every move, instead of the clocks.
void doSt(const Command& cmd) {
    const int ms = readTimeMs(cmd.word[1], 1000);
    editParams().st = ms > 0 ? ms : 0;
}

void doWhite(const Command&) {
    gameBoard.setSideToMove(kWhite);
    gameBoard.engineColour = kBlack;
}

void doBlack(const Command&) {
    gameBoard.setSideToMove(kBlack);
    gameBoard.engineColour = kWhite;
}

void doGo(const Command&) {
    if (!mode().gameInProgress) return;
    editMode().forceMode = false;
    editMode().analyzeMode = false;
    followSideToMove();
    gameBoard.stampClock();
    restartAndAge();
}

void doQuit(const Command&) {
    if (mode().learning) saveLearnFile();
    stopReader();
    endProcess(0);
}

void doUndo(const Command&) {
    if (takeBackGameMove() != 0) output("Cannot undo move\n");
    interruptSearch(engineSearch());
    if (mode().analyzeMode) analyseAfresh();
}

void doRemove(const Command&) {
    if (gameBoard.ply < 3) {
        output("Cannot remove last move\n");
        return;
    }
    takeBackGameMove();
    takeBackGameMove();
    interruptSearch(engineSearch());
    if (mode().analyzeMode) startNewAnalysis(engineSearch());  // the same side to move, a new position
}

void doForce(const Command&) {
    editMode().forceMode = true;
    if (mode().gameInProgress) {
        if (mode().analyzeMode)
            interruptSearch(engineSearch());
        else
            restartAndAge();
    }
    editMode().analyzeMode = false;
}

void doHolding(const Command& cmd) {
    if (gameBoard.isCrazyhouse()) return;  // crazyhouse hands follow from the captures
    char text[2 * kWordSize];
    std::strcpy(text, cmd.word[1]);
    std::strcat(text, cmd.word[2]);
    parseHolding(text);
    followArrivals(engineSearch());
}

// The text of a tell: the line after its "ptell".
const char* tellText(const char* line) {
    const char* p = line;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

void doPartnerTell(const Command& cmd) {
    editMode().hasPartner = true;
    const char* text = tellText(cmd.line);
    if (handlePartnerTell(text) == -1) answerNotUnderstood(text);
}

void doPerft(const Command& cmd) { perftCommand(readNumber(cmd.word[1]), false); }
void doDivide(const Command& cmd) { perftCommand(readNumber(cmd.word[1]), true); }
void doBench(const Command& cmd) { benchCommand(engineSearch(), cmd.word[1], cmd.word[2]); }

void doMove(const Command& cmd) {
    if (!mode().gameInProgress) {
        writeQuoted("Illegal move: %s\n", cmd.line);
        return;
    }
    const Move m = textToMove(gameBoard, cmd.word[0]);
    if (!isLegalMove(gameBoard, m)) {
        writeQuoted("Illegal move: %s\n", cmd.line);
        return;
    }
    // Protocol 1 leaves the line open, as it always has; protocol 2 ends every line.
    if (gameBoard.sideToMove == gameBoard.engineColour && !mode().forceMode && !mode().analyzeMode)
        output(mode().protocol2Output ? "It is not your move\n" : "It is not your move");
    playGameMove(m, 0);  // legal: it is played
    interruptSearch(engineSearch());
    if (mode().analyzeMode) analyseAfresh();
}

// The text after a command word, to the end of the line without its
// trailing blanks: a file option's value (a file name may hold spaces).
std::string optionText(const Command& cmd) {
    const char* value = cmd.line;
    while (*value && std::isspace(static_cast<unsigned char>(*value))) ++value;
    while (*value && !std::isspace(static_cast<unsigned char>(*value))) ++value;
    while (*value && std::isspace(static_cast<unsigned char>(*value))) ++value;
    std::string text(value);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// The dispatch table, tried in order; the first row whose keyword equals word
// 1 decides. "result" also matches any word 1 that begins with it. Three rows
// beyond the protocol serve checks from outside: "perft" and "divide" count
// positions to check the move rules, "bench" searches the fixed positions
// whose node total is the search's signature. A line that matches no row is
// a move.
struct Row {
    const char* keywords[13];
    bool prefix;
    void (*run)(const Command&);
};

const Row kRows[] = {
    {{"beep", "random", "bogus", "draw", "zchall", "name", "set", "iset", "post", "computer", "protover"}, false,
     doNothing},
    {{"xboard"}, false, doXboard},
    {{"learn"}, false, doLearn},
    {{"analyze"}, false, doAnalyze},
    {{"hard"}, false, doHard},
    {{"easy"}, false, doEasy},
    {{"result"}, true, doResult},
    {{"new", "accept"}, false, doNothing},
    {{"variant", "reset"}, false, doNewGame},
    {{"partner"}, false, doPartner},
    {{"?"}, false, doMoveNow},
    {{"resign"}, false, doResign},
    {{"personality"}, false, doPersonality},
    {{"hash"}, false, doHash},
    {{"tellics"}, false, doTellics},
    {{"rating"}, false, doRating},
    {{"sd"}, false, doSd},
    {{"profile"}, false, doProfile},
    {{"threads"}, false, doThreads},
    {{"nullreduct", "capext", "checkext", "forceext"}, false, doTuning},
    {{"qvalue", "rvalue", "bvalue", "nvalue"}, false, doTuning},
    {{"bcfactor", "nkfactor", "defactor"}, false, doTuning},
    {{"level"}, false, doLevel},
    {{"st"}, false, doSt},
    {{"time"}, false, doTime},
    {{"otim"}, false, doOtim},
    {{"white"}, false, doWhite},
    {{"black"}, false, doBlack},
    {{"go"}, false, doGo},
    {{"quit", "exit"}, false, doQuit},
    {{"undo"}, false, doUndo},
    {{"remove"}, false, doRemove},
    {{"force"}, false, doForce},
    {{"holding"}, false, doHolding},
    {{"ptell"}, false, doPartnerTell},
    {{"perft"}, false, doPerft},
    {{"divide"}, false, doDivide},
    {{"bench"}, false, doBench},
};

bool matches(const Row& row, const char* word) {
    for (const char* k : row.keywords) {
        if (k == nullptr) break;
        if (row.prefix ? std::strncmp(word, k, std::strlen(k)) == 0 : std::strcmp(word, k) == 0) return true;
    }
    return false;
}

}  // namespace

void attachSearch(SearchContext& ctx) { attached = &ctx; }

SearchContext& engineSearch() { return *attached; }

int playGameMove(Move m, int announce) {
    const Colour mover = gameBoard.sideToMove;
    const int r = playMove(m, announce);
    if (r == 0) {
        ttAgeBy(1);
        // The engine's capture goes to its partner's hand.
        if (!gameBoard.isCrazyhouse() && mover == gameBoard.engineColour &&
            gameBoard.history[gameBoard.ply - 1].captured != kEmpty)
            partnerGetsPiece();
        endGameIfMated();
    }
    return r;
}

void endGameIfMated() {
    if (!isMate(gameBoard) || mode().analyzeMode) return;
    editMode().forceMode = true;
    // The side to move is the mated one.
    announceResult(gameBoard.sideToMove == kWhite ? 1 : 0);
    editMode().gameInProgress = false;
}

int takeBackGameMove() {
    const int r = takeBack();
    if (r == 0) ttAgeBy(-1);
    return r;
}

bool chooseThreads(const char* word) {
    int count = mode().threads;
    const bool ok = threadCountFromText(word, count);
    editMode().threads = count;
    followThreadCount(engineSearch());
    return ok;
}

void resetToStartUpState() {
    resetAllSettings();
    followThreadCount(engineSearch());
    resetPartnerTalk();
    engineSearch().signals = SearchSignals{};
    resetGameBoard();
    useCrazyhouseRules(gameBoard);
}

void resetGameBoard() {
    editMode().forceMode = false;
    editPartner().resetForNewGame();
    learnHorizon = 0;
    gameBoard.resetBoard();
    ttAgeBy(1);
    resetForNewGame(engineSearch());
}

bool isInterpreterKeyword(const char* word) {
    for (const Row& row : kRows)
        if (matches(row, word)) return true;
    return optionOfCommand(word) != nullptr;
}

void interpretCommand(char* line) {
    Command cmd;
    splitWords(line, cmd);
    if (cmd.word[0][0] == '\0') return;  // empty or blank line
    for (const Row& row : kRows) {
        if (matches(row, cmd.word[0])) {
            row.run(cmd);
            return;
        }
    }
    if (const EngineOption* o = optionOfCommand(cmd.word[0])) {
        runOptionCommand(*o, o->kind == OptionKind::File ? optionText(cmd).c_str() : cmd.word[1]);
        return;
    }
    doMove(cmd);
}
