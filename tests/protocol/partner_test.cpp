/*
 * Checks how the engine reads and answers what its bughouse partner tells it, by comparing its
 * captured output and partner state with exact expected values. The help table goes straight to
 * partnerHelp, and the tell table goes to handlePartnerTell with a return code, output and state
 * check per row. The last two tests come in through run(), so they also cover the interpreter and
 * the memory of what was already told. Rows share the fixture's engine, board and capture buffer,
 * so a reset must come before setup, and captured must be cleared before the call under test.
 */
#include <functional>

#include "engine_fixture.h"
#include "notation/notation.h"
#include "protocol/partner.h"

namespace qmtest {
namespace {

// Adjacent literals join into one string, so this is a single output line with one newline at its
// end. The comparison is exact, spacing and spelling included.
const char* const kCommandList =
    "tellics ptell I understand the following commands:  sitting/frozen, sit, go/move, fast/slow, dead/x, "
    "---n/++n (pieces), trade/no trades, time/otim, flag, abort and cancel. Also If you tell me a move then I'll "
    "play it. Tell me help <the command> for help on that command.\n";
const char* const kSittingHelp =
    "tellics ptell if you tell me that you are sitting I know that no stuff comes for me or my opponent. \n";
const char* const kSitGoHelp = "tellics ptell sit means to sit, go means to stop sitting. \n";
const char* const kFlagHelp =
    "tellics ptell Use flag to tell me to flag my opponent (I usally have autoflag on, but sometimes I "
    "forget).\n";
const char* const kAbortHelp = "tellics ptell Use abort to make me offer or accept an abort request\n";
// Only a prefix, unlike the other texts: the test leaves open what follows "visit ".
const char* const kIntroStart =
    "tellics ptell Hi.  Thanks for being my partner.  Tell me \"help\" for the commands I understand and please "
    "visit ";

struct HelpCase {
    const char* topic;
    // A std::string, so that EXPECT_EQ compares characters rather than pointers.
    std::string text;
};

TEST_F(EngineTest, PartnerHelpTexts) {
    const HelpCase cases[] = {
        {"", kCommandList},
        {"sitting", kSittingHelp},
        {"frozen", kSittingHelp},
        {"FROZEN", kSittingHelp},
        {"sit", kSitGoHelp},
        {"go", kSitGoHelp},
        {"Go", kSitGoHelp},
        {"flag", kFlagHelp},
        {"abort", kAbortHelp},
        {"move", kSitGoHelp},
        {"sits", "tellics ptell Sorry I don't have help on sits\n"},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.topic);
        captured.clear();
        // Without this, "frozen" straight after "sitting" would capture nothing, since both give
        // kSittingHelp.
        resetPartnerTells();  // the same text twice in a row is told once
        partnerHelp(c.topic);
        EXPECT_EQ(captured, c.text);
    }
    captured.clear();
    partnerHelp("intro");
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(captured.rfind(kIntroStart, 0), 0u) << captured;
    // The extra 1 stands for the newline: at least one more character must follow "visit ".
    EXPECT_GT(captured.size(), std::strlen(kIntroStart) + 1);
    EXPECT_EQ(captured.back(), '\n');
    EXPECT_EQ(captured.find('\n'), captured.size() - 1);  // one line
}

struct TellCase {
    const char* name;
    std::vector<std::string> before;  // interpreter lines first
    const char* word1;
    const char* word2;
    // In this table 0 marks a tell acted on, 1 help, a greeting or a tell ignored in crazyhouse,
    // and -1 a tell not understood, which the handler leaves unanswered.
    int result;
    std::string output;
    // Called for every row without a null test, so a row with nothing to check still passes an
    // empty lambda.
    std::function<void()> check;
    // Presets flags to the opposite of what the check expects, so that a pass proves the tell
    // changed them. It may be left out.
    std::function<void()> prepare = nullptr;  // flags set after `before`
};

// handlePartnerTell, rule by rule in the order it tests them.
TEST_F(EngineTest, PartnerTellTable) {
    const std::vector<std::string> bughouse = {"variant bughouse"};
    const std::vector<TellCase> cases = {
        {"help", {}, "help", "", 1, kCommandList, [] {}},
        {"help in capitals", {}, "HELP", "", 1, kCommandList, [] {}},
        {"help sit", {}, "help", "sit", 1, kSitGoHelp, [] {}},
        {"help go", {}, "help", "go", 1, kSitGoHelp, [] {}},
        {"help move", {}, "help", "move", 1, kSitGoHelp, [] {}},
        {"help on a word it does not know", {}, "help", "sits", 1, "tellics ptell Sorry I don't have help on sits\n",
         [] {}},
        {"help in a crazyhouse game", {"variant crazyhouse"}, "help", "flag", 1, kFlagHelp, [] {}},

        // A crazyhouse game has no partner: everything but help is ignored.
        {"sit in a crazyhouse game", {"variant crazyhouse"}, "sit", "", 1, "", [] {
             EXPECT_EQ(partner().engineSitting, 0);
         }},
        {"move in a crazyhouse game", {"variant crazyhouse"}, "e2e4", "", 1, "", [] {
             EXPECT_EQ(partner().move, kNoMove);
             EXPECT_EQ(ctx().signals.moveNow, 1);  // as the new game left it; nothing taken
         }, [] { ctx().signals.moveNow = true; }},
        {"hi in a crazyhouse game", {"variant crazyhouse"}, "hi", "", 1, "", [] {}},
        {"sit outside a game", {}, "sit", "", 0, "tellics ptell sitting\n",
         [] { EXPECT_EQ(partner().engineSitting, 1); }},

        // A told move, legal or not, is taken and ends the search.
        {"move told", bughouse, "e2e4", "", 0, "", [] {
             // The expected move is parsed when the check runs, against the same board the tell
             // was read on.
             EXPECT_EQ(partner().move, textToMove(gameBoard, "e2e4"));
             EXPECT_EQ(ctx().signals.moveNow, 1);
             EXPECT_EQ(ctx().signals.stopSearch, 1);
             EXPECT_EQ(partner().engineSitting, 0);
             EXPECT_EQ(partner().sittingAnnounced, 0);
         }, [] { ctx().signals.moveNow = false; ctx().signals.stopSearch = false; editPartner().engineSitting = true; editPartner().sittingAnnounced = true; }},
        {"move told while the engine is to move", {"variant bughouse", "go"}, "d2d4", "", 0, "", [] {
             EXPECT_EQ(partner().move, textToMove(gameBoard, "d2d4"));
             EXPECT_EQ(ctx().signals.moveNow, 1);
         }, [] { ctx().signals.moveNow = false; }},
        {"short algebraic move told", bughouse, "Nf3", "please", 0, "", [] {
             EXPECT_EQ(partner().move, textToMove(gameBoard, "g1f3"));
         }},
        {"illegal move told is stored", bughouse, "e2e5", "", 0, "", [] {
             EXPECT_EQ(partner().move, textToMove(gameBoard, "e2e5"));
             // Rules out a match between two kNoMove values, which would satisfy the line above
             // without anything being stored.
             EXPECT_TRUE(isRealMove(partner().move));
         }},
        {"drop told", bughouse, "N@f5", "", 0, "", [] {
             // Squares count from zero: file f is 5 and the fifth rank is 4, so makeSquare(5, 4)
             // is f5.
             EXPECT_EQ(partner().move, makeDropWord(kKnight, makeSquare(5, 4)));
         }},

        {"sitting", bughouse, "sitting", "", 0, "", [] {
             // The two flags are separate: sitting is the partner's state, engineSitting the
             // engine's own. The partner's sit sets the first and ends the second.
             EXPECT_EQ(partner().sitting, 1);
             EXPECT_EQ(partner().engineSitting, 0);
             EXPECT_EQ(partner().sittingAnnounced, 0);
         }, [] { editPartner().engineSitting = true; editPartner().sittingAnnounced = true; }},
        {"frozen", bughouse, "Frozen", "", 0, "", [] { EXPECT_EQ(partner().sitting, 1); }},
        {"sit", bughouse, "sit", "", 0, "tellics ptell sitting\n", [] { EXPECT_EQ(partner().engineSitting, 1); }},
        {"SIT", bughouse, "SIT", "now", 0, "tellics ptell sitting\n", [] { EXPECT_EQ(partner().engineSitting, 1); }},
        {"go", bughouse, "go", "", 0, "", [] {
             EXPECT_EQ(partner().saidGo, 1);
             EXPECT_EQ(partner().engineSitting, 0);
             EXPECT_EQ(partner().sittingAnnounced, 0);
             EXPECT_EQ(ctx().signals.stopSearch, 1);  // a sitting engine's ponder search stops too
         }, [] { editPartner().engineSitting = true; editPartner().sittingAnnounced = true; ctx().signals.pondering = true; ctx().signals.stopSearch = false; }},
        {"flag", bughouse, "flag", "", 0, "tellics flag\n", [] {}},
        {"cancel", bughouse, "cancel", "", 0, "", [] {
             // All three flags start out true here, so cancel has to clear the partner's sit as
             // well as the engine's.
             EXPECT_EQ(partner().sitting, 0);
             EXPECT_EQ(partner().engineSitting, 0);
             EXPECT_EQ(partner().sittingAnnounced, 0);
         }, [] { editPartner().sitting = true; editPartner().engineSitting = true; editPartner().sittingAnnounced = true; }},
        {"abort", bughouse, "ABORT", "", 0, "tellics abort\n", [] {}},
        {"hi", bughouse, "hi", "", 1, "tellics ptell hi!\n", [] {}},
        {"hello", bughouse, "hello", "there", 1, "tellics ptell hi!\n", [] {}},
        {"hiya", bughouse, "Hiya", "", 1, "tellics ptell hi!\n", [] {}},
        {"hi!", bughouse, "hi!", "", 1, "tellics ptell hi!\n", [] {}},
        {"unknown", bughouse, "what", "now", -1, "", [] { EXPECT_EQ(partner().engineSitting, 0); }},
        {"empty tell", bughouse, "", "", -1, "", [] {}},
        {"keyword must be the whole word", bughouse, "sits", "", -1, "", [] { EXPECT_EQ(partner().engineSitting, 0); }},
    };
    for (const TellCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetEngine();
        // Runs ahead of prepare because these lines can start a new game, which would overwrite
        // flags set earlier.
        runAll(c.before);
        if (c.prepare) c.prepare();
        // Drops what the setup lines printed, leaving only the reply to the tell.
        captured.clear();
        // An empty word2 still leaves the joining space: "sit" arrives as "sit " and the empty
        // tell as a single blank.
        EXPECT_EQ(handlePartnerTell((std::string(c.word1) + " " + c.word2).c_str()), c.result);
        EXPECT_EQ(captured, c.output);
        c.check();
    }
}

// The same tells as they arrive from the server, through the interpreter.
TEST_F(EngineTest, PartnerTellsThroughTheInterpreter) {
    run("variant bughouse");
    EXPECT_EQ(run("ptell sit"), "tellics ptell sitting\n");
    // No "partner" command has been sent by this point.
    EXPECT_EQ(mode().hasPartner, 1);
    EXPECT_EQ(run("ptell e7e5"), "");
    EXPECT_EQ(partner().move, textToMove(gameBoard, "e7e5"));
    EXPECT_EQ(run("ptell flag"), "tellics flag\n");
    EXPECT_EQ(run("ptell abort"), "tellics abort\n");
    EXPECT_EQ(run("ptell help sit"), kSitGoHelp);
    // The apology quotes two words at most: the third "bla" is dropped.
    EXPECT_EQ(run("ptell bla bla bla"), "tellics ptell Sorry , I didn't understand bla bla\n");
    // Silence matters here, since two engines that answered each other's apologies could go on
    // doing so.
    EXPECT_EQ(run("ptell sorry no"), "");  // another engine's apology
    EXPECT_EQ(run("ptell OK, fine"), "");
}

// A tell is not repeated within seconds, in a game; the next game's is news.
TEST_F(EngineTest, NewGameForgetsTheTellsSent) {
    run("variant bughouse");
    // The prefix is 14 characters long, so "Hi." must begin at index 14, directly after it.
    EXPECT_EQ(run("partner bob").find("Hi."), std::string("tellics ptell ").size());
    EXPECT_TRUE(tellPartner("go (watch our time)"));
    // False means the text was held back as a repeat of the one just sent.
    EXPECT_FALSE(tellPartner("go (watch our time)"));
    run("variant bughouse");
    EXPECT_TRUE(tellPartner("go (watch our time)"));
    // Unlike the sent tells, the greeting is remembered across the new game started above.
    EXPECT_EQ(run("partner bob"), "");  // the same partner is not greeted again
}

}  // namespace
}  // namespace qmtest
