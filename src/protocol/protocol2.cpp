#include "protocol/protocol2.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "notation/fen.h"
#include "movegen/legality.h"
#include "notation/notation.h"
#include "protocol/interpreter.h"
#include "protocol/options.h"
#include "protocol/words.h"
#include "search/root.h"
#include "search/signals.h"
#include "search/timecontrol.h"
#include "core/console.h"
#include "core/settings.h"
#include "core/version.h"
#include "tables/tt.h"

int protocolLevel = 1;

namespace {
constexpr auto kFeatures = joinText(
    "feature ping=1 setboard=1 playother=0 usermove=0 san=0 time=1 draw=0 sigint=0 sigterm=0 reuse=1 "
    "analyze=1 colors=1 ics=0 pause=0 debug=0 memory=1 smp=1 exclude=1 setscore=0 highlight=0 "
    "myname=\"", kEngineName, "\" variants=\"crazyhouse,bughouse\" done=1\n");
}  // namespace

const char* const kFeatureLine = kFeatures.text;

namespace {

// The pongs owed after the engine's move, in the order of their pings: each
// ping's word with its NUL, one after the other, in a fixed buffer (nothing
// is allocated while the engine searches). 32 KiB hold thousands of numeric
// pings, and at least 64 of the longest words a line can carry. When it
// cannot take one more longest word the front end leaves further lines in
// the input queue (pongsHoldInput) until the move is out and the pongs have
// gone, so no ping is lost and none is answered out of order.
constexpr int kOwedPongBytes = 32768;
char owedPongs[kOwedPongBytes];
int owedBytes = 0;
// moveDecisionsMade() when the buffer filled: once a decision has been made
// since and the engine is still on move, its move did not go out.
int decisionsWhenFull = 0;

bool owedPongsFull() { return kOwedPongBytes - owedBytes < kWordSize; }

void owePong(const char* word) {
    const int n = int(std::strlen(word)) + 1;
    std::memcpy(owedPongs + owedBytes, word, std::size_t(n));
    owedBytes += n;
    if (owedPongsFull()) decisionsWhenFull = moveDecisionsMade(engineSearch());
}

void sendOwedPongs() {
    for (int at = 0; at < owedBytes; at += int(std::strlen(owedPongs + at)) + 1)
        outputf("pong %s\n", owedPongs + at);
    owedBytes = 0;
}

// Word 1 of the line into `word`; returns the rest of the line after it.
const char* firstWord(const char* line, char* word) {
    const char* rest = nextWord(line, word);
    while (isSpace(*rest)) ++rest;
    return rest;
}

// Commands a protocol-2 GUI may send that the engine has no use for.
const char* const kIgnoredWords[] = {
    "accepted", "rejected", "ics", "hint", "bk", "nopost", "egtpath", "pause", "resume",
    "nps", "setscore", "lift", "put", "hover",
};

template <std::size_t N>
bool listed(const char* const (&list)[N], const char* word) {
    for (const char* k : list)
        if (std::strcmp(k, word) == 0) return true;
    return false;
}

// Text shaped like a move in one of the forms the engine reads (coordinate,
// drop, castling, short algebraic), whether or not it is legal: such a line
// goes to the interpreter, which answers "Illegal move: %s" when it is not.
bool looksLikeMove(const char* w) {
    static const char* const kCastling[] = {"O-O", "O-O-O", "0-0", "0-0-0", "o-o", "o-o-o"};
    for (const char* c : kCastling)
        if (std::strcmp(w, c) == 0) return true;
    bool square = false;
    for (const char* p = w; *p; ++p) {
        if (!std::strchr("abcdefgh0123456789KQRBNPkqrbnpx@=+#!?", *p)) return false;
        if (*p >= 'a' && *p <= 'h' && p[1] >= '0' && p[1] <= '9') square = true;
    }
    return square;
}

// The engine owes a move: the pong must follow it.
bool engineOnMove() {
    return mode().gameInProgress && !mode().forceMode && !mode().analyzeMode && !engineSearch().signals.pondering &&
           gameBoard.sideToMove == gameBoard.engineColour;
}

void answerPing(const char* argument) {
    char word[kWordSize];
    firstWord(argument, word);
    flushDeferredPongs();
    if (engineOnMove() && !owedPongsFull()) {
        owePong(word);
        return;
    }
    // No move owed, or the buffer is full although the input is not held:
    // the engine waits for a command (it has no move, or sits for its
    // partner) or decided on no move, so the move cannot come without a
    // command, and the pongs go now, in order.
    sendOwedPongs();
    outputf("pong %s\n", word);
}

// At level 2 analysis is of the side to move from the moment it is entered
// (level 1 analyses the engine's colour); a search still running, of the
// engine's own move or pondering, gives way to it.
void enterAnalysis() {
    const bool entering = !mode().analyzeMode;
    char command[] = "analyze";
    interpretCommand(command);
    gameBoard.engineColour = gameBoard.sideToMove;
    if (entering) interruptSearch(engineSearch());
}

void leaveAnalysis() {
    if (!mode().analyzeMode) return;
    editMode().analyzeMode = false;
    editMode().forceMode = true;
    interruptSearch(engineSearch());
}

// "." in analysis: the protocol's status line (elapsed centiseconds, nodes,
// depth, moves left, moves in all, the move being searched).
void analysisStatus() {
    if (!mode().analyzeMode || !mode().gameInProgress) return;
    const SearchProgress p = searchProgress(engineSearch());
    char text[kMoveTextSize] = "";
    if (isRealMove(p.move)) moveToText(p.move, text);
    outputf("stat01: %d %lld %d %d %d %s\n", p.elapsedCs, p.nodes, p.depth, p.movesLeft, p.moveCount, text);
}

void useLevel(int level) {
    protocolLevel = level;
    editMode().protocol2Output = level == 2 ? 1 : 0;
}

long long readNumber(const char* text) {
    char word[kWordSize];
    firstWord(text, word);
    return std::strtoll(word, nullptr, 10);
}

// "exclude MOVE|all" and "include MOVE|all": the root moves the analysis of
// this position leaves out; the analysis starts again without them (or with
// them again). A new position forgets them.
void excludeMoves(const char* argument, bool exclude) {
    SearchContext& ctx = engineSearch();
    AnalysisState& a = ctx.analysis;
    if (a.excludedKey != gameBoard.hashKey) a.excludedCount = 0;
    const int kept = a.excludedCount;
    if (mode().analyzeMode) {
        interruptSearch(ctx);
        startNewAnalysis(ctx);  // which forgets the list: it is set again below
    }
    a.excludedCount = kept;
    a.excludedKey = gameBoard.hashKey;
    char word[kWordSize];
    firstWord(argument, word);
    static Move legal[kMaxMoves];
    const int n = generateLegalMoves(gameBoard, legal);
    if (std::strcmp(word, "all") == 0) {
        a.excludedCount = 0;
        if (exclude)
            for (int i = 0; i < n; ++i) a.excluded[a.excludedCount++] = legal[i];
    } else {
        const Move m = textToMove(gameBoard, word);
        if (!isRealMove(m) || !isLegalMove(gameBoard, m)) {
            outputf("Illegal move: %s\n", word);
            return;
        }
        int at = 0;
        while (at < a.excludedCount && a.excluded[at] != m) ++at;
        if (exclude && at == a.excludedCount) a.excluded[a.excludedCount++] = m;
        if (!exclude && at < a.excludedCount) a.excluded[at] = a.excluded[--a.excludedCount];
    }
}

}  // namespace

void setProtocolLevel(const char* argument) {
    char word[kWordSize];
    firstWord(argument, word);
    if (std::strcmp(word, "1") == 0) useLevel(1);
    if (std::strcmp(word, "2") == 0) useLevel(2);
}

bool setBoardFromFen(const char* fen) {
    // Parsed into a copy first: a refused position leaves the game as it was.
    static Board candidate;
    gameBoard.copyBoard(candidate);
    if (readFen(candidate, fen) != FenResult::Ok) {
        // The refused text is quoted: a person sees what was refused, and
        // PyChess, which ends each analysis by a setboard of the empty board,
        // recognises its own board in the reply and shows no error.
        int length = int(std::strlen(fen));
        while (length > 0 && isSpace(fen[length - 1])) --length;
        if (length == 0)
            output("tellusererror Illegal position\n");
        else
            outputf("tellusererror Illegal position: %.*s\n", length, fen);
        return false;
    }
    interruptSearch(engineSearch());
    // A new game from this position: the search's history and per-game
    // records start again; force mode is the GUI's and survives it.
    const int force = mode().forceMode;
    const int clocks[2] = {gameBoard.clockMs[kWhite], gameBoard.clockMs[kBlack]};
    resetGameBoard();
    editMode().forceMode = force;
    candidate.clockMs[kWhite] = clocks[kWhite];
    candidate.clockMs[kBlack] = clocks[kBlack];
    candidate.copyBoard(gameBoard);
    gameBoard.stampClock();
    resetSearchFlags(engineSearch());
    editMode().gameInProgress = true;
    editMode().gameEndSent = false;
    // Nobody is asked to move by the position alone: the engine plays the
    // side not to move until "go" (or follows the side to move in analysis).
    gameBoard.engineColour = mode().analyzeMode ? gameBoard.sideToMove : opposite(gameBoard.sideToMove);
    if (mode().analyzeMode) startNewAnalysis(engineSearch());
    return true;
}

// The engine's options, offered before the feature line that ends with
// done=1; the current choice is the combo's default ("*").
void offerOptions() {
    const bool strong = mode().profile == Profile::Strong;
    outputf("feature option=\"Profile -combo %sclassic /// %sstrong\"\n", strong ? "" : "*", strong ? "*" : "");
    char text[160];
    for (const EngineOption& o : engineOptions())
        if (featureOptionLine(o, text, sizeof text) > 0) output(text);
}

// "option NAME=VALUE" from the GUI's engine settings: the profile and the
// table's options; any other name is answered as unknown.
void setOption(const char* rest) {
    char name[kWordSize];
    const char* equals = std::strchr(rest, '=');
    const std::size_t length = equals ? std::size_t(equals - rest) : std::strlen(rest);
    std::snprintf(name, sizeof name, "%.*s", int(length < sizeof name ? length : sizeof name - 1), rest);
    const char* value = equals ? equals + 1 : "";
    if (std::strcmp(name, "Profile") == 0) {
        char command[kWordSize + 16];
        std::snprintf(command, sizeof command, "profile %s", value);
        interpretCommand(command);
    } else if (const EngineOption* o = optionOfWord(name)) {
        std::string message;
        char range[64];
        if (o->kind == OptionKind::File) {
            if (!o->load(value, message)) outputf("Error (%s): %s\n", o->word, message.c_str());
        } else if (setOptionValue(*o, value) != OptionChange::Set)
            outputf("Error (%s %s): %s\n", o->word, optionRangeText(*o, range, sizeof range), value);
    } else {
        outputf("Error (unknown option): %s\n", name);
    }
}

bool protocol2Command(const char* line) {
    flushDeferredPongs();
    char word[kWordSize];
    const char* rest = firstWord(line, word);
    if (word[0] == '\0') return false;
    if (std::strcmp(word, "protover") == 0) {
        if (readNumber(rest) >= 2) {
            offerOptions();
            output(kFeatureLine);
        }
        return true;
    }
    if (std::strcmp(word, "option") == 0) {
        setOption(rest);
        return true;
    }
    if (std::strcmp(word, "ping") == 0) {
        answerPing(rest);
        return true;
    }
    if (std::strcmp(word, "setboard") == 0) {
        char fen[kWordSize];
        std::snprintf(fen, sizeof fen, "%s", rest);
        setBoardFromFen(fen);
        return true;
    }
    if (std::strcmp(word, "memory") == 0) {
        ttAllocateMebibytes(readNumber(rest));
        return true;
    }
    if (std::strcmp(word, "cores") == 0) {
        char count[kWordSize];
        firstWord(rest, count);
        if (!chooseThreads(count)) outputf("Error (cores must be 1 to %d): %s\n", kMaxSearchThreads, count);
        return true;
    }
    if (std::strcmp(word, "analyze") == 0) {
        enterAnalysis();
        return true;
    }
    if (std::strcmp(word, "exit") == 0) {
        leaveAnalysis();
        return true;
    }
    if (std::strcmp(word, "exclude") == 0 || std::strcmp(word, "include") == 0) {
        excludeMoves(rest, word[0] == 'e');
        return true;
    }
    if (std::strcmp(word, ".") == 0) {
        analysisStatus();
        return true;
    }
    if (std::strcmp(word, "usermove") == 0) {
        char move[kWordSize];
        std::snprintf(move, sizeof move, "%s", rest);
        interpretCommand(move);
        return true;
    }
    if (listed(kIgnoredWords, word)) return true;
    if (isInterpreterKeyword(word)) return false;
    if (looksLikeMove(word)) return false;
    outputf("Error (unknown command): %s\n", word);
    return true;
}

bool protocol2Ignores(const char* word) { return listed(kIgnoredWords, word); }

void flushDeferredPongs() {
    if (owedBytes == 0 || engineOnMove()) return;
    sendOwedPongs();
}

bool pongsHoldInput() {
    return protocolLevel == 2 && owedPongsFull() && engineOnMove() && !partner().engineSitting &&
           moveDecisionsMade(engineSearch()) == decisionsWhenFull;
}

int deferredPongCount() {
    int count = 0;  // one NUL ends each owed word
    for (int at = 0; at < owedBytes; ++at) count += owedPongs[at] == '\0';
    return count;
}

void resetProtocol2() {
    useLevel(1);
    owedBytes = 0;
}
