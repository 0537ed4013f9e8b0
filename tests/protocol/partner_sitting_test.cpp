// The engine's record of who sits in a bughouse game stays true: every flag
// the partner's words set has an end, and the partner dialogues of the
// engines it plays with (Quillmoor, Fairy-Stockfish, Sjeng), line by line as
// the match logs show them, leave the state they must. And the tells that
// matter go out: the repeat filter holds back only a text told again with
// nothing changed in between.
#include <string>
#include <vector>

#include "board/setup.h"
#include "engine_fixture.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "search/teamplay.h"
#include "support/engine.h"

namespace qmtest {
namespace {

// The flags as letters: S the partner sits (no pieces come), D it is dead,
// A the engine owes it a "go", E the engine itself sits; "-" for none.
std::string flags() {
    std::string s;
    if (partner().sitting) s += 'S';
    if (partner().told.dead) s += 'D';
    if (partner().sitRequested) s += 'A';
    if (partner().engineSitting) s += 'E';
    return s.empty() ? "-" : s;
}

// A line of the dialogue: an interpreter line ("ptell ...", "holding ...",
// "variant ..."), "wait N" (N ms pass, then the main loop's check of the
// partner's word), or "engine M" (the engine plays M on its board).
struct Step {
    std::string line;
    std::string after;  // the flags once it is taken
};

struct Dialogue {
    const char* name;
    const char* fen;  // the engine plays White, Black to move unless the fen says otherwise
    std::vector<Step> steps;
};

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// White to move can take on d5 (a piece to the partner), Black can take on e4.
const char* const kPawnsMeet = "4k3/8/8/3p4/4P3/8/8/4K3 w - -";

const std::string kQuillmoorSitsFor =
    "ptell sitting (R@g1). Tell me \"sitting\" if no stuff comes for me or \"go\" to make one move .";

class PartnerSitting : public EngineTest {
protected:
    void play(const Dialogue& d) {
        resetEngine();
        freezeClock(100000);
        runAll({"variant bughouse", "partner bob"});
        ASSERT_TRUE(setupPosition(gameBoard, d.fen)) << d.fen;
        gameBoard.engineColour = kWhite;
        editMode().gameInProgress = true;
        for (const Step& s : d.steps) {
            SCOPED_TRACE(s.line);
            if (s.line.rfind("wait ", 0) == 0) {
                advanceClock(std::stoi(s.line.substr(5)));
                lapsePartnerSitting();
            } else if (s.line.rfind("engine ", 0) == 0) {
                ASSERT_EQ(playGameMove(textToMove(gameBoard, s.line.substr(7).c_str()), 0), 0);
            } else {
                run(s.line);
                EXPECT_EQ(captured.find("Sorry"), std::string::npos) << captured;
            }
            EXPECT_EQ(flags(), s.after);
        }
    }
};

// Each way the partner's sitting ends, and what does not end it.
TEST_F(PartnerSitting, EveryWayThePartnersSittingEnds) {
    const std::string sits = kQuillmoorSitsFor;
    const Dialogue cases[] = {
        {"its go", kStart, {{sits, "S"}, {"ptell go", "-"}}},
        {"its go with a reason", kStart, {{sits, "S"}, {"ptell go (watch our time)", "-"}}},
        {"its ok", kStart, {{sits, "S"}, {"ptell I am ok", "-"}}},
        {"its moving", kStart, {{sits, "S"}, {"ptell Ok, I'm moving.", "-"}}},
        {"its clock guard", kStart, {{sits, "S"}, {"ptell I can't sit any longer (4 s left), moving", "-"}}},
        {"a piece arrives in the engine's hand", kStart, {{sits, "S"}, {"holding [R] [] wR", "-"}}},
        {"a piece arrives in the opponent's hand", kStart, {{sits, "S"}, {"holding [] [p] bP", "-"}}},
        {"the engine's capture passes it a piece", kPawnsMeet, {{sits, "S"}, {"engine e4d5", "-"}}},
        {"its opponent's clock ran: it moved", kStart,
         {{"ptell otim 5000", "-"}, {sits, "S"}, {"ptell otim 5000", "S"}, {"ptell otim 4870", "-"}}},
        {"a new game", kStart, {{sits, "S"}, {"variant bughouse", "-"}}},
        {"the time-out after its last word", kStart,
         {{sits, "S"},
          {"wait " + std::to_string(kPartnerSitLapseMs - 1), "S"},
          {sits, "S"},  // said again: the time-out starts afresh
          {"wait " + std::to_string(kPartnerSitLapseMs - 1), "S"},
          {"wait 1", "-"}}},
        // What leaves it sitting: talk, its clocks, a hand that only shrinks,
        // the opponent's capture on the engine's board.
        {"talk and clocks", kStart, {{sits, "S"}, {"ptell hi", "S"}, {"ptell time 5000", "S"}, {"ptell OK", "S"}}},
        {"a hand that shrinks", kStart, {{"holding [RR] []", "-"}, {sits, "S"}, {"holding [R] []", "S"}}},
        {"the opponent's capture", "4k3/8/8/3p4/4P3/8/8/4K3 b - -", {{sits, "S"}, {"engine d5e4", "S"}}},

        // A dead partner: no time-out, since it cannot move; its words, a
        // move on its board (a piece from there) or a new game end it.
        {"dead: no time-out", kStart, {{"ptell dead", "SD"}, {"wait 60000", "SD"}, {"ptell go", "SD"}}},
        {"dead: x", kStart, {{"ptell dead", "SD"}, {"ptell x", "-"}}},
        {"dead: ok", kStart, {{"ptell sitting (I am mated)", "SD"}, {"ptell go (I am ok)", "-"}}},
        {"dead: a piece from its board", kStart, {{"ptell dead", "SD"}, {"holding [N] [] wN", "-"}}},
        {"dead: a new game", kStart, {{"ptell dead", "SD"}, {"variant bughouse", "-"}}},

        // The partner's sit for the engine (Sjeng's answer to a sitting tell)
        // ends as its other sits do; the "go" it is owed stays owed.
        {"sits for the engine", kStart,
         {{"ptell Ok, I sit next move. Tell me when to go.", "SA"},
          {"wait " + std::to_string(kPartnerSitLapseMs), "A"}}},
    };
    for (const Dialogue& d : cases) {
        SCOPED_TRACE(d.name);
        play(d);
    }
}

// The partners' lines as the match logs show them (bughouse.mjs tells
// logs of games at 60 s + 0), in the order they came, against the flags they
// must leave.
TEST_F(PartnerSitting, PartnerDialoguesFromTheMatchLogs) {
    const Dialogue cases[] = {
        // A Quillmoor partner waits for a rook, repeats its tell while it
        // waits, and plays on when the rook comes from the engine's capture
        // or when its own clock guard ends the wait.
        {"Quillmoor waits for a piece", kPawnsMeet,
         {{kQuillmoorSitsFor, "S"},
          {"wait 6000", "S"},
          {kQuillmoorSitsFor, "S"},
          {"engine e4d5", "-"},
          {"ptell ++r", "-"},
          {"ptell I need a rook: with it I mate.", "-"}}},
        {"Quillmoor's guard", kStart,
         {{"ptell sitting (N@d4). Tell me \"sitting\" if no stuff comes for me or \"go\" to make one move . with mate",
           "S"},
          {"ptell I can't sit any longer (8 s left), moving", "-"}}},
        {"Quillmoor is mated and sits for a defence", kStart,
         {{"ptell sitting (I am mated)", "SD"}, {"ptell go", "SD"}, {"holding [] [n] bN", "-"}}},
        {"Quillmoor asks the engine to sit and lets it go", kStart,
         {{"ptell sit (my opponent is waiting for something)", "E"},
          {"ptell sit (my opponent is waiting for something)", "E"},
          {"ptell go (watch your time)", "-"}}},
        {"Quillmoor in trouble, then ok", kStart,
         {{"ptell sit (I am in trouble)", "E"}, {"ptell go (I am ok)", "-"}}},
        {"Quillmoor's reminder", kStart, {{"ptell sitting", "S"}, {"ptell go (watch our time)", "-"}}},

        // Fairy-Stockfish: its clocks after every iteration, "sit" ended by
        // "x", "dead" when it is mated and "x" once it is not, and its
        // answer to a sit asked of it.
        {"Fairy-Stockfish", kStart,
         {{"ptell partner Fairy-Stockfish is an engine. Ask it 'help' for supported commands.", "-"},
          {"ptell time 5998", "-"},
          {"ptell otim 6000", "-"},
          {"ptell sit", "E"},
          {"ptell time 5401", "E"},
          {"ptell x", "-"},
          {"ptell dead", "SD"},
          {"ptell time 4210", "SD"},
          {"ptell otim 5100", "SD"},
          {"ptell x", "-"},
          {"ptell dead", "SD"},
          {"ptell I sit, tell me 'go' to continue", "SDA"},
          {"ptell x", "A"}}},

        // Sjeng answers a sitting tell with a sit of its own and "go" with
        // "Ok, I'm moving."; mated, it sits dead until told "go".
        {"Sjeng", kStart,
         {{"ptell Hello! I am Sjeng and hope you enjoy playing with me.", "-"},
          {"ptell For help on some commands that I understand, ptell me 'help'", "-"},
          {"ptell Ok, Rook is VERY good (ptell me 'x' to play normal again)", "-"},
          {"ptell Sorry, but I don't understand that command.", "-"},
          {"ptell Ok, I sit next move. Tell me when to go.", "SA"},
          {"ptell Ok, I'm moving.", "A"},
          {"ptell ---trades", "A"},
          {"ptell You can trade freely.", "A"},
          {"ptell I am forcedly mated (dead). Tell me 'go' to start moving into it.", "SDA"},
          {"wait " + std::to_string(2 * kPartnerSitLapseMs), "SDA"}}},
    };
    for (const Dialogue& d : cases) {
        SCOPED_TRACE(d.name);
        play(d);
    }
}

// The repeat filter holds back a text told again within kTellRepeatMs only
// when nothing changed in the dialogue in between.
TEST_F(PartnerSitting, OnlyTrueRepeatsAreHeldBack) {
    const char* const goOk = "go (I am ok)";
    const struct {
        const char* name;
        std::vector<std::string> between;  // interpreter lines
        bool secondGoesOut;
    } cases[] = {
        {"nothing between", {}, false},
        {"talk between", {"ptell hi", "ptell time 4000", "ptell OK"}, false},
        {"the partner sits for the engine", {"ptell Ok, I sit next move. Tell me when to go."}, true},
        {"the partner asks the engine to sit", {"ptell sit"}, true},
        {"the partner is dead", {"ptell dead"}, true},
        {"a piece arrives", {"holding [P] [] wP"}, true},
        {"a new request", {"ptell ---n"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngine();
        freezeClock(100000);
        runAll({"variant bughouse"});
        EXPECT_TRUE(tellPartner(goOk));
        advanceClock(1000);
        runAll(c.between);
        captured.clear();
        EXPECT_EQ(tellPartner(goOk), c.secondGoesOut);
        EXPECT_EQ(captured, c.secondGoesOut ? "tellics ptell go (I am ok)\n" : "");
        // A true repeat still goes out once the time has passed.
        advanceClock(kTellRepeatMs);
        EXPECT_TRUE(tellPartner(goOk));
    }
}

// The engine's own sit, go and sit again within a second are three tells.
TEST_F(PartnerSitting, ASitAfterAGoIsNoRepeat) {
    freezeClock(100000);
    runAll({"variant bughouse"});
    useBughouseRules(gameBoard);
    editMode().gameInProgress = true;
    askPartnerToSit(SitAsk::InTrouble);
    advanceClock(300);
    releaseSitRequest(kGoOkTell);
    advanceClock(300);
    askPartnerToSit(SitAsk::InTrouble);
    advanceClock(300);
    releaseSitRequest(kGoOkTell);
    EXPECT_EQ(captured,
              "tellics ptell sit (I am in trouble)\ntellics ptell go (I am ok)\n"
              "tellics ptell sit (I am in trouble)\ntellics ptell go (I am ok)\n");
}

// How long the partner may sit for the engine, from its two clocks.
TEST(AskedSit, AllowanceFromThePartnersClocks) {
    const struct {
        int partnerMs, opponentMs, allowedMs;
    } cases[] = {
        {60000, 60000, kMostAskedSitMs},  // 15 s to spare, held to the most
        {20000, 20000, 5000},             // a quarter of an even clock
        {40000, 20000, kMostAskedSitMs},  // ahead: the lead and more
        {20000, 40000, 2500},             // behind: a smaller share
        {3000, 60000, 0},                 // at the guard's floor: no sit at all
        {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(askedSitAllowanceMs(c.partnerMs, c.opponentMs), c.allowedMs) << c.partnerMs << " " << c.opponentMs;
}

}  // namespace
}  // namespace qmtest
