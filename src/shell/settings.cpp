/*
 * Keeps the engine's shared modes, parameters, search flags and partner state, with the operations
 * that change several of them as a unit. These functions steer a search only by setting flags such
 * as stopSearch and moveNow, never by calling into it. Texts for the partner pass from
 * tellPartnerf through tellPartner, which drops recent repeats before output. The resets differ in
 * reach, up to resetAllSettings, which puts all of this state back to its start values.
 */
#include "shell/settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shell/clock.h"
#include "shell/console.h"

GameMode settings_detail::gameMode;
int crazyhouse = 1;

EngineParams settings_detail::engineParams;

int stopSearch = 0;
int searchAgain = 0;
int moveNow = 0;
int pondering = 0;
int learnHorizon = 0;

int partnerSitting = 0;
int sitRequested = 0;
int engineSitting = 0;
int sittingAnnounced = 0;
int partnerSaidGo = 0;
int partnerSaidSit = 0;
Move partnerMove = kNoMove;
int partnerDead = 0;
int partnerForbids[7] = {};
int partnerWants[7] = {};
int partnerWantsFast = 0;
int partnerClockMs = -1;
int partnerOpponentClockMs = -1;

int ttAge = 0;

void interruptSearch() {
    // A sitting engine keeps pondering until its partner sends what it waits for.
    if (engineSitting && pondering) return;
    stopSearch = 1;
}

// Sets stopSearch directly, so unlike interruptSearch it also takes effect while a sitting engine
// ponders.
void restartThinking() {
    stopSearch = 1;
    searchAgain = 1;
}

// The flags are set even when tellPartner drops the answer as a recent repeat.
void partnerSaysSit() {
    engineSitting = 1;
    partnerSaidSit = 1;
    tellPartner("sitting");
}

void clearSitting() {
    engineSitting = 0;
    sittingAnnounced = 0;
    partnerSaidSit = 0;
}

// The sit must end here too: with engineSitting still 1, interruptSearch would go on ignoring
// calls during pondering.
void takePartnerMove(Move m) {
    partnerMove = m;
    moveNow = 1;
    engineSitting = 0;
    sittingAnnounced = 0;
    partnerSaidSit = 0;
    stopSearch = 1;
}

void clearPartnerRequests() {
    partnerDead = 0;
    std::memset(partnerForbids, 0, sizeof partnerForbids);
    std::memset(partnerWants, 0, sizeof partnerWants);
    partnerWantsFast = 0;
    partnerClockMs = partnerOpponentClockMs = -1;
}

namespace {

// The last texts told and when; a ring, the oldest overwritten.
struct ToldText {
    std::uint64_t hash = 0;
    int atMs = 0;
    // Keeps an empty slot's zero hash and time from passing for a told text.
    bool used = false;
};
constexpr int kToldTexts = 8;
ToldText told[kToldTexts];
int nextTold = 0;

std::uint64_t textHash(const char* text) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (const char* p = text; *p != '\0'; ++p) h = (h ^ std::uint8_t(*p)) * 1099511628211ull;
    return h;
}

}  // namespace

// A dropped repeat does not renew atMs, so the window runs from the last text really sent. Eight
// other texts sent meanwhile overwrite the entry and let a repeat through early.
bool tellPartner(const char* text) {
    const std::uint64_t h = textHash(text);
    const int now = nowMs();
    for (const ToldText& t : told)
        if (t.used && t.hash == h && now - t.atMs < kTellRepeatMs) return false;
    told[nextTold] = {h, now, true};
    nextTold = (nextTold + 1) % kToldTexts;
    outputf("tellics ptell %s\n", text);
    return true;
}

// Text beyond kLineSize - 1 characters is cut off, and repeats are judged on the formatted result.
bool tellPartnerf(const char* format, ...) {
    char text[kLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return tellPartner(text);
}

void resetPartnerTells() {
    for (ToldText& t : told) t = ToldText();
    nextTold = 0;
}

void requestMoveNow() { moveNow = 1; }

// Leaves stopSearch and moveNow raised, whereas resetAllSettings clears them.
void resetSearchFlags() {
    engineSitting = 0;
    sittingAnnounced = 0;
    partnerSaidSit = 0;
    stopSearch = 1;
    moveNow = 1;
    searchAgain = 0;
}

// The pointer leads into this object, so writing through it skips the bounding that tune applies;
// an unknown name gives null.
int* EngineParams::tuned(const char* name) {
    struct Row {
        const char* name;
        int EngineParams::*field;
        int piece;  // for the piece values, with field null
    };
    static constexpr Row kRows[] = {
        {"nullreduct", &EngineParams::nullreduct, 0}, {"capext", &EngineParams::capext, 0},
        {"checkext", &EngineParams::checkext, 0},     {"forceext", &EngineParams::forceext, 0},
        {"bcfactor", &EngineParams::bcfactor, 0},     {"nkfactor", &EngineParams::nkfactor, 0},
        {"defactor", &EngineParams::defactor, 0},     {"qvalue", nullptr, kQueen},
        {"rvalue", nullptr, kRook},                   {"bvalue", nullptr, kBishop},
        {"nvalue", nullptr, kKnight},
    };
    for (const Row& r : kRows)
        if (std::strcmp(r.name, name) == 0) return r.field ? &(this->*r.field) : &pieceValue[r.piece];
    return nullptr;
}

bool EngineParams::tune(const char* name, int v) {
    int* value = tuned(name);
    if (value == nullptr) return false;
    *value = bounded(v);
    return true;
}

void resetParameters() {
    EngineParams& p = editParams();
    // Assigning a fresh EngineParams would lose st, so it is carried across.
    const int keptSt = p.st;
    p = EngineParams{};
    p.st = keptSt;
}

void resetAllSettings() {
    editMode() = GameMode{};
    crazyhouse = 1;
    editParams() = EngineParams{};
    stopSearch = searchAgain = moveNow = pondering = 0;
    learnHorizon = 0;
    partnerSitting = sitRequested = engineSitting = sittingAnnounced = partnerSaidGo = 0;
    partnerSaidSit = partnerDead = 0;
    partnerMove = kNoMove;
    clearPartnerRequests();
    resetPartnerTells();
    ttAge = 0;
}
