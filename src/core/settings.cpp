/*
 * Stores the process-wide settings and the bughouse partner dialogue, and offers the operations
 * that change several of their fields together. A tell passes through tellPartner, which first has
 * observePartnerChanges hash the dialogue's flags and advance a counter when they differ from the
 * last look; the counter then decides whether a text is a repeat. A flag must therefore change
 * before the tell that reports it. Resets assign a default-constructed struct, so a new field
 * takes part in them without an edit here.
 */
#include "core/settings.h"

#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/console.h"

// The one instance of each struct; params(), mode() and partner() read them.
namespace settings_detail {
GameMode gameMode;
EngineParams engineParams;
PartnerState partnerState;
}  // namespace settings_detail

int learnHorizon = 0;

// The flags are set before the tell, so a first "sit" changes the dialogue's shape and "sitting"
// goes out; a second one soon after changes nothing and its answer is held back.
void partnerSaysSit() {
    editPartner().engineSitting = true;
    editPartner().saidSit = true;
    tellPartner("sitting");
}

void clearSitting() {
    editPartner().engineSitting = false;
    editPartner().sittingAnnounced = false;
    editPartner().saidSit = false;
}

// Also returns both reported clocks to -1; the sitting flag lies outside `told` and stays.
void clearPartnerRequests() { editPartner().told = PartnerTold{}; }

// Each call restarts the lapse time: told at 0 and again at 10000 ms, the sit holds until 25000.
void partnerSitting() {
    editPartner().sitting = true;
    editPartner().sittingSinceMs = nowMs();
}

void lapsePartnerSitting() {
    const PartnerState& p = partner();
    if (p.sitting && !p.told.dead && p.request.why == SitAsk::None &&
        nowMs() - p.sittingSinceMs >= kPartnerSitLapseMs)
        editPartner().sitting = false;
}

void partnerBoardMoved() {
    if (partner().request.why == SitAsk::None) editPartner().sitting = false;
    editPartner().told.dead = 0;
    editPartner().told.wantsFast = 0;
    ++editPartner().changes;  // a tell after it is news, whatever it says
}

// Unlike partnerBoardMoved, this leaves a dead partner dead and sitting, since receiving a piece
// does not revive it.
void partnerGetsPiece() {
    if (partner().request.why == SitAsk::None && !partner().told.dead) editPartner().sitting = false;
    ++editPartner().changes;
}

void PartnerState::resetForNewGame() {
    PartnerState fresh;
    fresh.move = move;
    fresh.sent = sent;
    // The kept tells carry older counts, so none of them can match.
    fresh.changes = changes + 1;  // the new game's first tells are news
    *this = fresh;
}

namespace {

std::uint64_t textHash(const char* text) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    // The cast keeps a character above 127 from being sign-extended into the upper bits of the
    // hash.
    for (const char* p = text; *p != '\0'; ++p) h = (h ^ std::uint8_t(*p)) * 1099511628211ull;
    return h;
}

// What the repeat filter compares: the flags and requests of the dialogue,
// not the clocks the partner reports.
std::uint64_t dialogueShape(const PartnerState& p) {
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(p.sitting);
    mix(p.sitRequested);
    mix(unsigned(p.request.why));
    mix(p.engineSitting);
    mix(p.sittingAnnounced);
    mix(p.saidGo);
    mix(p.saidSit);
    mix(p.move);
    mix(unsigned(p.told.dead));
    mix(unsigned(p.told.wantsFast));
    // Wants run from 0 to 3, so the factor 4 gives each pair its own number: forbids 2 with wants
    // 1 mixes in 9.
    for (PieceType t = kPawn; t <= kQueen; ++t) mix(unsigned(p.told.forbids[t] * 4 + p.told.wants[t]));
    return h;
}

}  // namespace

void observePartnerChanges() {
    const std::uint64_t shape = dialogueShape(partner());
    if (shape == partner().lastShape) return;
    editPartner().lastShape = shape;
    ++editPartner().changes;
}

bool tellPartner(const char* text) {
    observePartnerChanges();
    const std::uint64_t h = textHash(text);
    const int now = nowMs();
    // Read after observePartnerChanges, so a change made just before this tell already counts.
    const unsigned changes = partner().changes;
    SentTells& sent = editPartner().sent;
    for (const SentTells::Text& t : sent.texts)
        if (t.used && t.hash == h && t.changes == changes && now - t.atMs < kTellRepeatMs) return false;
    // A dropped repeat does not renew the time: a text sent at 0 and tried every 2000 ms is held
    // back at 2000 and 4000 and goes out at 6000.
    sent.texts[sent.next] = {h, now, changes, true};
    sent.next = (sent.next + 1) % SentTells::kTexts;
    outputf("tellics ptell %s\n", text);
    return true;
}

bool tellPartnerf(const char* format, ...) {
    char text[kLineSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return tellPartner(text);
}

void resetPartnerTells() { editPartner().sent = SentTells{}; }

// The pointer leads into this object, so writing through it skips the bound that tune applies.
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

const char* profileName(Profile p) { return p == Profile::Strong ? "strong" : "classic"; }

// With nothing chosen, crazyhouse takes the mode's own profile and only bughouse its separate
// default.
Profile profileForGame(const GameMode& m, bool crazyhouse) {
    if (m.profileChosen || crazyhouse) return m.profile;
    return kDefaultBughouseProfile;
}

void chooseProfile(Profile p) {
    editMode().profile = p;
    editMode().profileChosen = true;
}

bool profileFromName(const char* word, Profile& p) {
    for (Profile candidate : {Profile::Classic, Profile::Strong}) {
        if (strcasecmp(word, profileName(candidate)) == 0) {
            p = candidate;
            return true;
        }
    }
    return false;
}

bool threadCountFromText(const char* word, int& count) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would refuse a good
    // number. "8" gives 8, while "8x", "0" and "65" are refused.
    errno = 0;
    const long long n = std::strtoll(word, &end, 10);
    // A count out of range (beyond long long's too: errno ERANGE) is
    // refused like a word that is no number, and `count` left as it was.
    if (end == word || *end != '\0' || errno != 0 || n < 1 || n > kMaxSearchThreads) return false;
    count = int(n);
    return true;
}

void resetParameters() {
    EngineParams& p = editParams();
    const int keptSt = p.st;
    p = EngineParams{};
    p.st = keptSt;
}

void resetAllSettings() {
    editMode() = GameMode{};
    editParams() = EngineParams{};
    learnHorizon = 0;
    editPartner() = PartnerState{};
}
