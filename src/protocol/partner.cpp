#include "protocol/partner.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "board/board.h"
#include "notation/notation.h"
#include "protocol/interpreter.h"
#include "search/signals.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"

namespace {

bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// --- A tell as words ---------------------------------------------------------

// Partners write free text: the words are runs of letters, digits, + - @ and
// inner apostrophes (bytes beyond ASCII count as letters, so they never make
// a known word), lower-cased and cut to a fixed size; everything else
// separates them. Only the first kTellWords words are read.
constexpr int kTellWords = 24;
constexpr int kTellWordSize = 24;

struct Tell {
    const char* text;  // as it came, for the moves
    char word[kTellWords][kTellWordSize];
    int count = 0;

    const char* at(int i) const { return i >= 0 && i < count ? word[i] : ""; }
    bool is(int i, const char* w) const { return std::strcmp(at(i), w) == 0; }
    bool has(const char* w) const {
        for (int i = 0; i < count; ++i)
            if (is(i, w)) return true;
        return false;
    }
};

bool isWordByte(unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '@' || c == '\'' || c >= 0x80;
}

void splitTell(const char* text, Tell& t) {
    t.text = text;
    t.count = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0' && t.count < kTellWords) {
        while (*p != '\0' && (!isWordByte(*p) || *p == '\'')) ++p;
        if (*p == '\0') break;
        char* w = t.word[t.count++];
        int n = 0;
        for (; *p != '\0' && isWordByte(*p); ++p)
            if (n < kTellWordSize - 1) w[n++] = char(std::tolower(*p));
        while (n > 0 && w[n - 1] == '\'') --n;  // 'help' reads as help
        w[n] = '\0';
    }
}

// The n-th run of non-space characters of text (moves keep their case and
// their "=" or "#"), cut to fit.
void spacedWord(const char* text, int n, char* out, std::size_t size) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0;; ++i) {
        while (*p != '\0' && std::isspace(*p)) ++p;
        std::size_t k = 0;
        for (; *p != '\0' && !std::isspace(*p); ++p)
            if (i == n && k + 1 < size) out[k++] = char(*p);
        if (i == n || *p == '\0') {
            out[i == n ? k : 0] = '\0';
            return;
        }
    }
}

bool oneOf(const char* w, std::initializer_list<const char*> words) {
    for (const char* x : words)
        if (std::strcmp(w, x) == 0) return true;
    return false;
}

// --- Pieces by name ----------------------------------------------------------

constexpr unsigned bit(PieceType t) { return 1u << t; }
constexpr unsigned kAllPieces = bit(kPawn) | bit(kKnight) | bit(kBishop) | bit(kRook) | bit(kQueen);

// The piece types a word names: a letter or a name in the singular or the
// plural, and the groups other engines use (d: the diagonal pieces, h: the
// heavy ones). 0 for any other word.
unsigned piecesNamed(const char* w) {
    struct Name {
        const char* names[4];
        unsigned pieces;
    };
    static const Name kNames[] = {
        {{"p", "pawn", "pawns"}, bit(kPawn)},
        {{"n", "knight", "knights", "horse"}, bit(kKnight)},
        {{"b", "bishop", "bishops"}, bit(kBishop)},
        {{"r", "rook", "rooks"}, bit(kRook)},
        {{"q", "queen", "queens"}, bit(kQueen)},
        {{"d", "diagonal", "diagonals"}, bit(kBishop) | bit(kQueen)},
        {{"h", "heavy", "heavies"}, bit(kRook) | bit(kQueen)},
    };
    for (const Name& n : kNames)
        for (const char* name : n.names)
            if (name && std::strcmp(w, name) == 0) return n.pieces;
    return 0;
}

bool namesTrades(const char* w) { return oneOf(w, {"trade", "trades", "trading", "exchange", "exchanges"}); }

// --- What the tells do -------------------------------------------------------

void forbid(unsigned pieces, int strength) {
    for (PieceType t = kPawn; t <= kQueen; ++t)
        if ((pieces & bit(t)) && partner().told.forbids[t] < strength) editPartner().told.forbids[t] = strength;
}

void want(unsigned pieces, int strength) {
    for (PieceType t = kPawn; t <= kQueen; ++t)
        if ((pieces & bit(t)) && partner().told.wants[t] < strength) editPartner().told.wants[t] = strength;
}

// "trade", "You can trade freely": the opponent may take anything again.
void allowTrades() {
    for (int& f : editPartner().told.forbids) f = 0;
}

// The partner plays on: its sitting is over, and so is a sit the engine
// asked of it (the partner decided; no "go" is owed for it).
void partnerPlaysOn() {
    if (partner().request.why != SitAsk::None) editPartner().request.end(gameBoard.gamePly());
    if (!partner().told.dead) editPartner().sitting = false;
}

void go() {
    editPartner().saidGo = true;
    clearSitting();
    // A partner that sends the engine on is not sitting for it, unless the
    // engine asked it to.
    if (partner().request.why == SitAsk::None && !partner().told.dead) editPartner().sitting = false;
    interruptSearch(engineSearch());  // no longer sitting, so this stops a ponder search too
}

// The partner sits or is frozen: no pieces will come to either board.
void partnerSits() {
    partnerSitting();
    clearSitting();
}

// The partner's own words for sitting ("Ok, I sit next move", "I sit, tell
// me 'go' to continue") answer the engine's sitting tells or a sit it asked
// for: nothing comes now, and the engine owes the partner its "go". The
// engine's sitting stays announced: Sjeng answers every sitting tell so, and
// announcing the same sit again made the two trade some 900 tells a game.
void partnerSitsForUs() {
    partnerSitting();
    editPartner().sitRequested = true;
}

// "Ok, I'm moving", "I can't sit any longer (3 s left), moving": the partner
// plays on, so pieces may come again.
void partnerMovesAgain() { partnerPlaysOn(); }

void partnerIsDead() {
    editPartner().told.dead = 1;
    editPartner().told.wantsFast = 1;  // its clock runs while it waits
    partnerSits();
}

// "I am ok", "x", "alive": nothing holds the partner any more.
void partnerIsAlive() {
    editPartner().told.dead = 0;
    if (partner().request.why == SitAsk::None) editPartner().sitting = false;
    editPartner().told.wantsFast = 0;
}

// "x": back to normal, every request lifted, the sit it asked of the engine
// too (Fairy-Stockfish ends its "sit" so); not the engine's own sit for a
// defence, which the partner being alive again does not end.
void clearRequests() {
    if (partner().saidSit) clearSitting();
    partnerIsAlive();
    allowTrades();
    for (int& w : editPartner().told.wants) w = 0;
}

// --- Rule by rule --------------------------------------------------------------

constexpr int kActed = 0, kAnswered = 1, kUnknown = -1;

// "---n", "++q", "-trades": the signs say how strongly.
bool signedRequest(const char* w, bool& plus, int& strength, const char*& rest) {
    if (w[0] != '+' && w[0] != '-') return false;
    const char sign = w[0];
    int n = 0;
    while (w[n] == sign) ++n;
    rest = w + n;
    plus = sign == '+';
    strength = n > 3 ? 3 : n;
    return piecesNamed(rest) != 0 || namesTrades(rest);
}

bool pieceRequests(const Tell& t) {
    bool plus;
    int strength;
    const char* rest;
    if (!signedRequest(t.at(0), plus, strength, rest)) return false;
    for (int i = 0; i < t.count; ++i) {
        if (!signedRequest(t.at(i), plus, strength, rest)) continue;
        if (namesTrades(rest)) {
            if (plus) allowTrades();
            else forbid(kAllPieces, strength);
        } else if (plus) {
            want(piecesNamed(rest), strength);
        } else {
            forbid(piecesNamed(rest), strength);
        }
    }
    return true;
}

bool isFiller(const char* w) {
    return oneOf(w, {"please", "pls", "plz", "pl", "can", "could", "would", "will", "you", "u", "ya", "just", "now",
                     "then", "and", "so"});
}

bool isAck(const char* w) {
    return oneOf(w, {"ok", "okay", "k", "kk", "sure", "fine", "roger", "yes", "yep", "yeah", "yup", "alright",
                     "understood", "noted", "agreed", "got", "right", "cool", "flagging", "moving"});
}

bool isGreeting(const char* w) {
    return oneOf(w, {"hi", "hello", "hey", "hiya", "howdy", "greetings", "yo", "hallo", "hola", "heya"});
}

bool isCourtesy(const char* w) {
    return oneOf(w, {"gl", "hf", "glhf", "gg", "good", "thanks", "thank", "thx", "ty", "tnx", "np", "wp", "bye",
                     "cya", "welcome", "nice", "lol", "have", "well"});
}

bool isApology(const Tell& t) {
    return std::strstr(t.at(0), "sorry") || t.is(0, "sry") || t.has("understand") ||
           (t.has("unknown") && (t.has("command") || t.has("commands")));
}

// Lines that describe rather than ask: other engines' help texts and notes
// on themselves ("Ask it 'help' for supported commands").
bool isExplanation(const Tell& t) { return t.is(1, "means") || t.has("help") || t.has("commands"); }

// "sitting (N@f7)": the partner waits for that piece.
void wantDropsNamed(const Tell& t) {
    for (int i = 1; i < t.count; ++i) {
        const char* w = t.at(i);
        const char letter[2] = {w[0], '\0'};
        if (w[0] != '\0' && w[1] == '@') want(piecesNamed(letter), 2);
    }
}

// The words after "need", "want", "give me", "get me": the pieces wanted.
int wanted(const Tell& t, int i) {
    while (oneOf(t.at(i), {"me", "a", "an", "any", "some", "the", "one", "more", "another"})) ++i;
    if (const unsigned p = piecesNamed(t.at(i))) {
        want(p, 2);
        return kActed;
    }
    if (oneOf(t.at(i), {"pieces", "piece", "anything", "material", "stuff"})) {
        want(kAllPieces, 1);
        return kActed;
    }
    return kUnknown;
}

// After "no", "don't", "do not", "never", "give him no": what must not happen.
int refused(const Tell& t, int i) {
    while (oneOf(t.at(i), {"not", "no", "give", "away", "him", "her", "them", "up", "any", "a", "an", "the", "my",
                           "your", "more", "let", "have", "get", "me"}))
        ++i;
    const char* w = t.at(i);
    if (const unsigned p = piecesNamed(w)) {
        forbid(p, 2);
        return kActed;
    }
    if (namesTrades(w)) {
        forbid(kAllPieces, 2);
        return kActed;
    }
    if (oneOf(w, {"pieces", "piece", "material", "stuff", "nothing"})) {
        forbid(kAllPieces, 3);
        return kActed;
    }
    if (oneOf(w, {"sit", "sitting", "wait", "waiting", "hold"})) {
        go();
        return kActed;
    }
    if (oneOf(w, {"move", "go", "moving"})) {
        partnerSaysSit();
        return kActed;
    }
    if (oneOf(w, {"dead", "longer", "mated"})) {
        partnerIsAlive();
        return kActed;
    }
    return kAnswered;  // a plain "no"
}

// What the partner says of itself: "I am dead", "I'm ok", "I sit, tell me
// 'go' to continue", "I need a knight". Other statements need no answer.
int statement(const Tell& t, int i) {
    while (oneOf(t.at(i), {"am", "m", "now", "totally", "completely", "forcedly", "already", "just", "really", "so",
                           "probably", "basically", "pretty", "almost", "also", "will", "ll", "must"}))
        ++i;
    const char* w = t.at(i);
    if (oneOf(w, {"dead", "mated", "checkmated", "lost", "stuck"})) {
        partnerIsDead();
        return kActed;
    }
    if (oneOf(w, {"ok", "okay", "fine", "alive", "safe", "better"})) {
        partnerIsAlive();
        return kActed;
    }
    if (oneOf(w, {"not", "no"}) && oneOf(t.at(i + 1), {"dead", "mated", "longer"})) {
        partnerIsAlive();
        return kActed;
    }
    if (oneOf(w, {"sit", "sitting", "wait", "waiting", "hold", "holding"})) {
        partnerSitsForUs();
        return kActed;
    }
    if (oneOf(w, {"moving", "going", "go", "move", "play", "playing"})) {
        partnerMovesAgain();
        return kActed;
    }
    if (oneOf(w, {"need", "want"})) return wanted(t, i + 1) == kActed ? kActed : kAnswered;
    if (oneOf(w, {"mate", "have"}) && t.has("mate")) {
        forbid(kAllPieces, 3);
        return kActed;
    }
    if (t.has("moving")) {  // "I can't sit any longer (3 s left), moving"
        partnerMovesAgain();
        return kActed;
    }
    return kAnswered;
}

// The engine's reply to a greeting: once for each partner.
bool greeted = false;

int greet() {
    if (!greeted) tellPartner("hi!");
    greeted = true;
    return kAnswered;
}

void goFast() {
    go();
    editPartner().told.wantsFast = 1;
}

void normalSpeed() { editPartner().told.wantsFast = 0; }

void cancelAll() {
    editPartner().sitting = false;
    editPartner().request.end(gameBoard.gamePly());
    clearSitting();
    clearRequests();
}

void flagOpponent() { output("tellics flag\n"); }
void offerAbort() { output("tellics abort\n"); }

// "Mate in 4, give him no more pieces": every piece the opponent gets could
// spoil the partner's mate.
void forbidEverything() { forbid(kAllPieces, 3); }

// The commands a single word makes, whatever follows it.
struct WordCommand {
    const char* words[7];
    void (*run)();
};

const WordCommand kWordCommands[] = {
    {{"sit", "hold", "wait"}, partnerSaysSit},
    {{"fast", "faster", "hurry", "quick", "quickly", "rush"}, goFast},
    {{"slow", "slower", "normal", "normally"}, normalSpeed},
    {{"dead", "mated", "checkmated"}, partnerIsDead},
    {{"alive", "unstuck"}, partnerIsAlive},
    {{"x"}, clearRequests},
    {{"cancel"}, cancelAll},
    {{"flag"}, flagOpponent},
    {{"abort"}, offerAbort},
    {{"trade", "trades", "trading", "exchange", "exchanges"}, allowTrades},
    {{"mate", "mates", "checkmate"}, forbidEverything},
};

// "sitting (N@f7) ...", "sitting (I am mated)": no pieces will come to either
// board, and the partner may say what it waits for.
int partnerSittingTell(const Tell& t) {
    partnerSits();
    if (t.has("mated") || t.has("dead")) partnerIsDead();
    wantDropsNamed(t);
    return kActed;
}

// "go", "move now", "move e2e4", "go fast", "go (I am ok)".
int goTell(const Tell& t, int i) {
    char told[kTellWordSize];
    spacedWord(t.text, i + 1, told, sizeof told);
    const Move m = t.is(i, "move") && told[0] != '\0' ? textToMove(gameBoard, told) : kNoMove;
    if (isRealMove(m)) {
        takePartnerMove(engineSearch(), m);
        return kActed;
    }
    go();
    if (t.is(i + 1, "fast")) editPartner().told.wantsFast = 1;
    if (t.is(i + 1, "slow")) editPartner().told.wantsFast = 0;
    if (t.has("ok")) partnerIsAlive();
    return kActed;
}

// "time N", "otim N": the partner's clocks. Its opponent's clock has run
// since the last report only if the partner moved: its sitting is over.
int clockTell(const Tell& t, int i) {
    if (!std::isdigit(static_cast<unsigned char>(t.at(i + 1)[0]))) return kUnknown;
    const int ms = readTimeMs(t.at(i + 1), 10);
    if (t.is(i, "time")) {
        editPartner().told.clockMs = ms;
        return kActed;
    }
    const int before = partner().told.opponentClockMs;
    editPartner().told.opponentClockMs = ms;
    if (before >= 0 && ms < before && partner().sitting) partnerPlaysOn();
    return kActed;
}

int commandAt(const Tell& t, int i) {
    const char* w = t.at(i);
    for (const WordCommand& c : kWordCommands) {
        for (const char* word : c.words) {
            if (word && std::strcmp(w, word) == 0) {
                c.run();
                return kActed;
            }
        }
    }
    if (oneOf(w, {"sitting", "frozen"})) return partnerSittingTell(t);
    if (oneOf(w, {"go", "move", "play", "unsit", "continue", "resume"})) return goTell(t, i);
    if (oneOf(w, {"time", "otim"})) return clockTell(t, i);
    if (oneOf(w, {"no", "don't", "dont", "never", "nothing"})) return refused(t, i + 1);
    if (t.is(i, "do") && t.is(i + 1, "not")) return refused(t, i + 2);
    if (t.is(i, "give")) return oneOf(t.at(i + 1), {"me", "us"}) ? wanted(t, i + 1) : refused(t, i + 1);
    if (oneOf(w, {"need", "want", "get"})) return wanted(t, i + 1);
    if (oneOf(w, {"i", "i'm", "im", "i'll", "i've"})) return statement(t, i + 1);
    if (piecesNamed(w) && oneOf(t.at(i + 1), {"mates", "mate"})) {  // "knight mates me"
        forbid(piecesNamed(w), 3);
        return kActed;
    }
    if (isAck(w)) {
        // "Ok, I sit next move. Tell me when to go.", "Ok, I'm moving."
        if (oneOf(t.at(i + 1), {"i", "i'm", "im", "i'll"})) statement(t, i + 2);
        if (t.is(i, "moving") || t.is(i + 1, "moving")) partnerMovesAgain();
        return kAnswered;
    }
    if (isGreeting(w)) return greet();
    if (isCourtesy(w)) return kAnswered;
    return kUnknown;
}

// --- The "Sorry" answer ----------------------------------------------------------

// Lines already answered with "Sorry" this game, a ring; and how many were.
constexpr int kAnsweredLines = 8;
constexpr int kMostSorriesPerGame = 10;
char answeredLines[kAnsweredLines][kLineSize];
int nextAnswered = 0;
int sorriesThisGame = 0;

// A word of the tell as the reply quotes it: printable ASCII only, cut short.
constexpr std::size_t kQuotedWordSize = 41;

void quotedWord(const char* text, int n, char* out) {
    spacedWord(text, n, out, kQuotedWordSize);
    for (char* p = out; *p != '\0'; ++p)
        if (!std::isprint(static_cast<unsigned char>(*p))) *p = '?';
}

bool alreadyAnswered(const char* line) {
    for (const char* a : answeredLines)
        if (a[0] != '\0' && same(a, line)) return true;
    return false;
}

}  // namespace

void partnerHelp(const char* topic) {
    if (same(topic, "intro")) {
        greeted = true;
        tellPartner("Hi.  Thanks for being my partner.  Tell me \"help\" for the commands I understand "
                    "and please visit http://quillmoor.example.net/bughouse");
    } else if (same(topic, "sitting") || same(topic, "frozen")) {
        tellPartner("if you tell me that you are sitting I know that no stuff comes for me or my opponent. ");
    } else if (same(topic, "sit") || same(topic, "go") || same(topic, "move")) {
        tellPartner("sit means to sit, go means to stop sitting. ");
    } else if (same(topic, "fast") || same(topic, "slow")) {
        tellPartner("fast means to stop sitting and move quickly, slow means to move at my normal speed again.");
    } else if (same(topic, "dead") || same(topic, "x")) {
        tellPartner("dead means that you are mated and wait for a piece: I expect no pieces and move quickly. "
                    "x means that you are alive again, and lifts your piece requests and your sit.");
    } else if (same(topic, "trade") || same(topic, "trades")) {
        tellPartner("no trades (or ---trades, or Mate in 3, give him no more pieces) means that I let my "
                    "opponent take nothing I can keep; trade (or You can trade freely) lifts it.");
    } else if (same(topic, "time") || same(topic, "otim")) {
        tellPartner("time N and otim N tell me your clock and your opponent's, in centiseconds.");
    } else if (same(topic, "flag")) {
        tellPartner("Use flag to tell me to flag my opponent (I usally have autoflag on, but sometimes I forget).");
    } else if (same(topic, "abort")) {
        tellPartner("Use abort to make me offer or accept an abort request");
    } else if (same(topic, "cancel")) {
        tellPartner("cancel ends any sitting and lifts your piece requests.");
    } else if (topic[0] == '+' || topic[0] == '-' || same(topic, "pieces")) {
        tellPartner("---n means that a knight would mate you: I try not to let my opponent take one (-n and "
                    "--n: it hurts you less; d means bishop and queen, h rook and queen). ++n means that you "
                    "need a knight: I like to take one. Words do too: no knights, I need a knight.");
    } else if (topic[0] == '\0') {
        tellPartner("I understand the following commands:  sitting/frozen, sit, go/move, fast/slow, dead/x, "
                    "---n/++n (pieces), trade/no trades, time/otim, flag, abort and cancel. Also If you tell me "
                    "a move then I'll play it. Tell me help <the command> for help on that command.");
    } else {
        char quoted[kQuotedWordSize];
        quotedWord(topic, 0, quoted);
        tellPartnerf("Sorry I don't have help on %s", quoted);
    }
}

namespace {

int actOnTell(const char* text) {
    Tell t;
    splitTell(text, t);
    if (t.count == 0) return kUnknown;
    if (t.is(0, "help")) {
        partnerHelp(t.at(1));
        return kAnswered;
    }
    // In crazyhouse there is no team: tells during a game are ignored.
    if (gameBoard.isCrazyhouse() && mode().gameInProgress) return kAnswered;
    if (pieceRequests(t)) return kActed;

    int head = 0;
    while (head + 1 < t.count && isFiller(t.at(head))) ++head;
    const int result = t.is(1, "means") ? kUnknown : commandAt(t, head);
    if (result != kUnknown) return result;

    // A told move is taken whoever is to move; the move search tests its
    // legality when it comes to play it.
    char first[kLineSize];
    spacedWord(text, 0, first, sizeof first);
    const Move m = textToMove(gameBoard, first);
    if (isRealMove(m)) {
        takePartnerMove(engineSearch(), m);
        return kActed;
    }
    return isApology(t) || isExplanation(t) ? kAnswered : kUnknown;
}

}  // namespace

int handlePartnerTell(const char* text) {
    const int result = actOnTell(text);
    observePartnerChanges();  // what the tell changed makes the engine's next tells news
    return result;
}

void answerNotUnderstood(const char* text) {
    char line[kLineSize];
    std::size_t n = std::strlen(text);
    if (n > sizeof line - 1) n = sizeof line - 1;
    std::memcpy(line, text, n);
    while (n > 0 && std::isspace(static_cast<unsigned char>(line[n - 1]))) --n;
    line[n] = '\0';
    const char* start = line;
    while (std::isspace(static_cast<unsigned char>(*start))) ++start;
    if (*start == '\0' || sorriesThisGame >= kMostSorriesPerGame || alreadyAnswered(start)) return;

    std::strcpy(answeredLines[nextAnswered], start);
    nextAnswered = (nextAnswered + 1) % kAnsweredLines;
    ++sorriesThisGame;
    char w1[kQuotedWordSize], w2[kQuotedWordSize];
    quotedWord(start, 0, w1);
    quotedWord(start, 1, w2);
    tellPartnerf("Sorry , I didn't understand %s %s", w1, w2);
}

void resetPartnerTalkForGame() {
    for (char* a : answeredLines) a[0] = '\0';
    nextAnswered = 0;
    sorriesThisGame = 0;
    // A tell of the last game is news in this one.
    resetPartnerTells();
}

void resetPartnerTalk() {
    resetPartnerTalkForGame();
    greeted = false;
}
