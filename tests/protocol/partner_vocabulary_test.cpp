// What the engine makes of its partners' tells: its own words, those of the
// other bughouse engines it meets (Sjeng, Fairy-Stockfish) and of players on
// chess servers; which tells it answers with "Sorry" and how often; and free
// text of any length and any bytes.
#include <random>
#include <sstream>

#include "engine_fixture.h"
#include "movegen/legality.h"
#include "notation/notation.h"
#include "protocol/partner.h"
#include "search/root.h"
#include "support/engine.h"

namespace qmtest {
namespace {

// The partner state a tell can change, in one comparable record.
struct PartnerState {
    int sitting = 0;  // engineSitting: the engine holds its move
    int partnerSits = 0;
    int asked = 0;  // sitRequested: the engine owes its partner a "go"
    int go = 0;
    int dead = 0;
    int fast = 0;
    std::string forbids = "";  // "n3 q3": forbidden piece letters and strengths
    std::string wants = "";
    std::string told = "";  // the partner's move
    int clock = -1, opponentClock = -1;

    bool operator==(const PartnerState&) const = default;
};

std::string requests(const int (&strength)[7]) {
    static const char kLetters[] = " prnbqk";
    std::string s;
    for (PieceType t = kPawn; t <= kQueen; ++t)
        if (strength[t]) s += (s.empty() ? "" : " ") + std::string(1, kLetters[t]) + std::to_string(strength[t]);
    return s;
}

PartnerState currentState() {
    PartnerState s;
    s.sitting = partner().engineSitting;
    s.partnerSits = partner().sitting;
    s.asked = partner().sitRequested;
    s.go = partner().saidGo;
    s.dead = partner().told.dead;
    s.fast = partner().told.wantsFast;
    s.forbids = requests(partner().told.forbids);
    s.wants = requests(partner().told.wants);
    if (isRealMove(partner().move)) {
        char text[kMoveTextSize];
        moveToText(partner().move, text);
        s.told = text;
    }
    s.clock = partner().told.clockMs;
    s.opponentClock = partner().told.opponentClockMs;
    return s;
}

std::ostream& operator<<(std::ostream& out, const PartnerState& s) {
    return out << "{sitting " << s.sitting << ", partnerSits " << s.partnerSits << ", asked " << s.asked << ", go "
               << s.go << ", dead " << s.dead << ", fast " << s.fast << ", forbids '" << s.forbids << "', wants '"
               << s.wants << "', told '" << s.told << "', clocks " << s.clock << " " << s.opponentClock << "}";
}

struct VocabularyCase {
    const char* tell;
    std::vector<const char*> before;  // tells first
    std::string reply;
    PartnerState state;
};

const std::string kSitting = "tellics ptell sitting\n";
const std::string kHi = "tellics ptell hi!\n";
const char* const kAllPieces2 = "p2 r2 n2 b2 q2";
const char* const kAllPieces3 = "p3 r3 n3 b3 q3";

TEST_F(EngineTest, PeerVocabulary) {
    const std::vector<VocabularyCase> cases = {
        // Sit, with whatever comes after it.
        {"sit!", {}, kSitting, {.sitting = 1}},
        {"sit please", {}, kSitting, {.sitting = 1}},
        {"Sit!!!", {}, kSitting, {.sitting = 1}},
        {"SiT PlEaSe", {}, kSitting, {.sitting = 1}},
        {"please sit", {}, kSitting, {.sitting = 1}},
        {"can you sit?", {}, kSitting, {.sitting = 1}},
        {"hold", {}, kSitting, {.sitting = 1}},
        {"don't move", {}, kSitting, {.sitting = 1}},
        {"sit (I am in trouble)", {}, kSitting, {.sitting = 1}},
        {"sit means to sit, go means to stop sitting. ", {}, "", {}},  // a help text, not a request

        // Go: the sit ends and the next move is played.
        {"go go", {"sit"}, "", {.go = 1}},
        {"GO!", {"sit"}, "", {.go = 1}},
        {"move now", {"sit"}, "", {.go = 1}},
        {"move", {"sit"}, "", {.go = 1}},
        {"you can go", {"sit"}, "", {.go = 1}},
        {"don't sit", {"sit"}, "", {.go = 1}},
        {"go (watch our time)", {"sit"}, "", {.go = 1}},
        {"move e2e4", {"sit"}, "", {.told = "e2e4"}},
        {"fast", {"sit"}, "", {.go = 1, .fast = 1}},
        {"go fast", {}, "", {.go = 1, .fast = 1}},
        {"slow", {"fast"}, "", {.go = 1}},

        // A dead partner: nothing comes, and its clock runs.
        {"dead", {}, "", {.partnerSits = 1, .dead = 1, .fast = 1}},
        {"mated", {}, "", {.partnerSits = 1, .dead = 1, .fast = 1}},
        {"I'm dead", {}, "", {.partnerSits = 1, .dead = 1, .fast = 1}},
        {"I am forcedly mated (dead). Tell me 'go' to start moving into it.", {}, "",
         {.partnerSits = 1, .dead = 1, .fast = 1}},
        {"sitting (I am mated)", {}, "", {.partnerSits = 1, .dead = 1, .fast = 1}},
        {"I am ok", {"dead"}, "", {}},
        {"I am not dead", {"dead"}, "", {}},
        {"go (I am ok)", {"dead"}, "", {.go = 1}},
        {"x", {"dead", "---n", "++q"}, "", {}},
        {"cancel", {"sit", "dead", "no trades"}, "", {}},

        // Acknowledgements: the partner's own sit ends the engine's wait.
        {"Ok, I sit next move. Tell me when to go.", {}, "", {.partnerSits = 1, .asked = 1}},
        {"I sit, tell me 'go' to continue", {}, "", {.partnerSits = 1, .asked = 1}},
        {"Ok, I'm moving.", {"Ok, I sit next move. Tell me when to go."}, "", {.asked = 1}},
        {"Ok, moving normally.", {"I sit, tell me 'go' to continue"}, "", {.asked = 1}},
        {"I'm moving", {"dead"}, "", {.partnerSits = 1, .dead = 1, .fast = 1}},
        {"Ok, Knight mates you (ptell me 'x' when it no longer mates you)", {}, "", {}},
        {"OK", {}, "", {}},
        {"ok", {}, "", {}},
        {"Okay!", {}, "", {}},

        // Trades.
        {"no trades", {}, "", {.forbids = kAllPieces2}},
        {"don't trade", {}, "", {.forbids = kAllPieces2}},
        {"---trades", {}, "", {.forbids = kAllPieces3}},
        {"Mate in 4, give him no more pieces.", {}, "", {.forbids = kAllPieces3}},
        {"give him no more pieces", {}, "", {.forbids = kAllPieces3}},
        {"trade", {"---n"}, "", {}},
        {"You can trade freely.", {"no trades"}, "", {}},
        {"+++trades", {"---q"}, "", {}},

        // Pieces not to give away ("my opponent mates me with it").
        {"---q", {}, "", {.forbids = "q3"}},
        {"---r", {}, "", {.forbids = "r3"}},
        {"---b", {}, "", {.forbids = "b3"}},
        {"---n", {}, "", {.forbids = "n3"}},
        {"---p", {}, "", {.forbids = "p3"}},
        {"---N", {}, "", {.forbids = "n3"}},
        {"-n", {}, "", {.forbids = "n1"}},
        {"--n", {}, "", {.forbids = "n2"}},
        {"---n ---b", {}, "", {.forbids = "n3 b3"}},
        {"---d", {}, "", {.forbids = "b3 q3"}},
        {"---h", {}, "", {.forbids = "r3 q3"}},
        {"no knights", {}, "", {.forbids = "n2"}},
        {"Knight mates me", {}, "", {.forbids = "n3"}},
        {"don't give away your queen", {}, "", {.forbids = "q2"}},
        {"No knights to my opponent please: a knight mates me.", {}, "", {.forbids = "n2"}},

        // Pieces the partner needs.
        {"++q", {}, "", {.wants = "q2"}},
        {"+n", {}, "", {.wants = "n1"}},
        {"+++r", {}, "", {.wants = "r3"}},
        {"I need a knight", {}, "", {.wants = "n2"}},
        {"I need a knight: with it I mate.", {}, "", {.wants = "n2"}},
        {"need a rook", {}, "", {.wants = "r2"}},
        {"give me a bishop", {}, "", {.wants = "b2"}},
        {"sitting (N@f7). Tell me \"sitting\" if no stuff comes for me or \"go\" to make one move . with mate",
         {},
         "",
         {.partnerSits = 1, .wants = "n2"}},

        // Clock reports, in centiseconds.
        {"time 5000", {}, "", {.clock = 50000}},
        {"otim 4800", {}, "", {.opponentClock = 48000}},
        {"time", {}, "tellics ptell Sorry , I didn't understand time \n", {}},

        // Greetings get one "hi!"; other engines' notes on themselves nothing.
        {"Hello! I am Sjeng and hope you enjoy playing with me.", {}, kHi, {}},
        {"Greetings.", {}, kHi, {}},
        {"Hello from Quillmoor 6c.Turbo2xaR3", {}, kHi, {}},
        {"Hi.  Thanks for being my partner.  Tell me \"help\" for the commands I understand", {}, kHi, {}},
        {"hi!", {"hi"}, "", {}},
        {"partner Fairy-Stockfish is an engine. Ask it 'help' for supported commands.", {}, "", {}},
        {"For help on some commands that I understand, ptell me 'help'", {}, "", {}},
        {"I listen to the commands help, sit, go, move, fast, slow, dead, x, time, and otim.", {}, "", {}},
        {"Commands that I understand are : sit, go, fast, slow, abort, flag, +/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, "
         "x, dead, formula, help.",
         {},
         "",
         {}},
    };
    for (const VocabularyCase& c : cases) {
        SCOPED_TRACE(c.tell);
        resetEngine();
        run("variant bughouse");
        for (const char* b : c.before) run(std::string("ptell ") + b);
        EXPECT_EQ(run(std::string("ptell ") + c.tell), c.reply);
        EXPECT_EQ(currentState(), c.state);
    }
}

// Sjeng answers every sitting tell with a sit of its own and "go" with
// "Ok, I'm moving.": the engine must neither announce the same sit again nor
// take the partner for sitting once it moves (measured: some 900 tells each
// way in one game, and the rest of the game searched without passed pieces).
TEST_F(EngineTest, SjengsAnswersToSittingEndInOneRound) {
    run("variant bughouse");
    editPartner().sittingAnnounced = true;  // "sitting (N@f7). Tell me ..." went out
    EXPECT_EQ(run("ptell Ok, I sit next move. Tell me when to go."), "");
    EXPECT_EQ(partner().sittingAnnounced, 1);
    EXPECT_EQ(partner().sitting, 1);
    EXPECT_EQ(partner().sitRequested, 1);  // the engine tells it "go" when it is ok
    editPartner().sitRequested = false;            // and does: "go (I am ok)"
    EXPECT_EQ(run("ptell Ok, I'm moving."), "");
    EXPECT_EQ(partner().sitting, 0);
    EXPECT_EQ(partner().sittingAnnounced, 1);
}

// Lines never answered with "Sorry", whatever their case, and, to show the
// answer is still there, lines that are.
TEST_F(EngineTest, SorryOnlyForWhatNoRuleUnderstands) {
    const char* const silent[] = {
        "Ok, I sit next move. Tell me when to go.", "OK", "ok", "oK, fine", "OKAY", "Ok, moving normally.",
        "hi", "HELLO", "Hello from Quillmoor", "good luck", "gl", "hf", "glhf", "gg", "thanks",
        "Sorry", "sorry", "SORRY!", "Sorry, but I don't understand that command.", "Sorry , I didn't understand x y",
        "I don't understand", "didn't understand that", "Unknown command: foo", "unknown command",
        "I can't sit any longer (3 s left), moving", "", "   ",
    };
    for (const char* tell : silent) {
        SCOPED_TRACE(tell);
        resetEngine();
        run("variant bughouse");
        EXPECT_EQ(run(std::string("ptell ") + tell).find("Sorry"), std::string::npos);
    }
    const char* const answered[] = {"what now", "bla bla", "Frobnicate the knight", "e9e10", "sits"};
    for (const char* tell : answered) {
        SCOPED_TRACE(tell);
        resetEngine();
        run("variant bughouse");
        EXPECT_EQ(countOf(run(std::string("ptell ") + tell), "tellics ptell Sorry , I didn't understand "), 1);
    }
}

TEST_F(EngineTest, SorryOnceForEachLineAGame) {
    freezeClock(1000);
    run("variant bughouse");
    const std::string sorry = "tellics ptell Sorry , I didn't understand what now\n";
    EXPECT_EQ(run("ptell what now"), sorry);
    EXPECT_EQ(run("ptell what now"), "");
    EXPECT_EQ(run("ptell What Now  "), "");  // the same line in another case
    advanceClock(10 * kTellRepeatMs);
    EXPECT_EQ(run("ptell what now"), "");  // remembered, not only held back for a while
    EXPECT_EQ(run("ptell what then"), "tellics ptell Sorry , I didn't understand what then\n");

    run("variant bughouse");  // a new game
    EXPECT_EQ(run("ptell what now"), sorry);

    // A partner that says nothing the engine understands gets a handful of
    // answers a game, not one for every line.
    run("variant bughouse");
    int sorries = 0;
    for (int i = 0; i < 30; ++i) sorries += countOf(run("ptell riddle" + std::to_string(i) + " again"), "Sorry");
    EXPECT_GE(sorries, 5);
    EXPECT_LE(sorries, 10);
    unfreezeClock();
}

// Two Quillmoor partners greet each other once and then stop.
TEST_F(EngineTest, GreetingsEndAfterOneReply) {
    run("variant bughouse");
    EXPECT_EQ(run("ptell hi"), kHi);
    EXPECT_EQ(run("ptell hi!"), "");
    run("variant bughouse");  // the same partner, a new game
    EXPECT_EQ(run("ptell Greetings."), "");
    captured.clear();
    run("partner alice");  // the intro is the greeting
    EXPECT_NE(captured.find("Thanks for being my partner"), std::string::npos);
    EXPECT_EQ(run("ptell Hi.  Thanks for being my partner."), "");
}

// What a tell writes: lines that begin "tellics ", printable text.
void expectTidyOutput(const std::string& out) {
    int lines = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line); ++lines) {
        EXPECT_EQ(line.rfind("tellics ", 0), 0u) << line;
        for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
    }
    EXPECT_LE(lines, 2) << out;
}

TEST_F(EngineTest, TellsOfAnyLengthAndAnyBytes) {
    setLineHandler(interpretCommand);
    run("variant bughouse");

    // Through the input queue: a 6000-byte tell is one line, answered once.
    const std::string longTell = "ptell " + std::string(6000, 'z') + "\n";
    captured.clear();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(feedInput(longTell.c_str()), longTell.size());
        pollInput();
    }
    EXPECT_EQ(countOf(captured, "Sorry"), 1) << captured;
    expectTidyOutput(captured);
    EXPECT_LE(captured.size(), 120u);

    // Straight in, beyond the line size of the queue, and binary junk.
    std::mt19937 random(11);
    for (int i = 0; i < 400; ++i) {
        std::string text(1 + random() % 3000, ' ');
        for (char& c : text) c = char(1 + random() % 255);
        if (i % 3 == 0) text = std::string(i % 2 ? "---" : "sit ") + text;
        captured.clear();
        if (handlePartnerTell(text.c_str()) == -1) answerNotUnderstood(text.c_str());
        expectTidyOutput(captured);
    }

    // Whatever the junk asked for, the search still plays a legal move.
    editPartner().engineSitting = false;
    gameBoard.copyBoard(ctx().board);
    editParams().sd = 3;
    Move best = kNoMove;
    int score = 0;
    rootSearch(ctx(), 32, best, score);
    EXPECT_TRUE(isLegalMove(gameBoard, best));
}

}  // namespace
}  // namespace qmtest
