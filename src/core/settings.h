// Process-wide modes, engine parameters and the flags by which commands steer
// a running search. Plain variables of the main thread: commands run inside the
// search's input polls, so the search sees a change at its next test and no
// lock is needed.
#pragma once

#include <cstdint>

#include "board/types.h"

// The game's modes as the front ends set them: xboard or not, a game in
// progress, force, analysis, pondering allowed, the partner, the personality
// files, protocol 2's dialect, learning and the rating difference. The
// protocol layer owns them; the layers below read them through mode(), and
// only the protocol layer, start-up and the two game-level writers below it
// (the board reset leaves force mode, the game-level move ends a game that
// is over) change them through editMode().
constexpr int kNameSize = 512;
constexpr int kMaxPersonalities = 10;
// The search-and-evaluation profile: `classic` is the engine's original
// search and evaluation, kept exactly (its bench signature does not change);
// `strong` is the selective search with the drop-chess evaluation.
enum class Profile : std::uint8_t { Classic = 0, Strong = 1 };
// The profile the engine plays with until told otherwise, and the one "bench" benches.
constexpr Profile kDefaultProfile = Profile::Strong;
// The profile of a bughouse game when none was chosen. The strong profile
// plays bughouse by default only while matches show it beats the classic
// one there (strong pair against classic pair, 60 s, at least 60 games,
// above 55 %): it scored 47-0-13 in 60 such games.
constexpr Profile kDefaultBughouseProfile = Profile::Strong;
// "classic" or "strong".
const char* profileName(Profile p);
// The profile named by `word`, in any case; false for any other word.
bool profileFromName(const char* word, Profile& p);

struct GameMode {
    bool xboardMode = false;
    bool gameInProgress = false;
    bool forceMode = false;
    bool analyzeMode = false;
    bool ponderAllowed = true;
    bool gameEndSent = false;
    // "learn" switched the learn table on; and the rating difference ("rating"),
    // the search's draw score and the learn table's weight. Neither is a tuned
    // parameter: a new game's personality reset leaves them alone.
    bool learning = false;
    int ratingDiff = 0;
    bool hasPartner = false;
    char partnerName[kNameSize] = "";
    char personalityNames[kMaxPersonalities][kNameSize] = {};
    int personalityCount = 0;
    // On while xboard protocol 2 is spoken. The protocol layer sets it with the
    // level (the layers below cannot see the level): protocol-2 GUIs read a line
    // only up to its "\n" and a mate as 100000 + N, so the search ends every line
    // with "\n" and writes mate scores that way while it is on.
    bool protocol2Output = false;
    // Chosen by "profile" (the command line, the initialisation file, the
    // protocol-2 and UCI options); a search takes it when it starts.
    Profile profile = kDefaultProfile;
    // On once a profile was chosen (any of the ways above): it then plays
    // every game, bughouse too.
    bool profileChosen = false;
    // The threads the strong profile's search runs on, the main thread
    // included (1..kMaxSearchThreads): "threads", protocol 2's "cores", UCI's
    // Threads. The helper threads follow it between searches.
    int threads = 1;
    // The root moves searched each with a line of its own (MultiPV,
    // 1..kMaxMultiPv in search/context.h).
    int multiPv = 1;
    // What a client's lag costs each move, taken off the clock before the
    // move's time is allotted (milliseconds).
    int moveOverheadMs = 10;
    // A level for people (search/skill.h): Skill Level 0..20, 20 being full
    // strength; with limitStrength on (UCI_LimitStrength, 0 or 1) the level
    // is the one UCI_Elo stands for.
    int skillLevel = 20;
    int limitStrength = 0;
    int uciElo = 1500;
    // The seed of a weakened search's choices; 0 draws a new one each game.
    // Tests fix it.
    std::uint64_t skillSeed = 0;
    // The strong profile evaluates with the net when one is loaded and this
    // is on ("usenet", the UseNet option), otherwise with the hand-written
    // evaluation; the classic profile never uses the net.
    // 1 or 0 (a check of the option table).
    int useNet = 1;
};

// The most search threads a count may ask for: a fixed cap rather than the
// machine's count, so that a setting means the same on every machine.
constexpr int kMaxSearchThreads = 64;
// The thread count a word asks for. False, with `count` left as it was, for
// a word that is not a whole number from 1 to kMaxSearchThreads.
bool threadCountFromText(const char* word, int& count);

namespace settings_detail {
extern GameMode gameMode;
}
inline const GameMode& mode() { return settings_detail::gameMode; }
inline GameMode& editMode() { return settings_detail::gameMode; }
// The one rule for the profile a game plays with: the one chosen, else the
// default of the game's rules. Every search and clock of a game asks it.
Profile profileForGame(const GameMode& m, bool crazyhouse);
// Chooses a profile (the "profile" command, UCI's and protocol 2's option).
void chooseProfile(Profile p);

// Engine parameters, named by the commands that set them. One instance, read
// through params() (a reference to it, as cheap as a plain global on the hot
// paths) and changed through editParams() by the commands, the bench and
// tests; the defaults are written here once.
struct EngineParams {
    // The bound of every value a command tunes: a value read from a line
    // is held within it, clear of the mate scores.
    static constexpr int kTuningLimit = 10000;
    static constexpr int bounded(int v) {
        return v > kTuningLimit ? kTuningLimit : v < -kTuningLimit ? -kTuningLimit : v;
    }

    int sd = 0;
    int st = 0;  // milliseconds each move may take; 0: the clocks decide
    int capext = 2;
    int checkext = 3;
    int forceext = 2;
    int nullreduct = 2;
    int selectiveDepth = 3;
    int bcfactor = 5;
    int nkfactor = 5;
    int defactor = 3;
    int pieceValue[7] = {0, 100, 200, 192, 195, 390, 0};

    // The value tuned by the command NAME ("capext", "qvalue", "bcfactor", ...),
    // or nullptr for a name that tunes nothing.
    int* tuned(const char* name);
    // Sets the value tuned by NAME to V held within the bound; false: no such name.
    bool tune(const char* name, int v);

    bool operator==(const EngineParams&) const = default;
};

namespace settings_detail {
extern EngineParams engineParams;
}
inline const EngineParams& params() { return settings_detail::engineParams; }
inline EngineParams& editParams() { return settings_detail::engineParams; }

// The ply the learn table's last result reaches back to (the tables' learning
// reads and sets it; a new game clears it).
extern int learnHorizon;

// What the partner's tells said; a new game clears it all
// (clearPartnerRequests), "x" and "cancel" lift the requests.
struct PartnerTold {
    // The partner is lost or can pass no more pieces (it says it is dead or
    // mated): nothing will come, so the decision assumes no passed pieces and
    // no wait for a piece begins.
    int dead = 0;
    // By piece type: 0, or how strongly (1 "-n" .. 3 "---n", "mates me") the
    // partner asked that the opponent not be given a piece of this type.
    int forbids[7] = {};
    // By piece type: 0, or how much (1 "+n" .. 3 "+++n") the partner wants one.
    int wants[7] = {};
    // The partner asked for quick moves ("fast", or it is dead).
    int wantsFast = 0;
    // The partner's clock and its opponent's as its last "time" and "otim"
    // tells gave them; -1 until one comes.
    int clockMs = -1;
    int opponentClockMs = -1;

    bool operator==(const PartnerTold&) const = default;
};

// The last texts told to the partner and when (tellPartner); a ring, the
// oldest overwritten.
struct SentTells {
    struct Text {
        std::uint64_t hash = 0;
        int atMs = 0;
        unsigned changes = 0;  // PartnerState::changes when it went out
        bool used = false;

        bool operator==(const Text&) const = default;
    };
    static constexpr int kTexts = 8;
    Text texts[kTexts];
    int next = 0;

    bool operator==(const SentTells&) const = default;
};

// Why the engine asked its partner to sit (the request's tell names it).
enum class SitAsk { None, InTrouble, OpponentWaits };

// A sit the engine asked of its partner, while it holds: when it was asked,
// when its tell last went out (it is repeated while it holds) and how long
// the clocks let the partner sit for it (followSitRequest releases it then).
struct SitRequest {
    SitAsk why = SitAsk::None;
    int sinceMs = 0;
    int toldAtMs = 0;
    int allowedMs = 0;
    // The game ply (gamePly) when one was last asked and last ended: one of each
    // kind a turn at most.
    int askedPly = -1;
    int endedPly = -1;

    // The request is over (the record of when stays).
    void end(int ply) {
        why = SitAsk::None;
        endedPly = ply;
    }

    bool operator==(const SitRequest&) const = default;
};

// Bughouse partner state: who sits, what the partner said and told, the tells
// sent. One instance, read through partner() and changed through editPartner()
// and the setters below.
struct PartnerState {
    // The partner sits: no pieces come to either board. Set by its tells
    // ("sitting", "dead", its own "I sit ...") and by a sit the engine asks
    // for; partnerSitting is the only setter from the partner's words, and
    // every setting has an end (see lapsePartnerSitting, partnerBoardMoved,
    // partnerGetsPiece, the partner's "go"/"ok"/"moving" words, a new game).
    bool sitting = false;
    int sittingSinceMs = 0;  // the last tell that said so
    // The engine owes its partner a "go": it asked for a sit (request) or the
    // partner said it sits for the engine.
    bool sitRequested = false;
    SitRequest request;
    bool engineSitting = false;
    bool sittingAnnounced = false;
    bool saidGo = false;
    // The partner told the engine to sit ("sit"): its move decisions hold their
    // move until "go", a piece they wait for, or the clock guard. partnerSaysSit
    // sets it; clearSitting, a told move and a new game clear it.
    bool saidSit = false;
    Move move = kNoMove;  // a move the partner told the engine to play
    PartnerTold told;
    SentTells sent;
    // Counts the changes of the dialogue's state (observePartnerChanges): a
    // tell is held back as a repeat only while this stands still.
    unsigned changes = 0;
    std::uint64_t lastShape = 0;

    // A new game: all of it but the told move and the tells sent, which
    // their own resets clear.
    void resetForNewGame();

    bool operator==(const PartnerState&) const = default;
};

namespace settings_detail {
extern PartnerState partnerState;
}
inline const PartnerState& partner() { return settings_detail::partnerState; }
inline PartnerState& editPartner() { return settings_detail::partnerState; }

// The partner's sit and its end.
void partnerSaysSit();
void clearSitting();
void clearPartnerRequests();

// The partner's word that it sits (or is frozen, or dead) stands this long
// after its last tell saying so: an engine that still sits says so again
// (Quillmoor repeats its sitting tells every kRequestRepeatMs), and one that
// moved on without a word no longer keeps the engine from counting on pieces.
constexpr int kPartnerSitLapseMs = 15000;
// The engine repeats a request (a sit it asks for, the piece it sits for)
// this often while it holds.
constexpr int kRequestRepeatMs = 6000;
// The partner's word that it sits: the flag, and when it was said.
void partnerSitting();
// Ends the partner's sitting once kPartnerSitLapseMs have passed since it was
// last told (not a dead partner's, nor a sit the engine asked for).
void lapsePartnerSitting();
// A piece arrived on the engine's board from the partner's (a capture there):
// the partner's board moved, so its sitting or being dead is over.
void partnerBoardMoved();
// The engine's capture passes a piece to the partner: it may be the one the
// partner sits for, so its sitting is over until it says so again.
void partnerGetsPiece();

// The dialogue's state as it stands (who sits, the requests, the words the
// partner said): when it differs from the last one seen, `changes` counts
// one more. The tells sent, the received tells and the hands call it.
void observePartnerChanges();

// Every tell to the partner goes out here as "tellics ptell <text>", except
// that a text already told within kTellRepeatMs, with no change of the
// dialogue's state since, is dropped (true: it went out), so that no exchange
// of tells floods the server. The text is one line.
constexpr int kTellRepeatMs = 5000;
bool tellPartner(const char* text);
bool tellPartnerf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Forgets the texts told (a new game, start-up, tests).
void resetPartnerTells();

// The tuned values back to their defaults; "st", the time control's, stays.
void resetParameters();

// Every setting and flag back to its value before start-up (for tests).
void resetAllSettings();
