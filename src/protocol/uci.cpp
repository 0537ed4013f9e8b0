#include "protocol/uci.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "board/score.h"
#include "board/setup.h"
#include "movegen/legality.h"
#include "notation/fen.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "protocol/interpreter.h"
#include "protocol/options.h"
#include "protocol/words.h"
#include "search/root.h"
#include "search/search.h"
#include "search/signals.h"
#include "search/profile.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/settings.h"
#include "core/version.h"
#include "tables/tt.h"

namespace {

constexpr int kMaxPending = 16;
// The room each waiting command has from the start, enough for the position
// line of a long game: deferring a command inside a search then allocates
// only for a longer line.
constexpr std::size_t kPendingRoom = 16384;
// A clock no allocation runs out of: the searches without a time limit.
constexpr int kEndlessClock = 1000000000;

OutputSink downstream = nullptr;
bool passThrough = false;  // our own UCI lines pass the filter

bool searching = false;
bool stopRequested = false;
bool ponderActive = false;  // "go ponder" until ponderhit
bool infiniteGo = false;
bool noTimeLimit = false;   // infinite, ponder, depth-only or movetime
int moveDeadline = 0;       // nowMs when a movetime runs out; 0 for none
int ponderMoveTime = -1;    // the movetime of a "go ponder", counted from ponderhit; -1 for none
int goStartMs = 0;
int realClock[2] = {0, 0};  // the UCI clock of the running go
bool ponderOption = false;
// False after a position line that could not be set up as given: the board
// then holds some other position (the start, or the moves before a bad one),
// and a move for it could be a move for the wrong side of the GUI's game.
bool positionUsable = true;

// Commands that came during a search and wait for its end, a ring. It has a
// slot more than the commands it keeps: the command being run stays in its
// slot, which no command deferred meanwhile can take.
std::string pending[kMaxPending + 1];
int pendingHead = 0;
int pendingCount = 0;

void send(const char* format, ...) __attribute__((format(printf, 1, 2)));
void send(const char* format, ...) {
    const bool was = passThrough;
    passThrough = true;
    va_list args;
    va_start(args, format);
    vwritef(output, format, args);
    va_end(args);
    passThrough = was;
}

// UCI writes promotions in lower case; the engine's coordinate text uses
// upper case for the promotion piece and for the dropped piece ("P@e4"),
// which stays as it is.
void uciMoveText(Move m, char* text) {
    moveToText(m, text);
    if (!isDrop(m) && std::strlen(text) == 5) text[4] = char(std::tolower(static_cast<unsigned char>(text[4])));
}

// --- reports into info lines ------------------------------------------------

// What the running go has reported: the first two moves of its result line
// (from its Result report), the ponder move's source, and whether an info
// line with a score went out.
struct ResultLine {
    Move moves[2] = {kNoMove, kNoMove};
    int length = 0;
    bool infoSent = false;
};
ResultLine result;

void scoreText(int score, char* text, std::size_t size) {
    if (score > kMateScoreBound || score < -kMateScoreBound) {
        std::snprintf(text, size, "mate %d", mateInMoves(score));
    } else {
        std::snprintf(text, size, "cp %d", score);
    }
}

// Everything but our own UCI lines is the engine's own dialect: kept in the
// log only.
void uciSink(const char* text, std::size_t length) {
    if (passThrough && downstream) downstream(text, length);
}

int toInt(const char* word) {
    const long long v = std::strtoll(word, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

bool equalNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// --- identification and options ------------------------------------------------

struct SpinOption {
    const char* name;  // the engine command that sets it, the parameter's name
    int min, max;
};

const SpinOption kSpins[] = {
    {"capext", 0, 16},    {"checkext", 0, 16},  {"forceext", 0, 16},  {"nullreduct", 0, 16},
    {"qvalue", 0, 5000},  {"rvalue", 0, 5000},  {"bvalue", 0, 5000},  {"nvalue", 0, 5000},
    {"bcfactor", 0, 100}, {"nkfactor", 0, 100}, {"defactor", 0, 100},
};

constexpr int kMinHashMebibytes = 16, kMaxHashMebibytes = 65536;
int hashMebibytes() {
    return int(ttEntries > 0 ? (unsigned long long)ttEntries * sizeof(TTEntry) * 2 / 1048576 : kMinHashMebibytes);
}

void identify() {
    send("id name %s\n", kEngineName);
    send("id author the Quillmoor developers\n");
    send("option name Hash type spin default %d min %d max %d\n", hashMebibytes(), kMinHashMebibytes,
         kMaxHashMebibytes);
    send("option name Clear Hash type button\n");
    send("option name Ponder type check default %s\n", ponderOption ? "true" : "false");
    send("option name UCI_Variant type combo default %s var crazyhouse var bughouse\n",
         gameBoard.isCrazyhouse() ? "crazyhouse" : "bughouse");
    send("option name Profile type combo default %s var classic var strong\n", profileName(mode().profile));
    send("option name Threads type spin default %d min 1 max %d\n", mode().threads, kMaxSearchThreads);
    char text[160];
    for (const EngineOption& o : engineOptions())
        if (uciOptionLine(o, text, sizeof text) > 0) send("%s", text);
    for (const SpinOption& o : kSpins)
        send("option name %s type spin default %d min %d max %d\n", o.name, *editParams().tuned(o.name), o.min,
             o.max);
    send("uciok\n");
}

void setVariant(const char* name) {
    if (equalNoCase(name, "bughouse")) {
        useBughouseRules(gameBoard);
    } else if (equalNoCase(name, "crazyhouse")) {
        useCrazyhouseRules(gameBoard);
    } else {
        send("info string unsupported variant %s\n", name);
    }
}

// "setoption name <name words> [value <value words>]".
void setOption(const char* args) {
    char name[kWordSize] = "", value[kWordSize] = "", word[kWordSize];
    const char* p = nextWord(args, word);
    if (std::strcmp(word, "name") != 0) return;
    bool inValue = false;
    for (;;) {
        p = nextWord(p, word);
        if (!word[0]) break;
        if (!inValue && std::strcmp(word, "value") == 0) {
            inValue = true;
            continue;
        }
        char* into = inValue ? value : name;
        if (into[0] && std::strlen(into) + 1 < kWordSize) std::strcat(into, " ");
        if (std::strlen(into) + std::strlen(word) < kWordSize) std::strcat(into, word);
    }
    if (equalNoCase(name, "Hash")) {
        // As any spin option: a value out of its range is refused.
        const long long mebibytes = std::strtoll(value, nullptr, 10);
        if (mebibytes < kMinHashMebibytes || mebibytes > kMaxHashMebibytes)
            send("info string Hash must be %d to %d (not %s): using %d\n", kMinHashMebibytes, kMaxHashMebibytes, value,
                 hashMebibytes());
        else
            ttAllocateMebibytes(mebibytes);
    } else if (equalNoCase(name, "Clear Hash")) {
        ttClear();
    } else if (equalNoCase(name, "Ponder")) {
        ponderOption = equalNoCase(value, "true");
    } else if (equalNoCase(name, "UCI_Variant")) {
        setVariant(value);
    } else if (equalNoCase(name, "Threads")) {
        if (!chooseThreads(value)) send("info string Threads must be 1 to %d (not %s): using %d\n", kMaxSearchThreads, value, mode().threads);
    } else if (equalNoCase(name, "Profile")) {
        Profile chosen;
        if (profileFromName(value, chosen))
            chooseProfile(chosen);
        else
            send("info string unknown profile %s (classic or strong)\n", value);
    } else if (const EngineOption* o = optionNamed(name)) {
        char range[64];
        std::string message;
        if (o->kind == OptionKind::File) {
            o->load(value, message);
            send("info string %s\n", message.c_str());
        } else if (setOptionValue(*o, value) != OptionChange::Set)
            send("info string %s %s (not %s): using %d\n", o->name, optionRangeText(*o, range, sizeof range),
                 value, optionValue(*o));
    } else {
        for (const SpinOption& o : kSpins) {
            if (!equalNoCase(name, o.name)) continue;
            char command[kWordSize + 32];
            std::snprintf(command, sizeof command, "%s %d", o.name, toInt(value));
            interpretCommand(command);
            return;
        }
        send("info string unknown option %s\n", name);
    }
}

// --- position -----------------------------------------------------------------

void position(const char* args) {
    char word[kWordSize];
    const char* p = nextWord(args, word);
    const int age = ttAge;
    positionUsable = true;
    if (std::strcmp(word, "startpos") == 0) {
        placeInitialPosition(gameBoard);
        p = nextWord(p, word);
    } else if (std::strcmp(word, "fen") == 0) {
        // The FEN runs up to "moves" or the end of the line.
        char fen[kLineSize];
        int n = 0;
        for (;;) {
            const char* before = p;
            p = nextWord(p, word);
            if (!word[0] || std::strcmp(word, "moves") == 0) break;
            const int k = int(std::strlen(word));
            if (n + k + 2 >= int(sizeof fen)) {
                p = before;
                break;
            }
            if (n) fen[n++] = ' ';
            std::memcpy(fen + n, word, k);
            n += k;
        }
        fen[n] = '\0';
        placeInitialPosition(gameBoard);
        const FenResult r = readFen(gameBoard, fen);
        if (r != FenResult::Ok) {
            send("info string illegal position (%s): %s\n", fenResultText(r), fen);
            positionUsable = false;
            return;
        }
    } else {
        send("info string position needs startpos or fen\n");
        positionUsable = false;
        return;
    }
    if (std::strcmp(word, "moves") != 0) {
        ttAge = (age + 2) & 7;
        return;
    }
    for (;;) {
        p = nextWord(p, word);
        if (!word[0]) break;
        const Move m = textToMove(gameBoard, word);
        if (!isRealMove(m) || playMove(m, 0) != 0) {
            send("info string illegal move %s\n", word);
            positionUsable = false;
            break;
        }
        endGameIfMated();
    }
    // Each position counts as the game two plies on, whatever the number of
    // moves replayed, so the table ages as in an xboard game.
    ttAge = (age + 2) & 7;
}

// --- go -----------------------------------------------------------------------

// Times in milliseconds, never negative once given: a clock below zero has
// no time left, a movetime below zero is one of 0 (answer at once).
struct GoLimits {
    int clock[2] = {-1, -1};  // -1: not given
    int increment[2] = {0, 0};
    int movesToGo = 0;
    int moveTime = -1;        // -1: not given
    int depth = 0;
    long long nodes = 0;      // 0: not given
    int mate = 0;             // 0: not given
    bool infinite = false;
    bool ponder = false;
    // searchmoves: the moves named that read as moves of the position.
    Move only[kMaxMoves];
    int onlyCount = 0;
    bool onlyGiven = false;
};

bool isGoKeyword(const char* w) {
    static const char* const kWords[] = {"searchmoves", "ponder", "wtime", "btime", "winc", "binc", "movestogo",
                                         "depth", "nodes", "mate", "movetime", "infinite"};
    for (const char* k : kWords)
        if (std::strcmp(w, k) == 0) return true;
    return false;
}

void readGo(const char* args, GoLimits& g) {
    g = GoLimits{};
    char word[kWordSize], value[kWordSize];
    const char* p = args;
    for (;;) {
        p = nextWord(p, word);
        if (!word[0]) break;
        if (std::strcmp(word, "infinite") == 0) { g.infinite = true; continue; }
        if (std::strcmp(word, "ponder") == 0) { g.ponder = true; continue; }
        if (std::strcmp(word, "searchmoves") == 0) {
            // The moves run up to the next keyword.
            g.onlyGiven = true;
            for (;;) {
                const char* before = p;
                p = nextWord(p, value);
                if (!value[0] || isGoKeyword(value)) {
                    p = before;
                    break;
                }
                const Move m = textToMove(gameBoard, value);
                if (isRealMove(m) && g.onlyCount < kMaxMoves - 1) g.only[g.onlyCount++] = m;
            }
            continue;
        }
        if (std::strcmp(word, "nodes") == 0 || std::strcmp(word, "mate") == 0) {
            p = nextWord(p, value);
            const long long v = std::strtoll(value, nullptr, 10);
            if (word[0] == 'n')
                g.nodes = v > 0 ? v : 1;
            else
                g.mate = v > 0 ? (v > 1000 ? 1000 : int(v)) : 0;
            continue;
        }
        int* timeField = nullptr;
        if (std::strcmp(word, "wtime") == 0) timeField = &g.clock[kWhite];
        else if (std::strcmp(word, "btime") == 0) timeField = &g.clock[kBlack];
        else if (std::strcmp(word, "winc") == 0) timeField = &g.increment[kWhite];
        else if (std::strcmp(word, "binc") == 0) timeField = &g.increment[kBlack];
        else if (std::strcmp(word, "movetime") == 0) timeField = &g.moveTime;
        int* countField = nullptr;
        if (std::strcmp(word, "movestogo") == 0) countField = &g.movesToGo;
        else if (std::strcmp(word, "depth") == 0) countField = &g.depth;
        if (!timeField && !countField) continue;  // a word no client should send
        p = nextWord(p, value);
        if (timeField) {
            const int ms = readTimeMs(value, 1);
            *timeField = ms < 0 ? 0 : ms;
        } else {
            *countField = toInt(value);
        }
    }
}

int moveTimeDeadline(int from, int moveTime) { return addTimeMs(from, moveTimeBudget(moveTime)); }

Board scratch;

// The second move of the result's line, when it is a legal reply to the first.
Move ponderMove(Move best) {
    if (result.length < 2 || result.moves[0] != best) return kNoMove;
    const Move reply = result.moves[1];
    if (!isRealMove(reply)) return kNoMove;
    gameBoard.copyBoard(scratch);
    if (!isLegalMove(scratch, best)) return kNoMove;
    scratch.makeMove(best);
    return isLegalMove(scratch, reply) ? reply : kNoMove;
}

void setClocks(Board& b, const int clocks[2]) {
    b.clockMs[kWhite] = clocks[kWhite];
    b.clockMs[kBlack] = clocks[kBlack];
}

// What a bestmove is owed: an info line with a score, whatever way the
// search ended (the score of the search, or the position's evaluation when
// it was stopped before its first iteration).
void sendClosingInfo(SearchContext& ctx, Move best, int score) {
    SearchInfo info;
    info.depth = ctx.analysis.depthSearched > 0 ? ctx.analysis.depthSearched : 1;
    if (score <= kNoScore || score >= -kNoScore) score = ctx.profile->evaluate(gameBoard);
    info.score = score;
    info.allNodes = allThreadNodes(ctx);
    info.selDepth = ctx.root.selDepth;
    info.hashPermille = ttFillPermille();
    info.pv = &best;
    info.pvCount = 1;
    char line[512];
    if (uciInfoLine(info, nowMs() - goStartMs, line, sizeof line) > 0) send("%s", line);
}

// The answers of a go with nothing to search: no usable position, or no
// legal move in it. True when the go has answered.
bool answeredWithoutSearch(int legalCount) {
    if (!positionUsable) {
        send("info string no position to search: the last position line was refused\n");
        send("bestmove 0000\n");
        return true;
    }
    if (legalCount == 0) {
        // Mated, or stalemated (which crazyhouse scores as a draw).
        send(kingAttackers(scratch, scratch.sideToMove) ? "info depth 0 score mate 0\n" : "info depth 0 score cp 0\n");
        send("bestmove 0000\n");
        return true;
    }
    return false;
}

// The engine plays the side to move; the main loop stays idle: no game in
// the xboard sense is in progress.
void takeSideToMove() {
    gameBoard.engineColour = gameBoard.sideToMove;
    editMode().xboardMode = false;
    editMode().gameInProgress = false;
    editMode().forceMode = false;
    editMode().analyzeMode = false;
}

// The UCI clock becomes the game's clock; a side without a time given keeps
// what it had. The strong profile's budget takes the client's overhead off
// the clock itself; for the classic one it is taken here.
void takeClocks(SearchContext& ctx, const GoLimits& g) {
    const Colour us = gameBoard.sideToMove;
    const int overhead = mode().moveOverheadMs;
    for (Colour c = kWhite; c <= kBlack; ++c)
        realClock[c] = g.clock[c] >= 0 ? g.clock[c] : gameBoard.clockMs[c];
    setClocks(gameBoard, realClock);
    if (!gameProfile(gameBoard).budgetTakesOverhead && g.clock[us] >= 0)
        gameBoard.clockMs[us] = realClock[us] > overhead ? realClock[us] - overhead : 0;
    // A game's first go gives its starting clock (ucinewgame starts a game);
    // a GUI that sends no ucinewgame still has a new one at ply 1 or 2.
    setIncrement(ctx, g.increment[us]);
    if (gameBoard.gamePly() < 3)
        setStartingClock(ctx, realClock[kBlack]);
    else
        takeStartingClock(ctx, realClock[kBlack]);
}

// The depth, ponder and infinite words; a search the clock does not limit
// gets clocks that never run out. Returns the depth setting to put back.
int takeLimits(const GoLimits& g) {
    const int savedSd = params().sd;
    editParams().sd = 0;
    if (g.depth > 0) editParams().sd = g.depth >= kLastIteration ? kLastIteration + 1 : g.depth + 1;
    ponderActive = g.ponder;
    infiniteGo = g.infinite;
    const bool timed = g.clock[gameBoard.sideToMove] >= 0 && !g.infinite && g.moveTime < 0;
    noTimeLimit = !timed || g.ponder;
    if (noTimeLimit) {
        const int endless[2] = {kEndlessClock, kEndlessClock};
        setClocks(gameBoard, endless);
    }
    return savedSd;
}

// As the engine's own move routine: counters, a fresh copy, the flags; the
// movetime's deadline (from ponderhit for a ponder search).
void startSearchClock(SearchContext& ctx, const GoLimits& g) {
    ctx.timeControl.game.totalQuiesces += ctx.counters.quiesces;
    ctx.timeControl.game.totalSearches += ctx.counters.searches;
    ctx.signals.pondering = false;
    ctx.counters = NodeCounters{};
    ttNewSlotCount = 0;
    gameBoard.stampClock();
    goStartMs = nowMs();
    moveDeadline = 0;
    const int overhead = mode().moveOverheadMs;
    const int moveTime = g.moveTime > overhead ? g.moveTime - overhead : g.moveTime >= 0 ? 0 : -1;
    ponderMoveTime = g.ponder ? moveTime : -1;
    if (moveTime >= 0 && !g.ponder) moveDeadline = moveTimeDeadline(goStartMs, moveTime);
    gameBoard.copyBoard(ctx.board);
    editPartner().move = kNoMove;
    ctx.signals.moveNow = ctx.signals.searchAgain = ctx.signals.stopSearch = editPartner().saidGo = false;
}

// The root search with go's searchmoves, mate and nodes. A search that ended
// early under "infinite" or "go ponder" still owes its bestmove only after
// stop (or ponderhit).
void searchForGo(SearchContext& ctx, const GoLimits& g, Move& best, int& score) {
    result = ResultLine{};
    searching = true;
    RootOptions options;
    if (g.onlyGiven) {
        options.only = g.only;
        options.onlyCount = g.onlyCount;
    }
    options.mateMoves = g.mate;
    options.nodes = g.nodes;
    rootSearch(ctx, kLastIteration + 1, best, score, options);
    while (!stopRequested && (infiniteGo || ponderActive)) waitForInput();
    searching = false;
}

// The settings and clocks as they were before the go.
void endGo(SearchContext& ctx, int savedSd) {
    historyAge(ctx.history);
    editParams().sd = savedSd;
    setClocks(gameBoard, realClock);
    moveDeadline = 0;
    noTimeLimit = false;
    ponderActive = infiniteGo = false;
}

// The bestmove (with its ponder move when the line has a legal one), after
// the info line with a score it is owed. A search without a legal answer
// plays the first searchmoves move that is legal, else `firstLegal`.
void sendBestMove(SearchContext& ctx, const GoLimits& g, Move best, int score, Move firstLegal) {
    const bool searched = isRealMove(best) && isLegalMove(gameBoard, best);
    if (!searched) best = g.onlyCount > 0 && isLegalMove(gameBoard, g.only[0]) ? g.only[0] : firstLegal;
    if (!result.infoSent || !searched) sendClosingInfo(ctx, best, searched ? score : kNoScore);
    char text[kMoveTextSize], reply[kMoveTextSize];
    uciMoveText(best, text);
    const Move next = ponderMove(best);
    if (isRealMove(next)) {
        uciMoveText(next, reply);
        send("bestmove %s ponder %s\n", text, reply);
    } else {
        send("bestmove %s\n", text);
    }
}

void go(const char* args) {
    GoLimits g;
    readGo(args, g);
    SearchContext& ctx = engineSearch();
    static Move legal[kMaxMoves];
    gameBoard.copyBoard(scratch);
    // In the search's order: the first is the answer of a search without one.
    const int legalCount = generateLegalMoves(scratch, legal, ctx.history.targets);
    stopRequested = false;
    if (answeredWithoutSearch(legalCount)) return;

    takeSideToMove();
    takeClocks(ctx, g);
    const int savedSd = takeLimits(g);
    startSearchClock(ctx, g);
    Move best = kNoMove;
    int score = 0;
    searchForGo(ctx, g, best, score);
    endGo(ctx, savedSd);
    sendBestMove(ctx, g, best, score, legal[0]);
}

void ponderHit() {
    if (!searching || !ponderActive) return;
    ponderActive = false;
    if (infiniteGo) return;
    // From here on the search runs on the real clock, as the engine's own
    // allocation gives it, counted from now.
    if (ponderMoveTime >= 0) {
        moveDeadline = moveTimeDeadline(nowMs(), ponderMoveTime);
        return;
    }
    setClocks(gameBoard, realClock);
    SearchContext& ctx = engineSearch();
    setClocks(ctx.board, realClock);
    noTimeLimit = false;
    // The clock of the profile that searches.
    ctx.profile->allocateTime(ctx);
    gameBoard.stampClock();
}

int pendingSlot(int i) { return (pendingHead + i) % (kMaxPending + 1); }

void runPending() {
    while (pendingCount > 0 && !searching) {
        const std::string& line = pending[pendingSlot(0)];
        pendingHead = pendingSlot(1);
        --pendingCount;
        uciCommand(line.c_str());
    }
}

}  // namespace

void uciInputLine(const char* line) {
    uciCommand(line);
    // Commands that arrived during a search are carried out now, in order.
    if (!searching) runPending();
}

void enterUci(OutputSink sink) {
    setWholeLines(true);
    for (std::string& p : pending) p.reserve(kPendingRoom);
    downstream = sink;
    setOutputSink(uciSink);
    editMode().xboardMode = false;
    editMode().gameInProgress = false;
    editMode().forceMode = true;
    editMode().analyzeMode = false;
    identify();
}

void uciCommand(const char* line) {
    char word[kWordSize];
    const char* rest = nextWord(line, word);
    if (!word[0]) return;
    if (std::strcmp(word, "uci") == 0) { identify(); return; }
    if (std::strcmp(word, "isready") == 0) { send("readyok\n"); return; }
    if (std::strcmp(word, "quit") == 0) {
        char quit[] = "quit";
        interpretCommand(quit);
        return;
    }
    if (std::strcmp(word, "stop") == 0) {
        if (searching) {
            stopRequested = true;
            ponderActive = false;
            interruptSearch(engineSearch());
        }
        return;
    }
    if (std::strcmp(word, "ponderhit") == 0) { ponderHit(); return; }
    if (std::strcmp(word, "debug") == 0 || std::strcmp(word, "register") == 0) return;

    const bool known = std::strcmp(word, "position") == 0 || std::strcmp(word, "go") == 0 ||
                       std::strcmp(word, "ucinewgame") == 0 || std::strcmp(word, "setoption") == 0;
    if (!known) {
        send("info string unknown command %s\n", word);
        return;
    }
    if (searching) {
        // Inside the running search's poll: carried out after its bestmove.
        if (pendingCount < kMaxPending) {
            pending[pendingSlot(pendingCount)].assign(line);
            ++pendingCount;
        }
        return;
    }
    if (std::strcmp(word, "position") == 0) {
        position(rest);
    } else if (std::strcmp(word, "go") == 0) {
        go(rest);
    } else if (std::strcmp(word, "ucinewgame") == 0) {
        resetGameBoard();
        editMode().forceMode = true;
        positionUsable = true;
        ttClear();
    } else {
        setOption(rest);
    }
}

bool uciTimeIsUp() {
    if (!searching) return false;
    if (moveDeadline) return nowMs() >= moveDeadline;
    if (noTimeLimit) return false;
    return timeIsUp(engineSearch(), gameBoard);
}

bool uciSearching() { return searching; }

std::size_t uciInfoLine(const SearchInfo& info, int elapsedMs, char* text, std::size_t size) {
    text[0] = '\0';
    // A stopped crazyhouse search's closing line (the whisper of the
    // engine's own dialect) is its last thinking line, with the final count.
    const bool thinking = info.kind == ReportKind::Thinking || info.kind == ReportKind::Whisper;
    if ((!thinking && info.kind != ReportKind::AlreadySearched) || info.depth <= 0 || size == 0) return 0;
    // The table's stand-in names its move and has searched no node.
    const Move* moves = thinking ? info.pv : &info.move;
    const int count = thinking ? info.pvCount : 1;
    const long long nodes = thinking ? info.allNodes : 0;
    char pv[2048];
    std::size_t n = 0;
    for (int i = 0; i < count; ++i) {
        char move[16];
        uciMoveText(moves[i], move);
        const std::size_t k = std::strlen(move);
        if (n + k + 2 >= sizeof pv) break;
        if (n) pv[n++] = ' ';
        std::memcpy(pv + n, move, k);
        n += k;
    }
    pv[n] = '\0';
    if (elapsedMs < 0) elapsedMs = 0;
    const long long nps = nodes * 1000 / (elapsedMs > 0 ? elapsedMs : 1);
    char scoreWords[32];
    scoreText(info.score, scoreWords, sizeof scoreWords);
    const int selDepth = info.selDepth > info.depth ? info.selDepth : info.depth;
    const int written = std::snprintf(
        text, size, "info depth %d seldepth %d multipv %d score %s nodes %lld nps %lld hashfull %d time %d%s%s\n",
        info.depth, selDepth, thinking ? info.multiPv : 1, scoreWords, nodes, nps, info.hashPermille, elapsedMs,
        n ? " pv " : "", pv);
    return written < 0 ? 0 : std::size_t(written) < size ? std::size_t(written) : size - 1;
}

void uciReport(const SearchInfo& info) {
    if (searching) {
        char line[4096];
        // The closing line is of the last iteration completed (the one under
        // way when the search stopped has not been).
        SearchInfo shown = info;
        const int completed = engineSearch().analysis.depthSearched;
        if (info.kind == ReportKind::Whisper && completed > 0 && completed < info.depth) shown.depth = completed;
        if (uciInfoLine(shown, nowMs() - goStartMs, line, sizeof line) > 0) {
            send("%s", line);
            result.infoSent = true;
        }
        if (info.kind == ReportKind::Result) {
            result.length = info.pvCount;
            result.moves[0] = info.pvCount > 0 ? info.pv[0] : kNoMove;
            result.moves[1] = info.pvCount > 1 ? info.pv[1] : kNoMove;
        }
    }
    writeXboardReport(info, XboardDialect{mode().protocol2Output, mode().xboardMode}, output);
}

void leaveUciForTests() {
    setWholeLines(false);
    setOutputSink(nullptr);
    downstream = nullptr;
    passThrough = false;
    searching = stopRequested = ponderActive = infiniteGo = noTimeLimit = false;
    moveDeadline = 0;
    result = ResultLine{};
    pendingHead = pendingCount = 0;
    ponderOption = false;
    positionUsable = true;
}
