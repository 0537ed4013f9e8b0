/*
 * Feeds single command lines to interpretCommand and compares the exact text written and the
 * global state left behind: modes, search signals, parameters, partner record and game board. Most
 * commands are covered by one table whose rows each start from a freshly reset engine. The tests
 * after it need several steps or a longer history: the transposition table's contents, size and
 * age, the search's per-game records, games longer than the board's own move store, and lines that
 * arrive through the input queue. A move count of 1 means the starting position, so two played
 * moves give ply 3.
 */
#include <functional>

#include "engine_fixture.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "support/coords.h"
#include "core/clock.h"

namespace qmtest {
namespace {

// The literals join into one line of output. The partner cases expect it first and the formula and
// unseek lines after it, so a change of wording in the engine has to be made here too.
const char* const kIntro =
    "tellics ptell Hi.  Thanks for being my partner.  Tell me \"help\" for the commands I understand and please "
    "visit http://quillmoor.example.net/bughouse\n";
// The space before the newline belongs to the text. Without xboard mode only " \n" is left of the
// line, and a chosen personality is written between that space and the newline, as in "...
// Personality: sd7 \n".
const char* const kGreeting = "tellics kibitz Hello from Quillmoor 6c.Turbo2xaR3 \n";

// One row of the dispatch table. The steps run in the order before, prepare, line, check. A row
// must supply check, if only an empty lambda, since it is called without a test and an empty
// std::function throws; prepare comes last with a default so that most rows can leave it out.
struct Case {
    const char* name;
    std::vector<std::string> before;  // lines interpreted first, their output discarded
    std::string line;
    std::string expected;             // exact output of `line`
    std::function<void()> check;      // state afterwards
    std::function<void()> prepare = nullptr;  // state set directly after `before`
};

// Adds nothing to the base fixture but a suite name of its own; run calls interpretCommand
// directly, without the front-end dispatcher.
class InterpreterTest : public EngineTest {};

// One table over the dispatch rows, in their order: each case starts from
// start-up state, runs its set-up lines, then the line under test.
TEST_F(InterpreterTest, DispatchTable) {
    // Rows that expect an empty output prove little by themselves, so their check lambdas look at
    // the state the command should have changed or left alone. Where the expected value is also
    // the start-up value, prepare sets another one first.
    const std::vector<Case> cases = {
        // Empty and blank lines.
        {"empty line", {}, "", "", [] { EXPECT_EQ(mode().gameInProgress, 0); }},
        {"blank line", {}, "  \t \r", "", [] { EXPECT_EQ(mode().gameInProgress, 0); }},
        {"file line with newline only", {}, "\n", "", [] {}},

        // Protocol words the engine takes no notice of.
        {"beep", {}, "beep", "", [] {}},
        {"random", {"variant crazyhouse"}, "random", "", [] { EXPECT_EQ(gameBoard.ply, 1); }},
        {"bogus", {}, "bogus 1 2", "", [] {}},
        {"draw", {"variant crazyhouse"}, "draw", "", [] { EXPECT_EQ(mode().gameInProgress, 1); }},
        {"zchall", {}, "zchall x", "", [] {}},
        {"name", {}, "name Opponent", "", [] {}},
        {"set", {}, "set x y", "", [] {}},
        {"iset", {}, "iset x y", "", [] {}},
        {"post", {}, "post", "", [] {}},
        {"computer", {}, "computer", "", [] {}},
        {"protover", {}, "protover 2", "", [] { EXPECT_EQ(mode().xboardMode, 0); }},
        {"keywords are case-sensitive", {}, "Beep", "Illegal move: Beep\n", [] {}},

        {"xboard", {}, "xboard", "", [] { EXPECT_EQ(mode().xboardMode, 1); }},
        {"analyze", {}, "analyze", "", [] {
             // The flags and the colour are read right after start-up, where no game runs and the
             // engine is Black. Compare the new game below that is started while analysing: there
             // the colour becomes White.
             EXPECT_EQ(mode().forceMode, 0);
             EXPECT_EQ(mode().analyzeMode, 1);
             EXPECT_EQ(gameBoard.engineColour, kBlack);  // does not follow the side to move itself
         }},
        {"hard", {"easy"}, "hard", "", [] { EXPECT_EQ(mode().ponderAllowed, 1); }},
        {"easy", {}, "easy", "", [] { EXPECT_EQ(mode().ponderAllowed, 0); }},

        // "result" by prefix.
        {"result", {"variant crazyhouse"}, "result 1-0 {White mates}", "", [] {
             // The row's prepare step sets both sitting flags and searchAgain, so the zeros here
             // come from the command: a finished game must stop the search and not start another
             // one.
             EXPECT_EQ(mode().gameInProgress, 0);
             EXPECT_EQ(ctx().signals.stopSearch, 1);
             EXPECT_EQ(ctx().signals.moveNow, 1);
             EXPECT_EQ(ctx().signals.searchAgain, 0);
             EXPECT_EQ(partner().engineSitting, 0);
         }, [] { editPartner().engineSitting = true; editPartner().sittingAnnounced = true; ctx().signals.searchAgain = true; }},
        {"results is result", {"variant crazyhouse"}, "results", "", [] { EXPECT_EQ(mode().gameInProgress, 0); }},
        {"resultant is result", {"variant crazyhouse"}, "resultant 0-1", "", [] {
             // Anything that begins with the six letters of "result" ends the game, with or
             // without a score behind it.
             EXPECT_EQ(mode().gameInProgress, 0);
         }},
        {"resul is a move", {"variant crazyhouse"}, "resul", "Illegal move: resul\n", [] {
             // One letter short of the prefix, the word falls through to the move reader, is
             // refused there, and the game goes on.
             EXPECT_EQ(mode().gameInProgress, 1);
         }},
        {"result without learning keeps the game", {"variant crazyhouse", "e2e4", "e7e5"}, "result 1-0", "",
         [] { EXPECT_EQ(gameBoard.ply, 3); }},

        {"new starts no game", {}, "new", "", [] { EXPECT_EQ(mode().gameInProgress, 0); }},
        {"accept", {}, "accept", "", [] { EXPECT_EQ(mode().gameInProgress, 0); }},

        // New games.
        {"variant crazyhouse", {}, "variant crazyhouse", " \n", [] {
             // gameEndSent is set in prepare, because a new game has to clear what the last one
             // left. The two raised signals end a search that may still be running on the old
             // board.
             EXPECT_EQ(mode().gameInProgress, 1);
             EXPECT_EQ(gameBoard.rules, Rules::Crazyhouse);
             EXPECT_EQ(mode().forceMode, 0);
             EXPECT_EQ(mode().gameEndSent, 0);
             EXPECT_EQ(gameBoard.engineColour, kBlack);
             EXPECT_EQ(gameBoard.makeHook, &makeCrazyhouse);
             EXPECT_EQ(ctx().signals.stopSearch, 1);
             EXPECT_EQ(ctx().signals.moveNow, 1);
         }, [] { editMode().gameEndSent = true; }},
        {"variant bughouse", {}, "variant bughouse", " \n", [] {
             // The hooks change as a pair with the rules: moves made by one variant's hook must be
             // taken back by the same variant's.
             EXPECT_EQ(gameBoard.rules, Rules::Bughouse);
             EXPECT_EQ(gameBoard.makeHook, &makeBughouse);
             EXPECT_EQ(gameBoard.unmakeHook, &unmakeBughouse);
         }},
        {"bughouse is compared exactly", {}, "variant Bughouse", " \n", [] {
             // A capital letter is enough to miss the name, and a name that is not matched gives
             // crazyhouse, as "suicide" does further down.
             EXPECT_EQ(gameBoard.rules, Rules::Crazyhouse);
             EXPECT_EQ(gameBoard.makeHook, &makeCrazyhouse);
         }},
        {"reset after bughouse", {"variant bughouse", "e2e4"}, "reset", " \n", [] {
             // Goes back to crazyhouse although the game before was bughouse: reset does not keep
             // the variant. The move played is gone as well, ply being 1 again.
             EXPECT_EQ(gameBoard.rules, Rules::Crazyhouse);
             EXPECT_EQ(gameBoard.makeHook, &makeCrazyhouse);
             EXPECT_EQ(gameBoard.ply, 1);
         }},
        {"variant of another name", {}, "variant suicide", " \n",
         [] { EXPECT_EQ(gameBoard.rules, Rules::Crazyhouse); }},
        {"greeting in xboard mode", {"xboard"}, "variant crazyhouse", kGreeting, [] {}},
        {"no greeting while analysing", {"xboard", "analyze"}, "variant crazyhouse", " \n", [] {
             EXPECT_EQ(gameBoard.engineColour, kWhite);  // follows the side to move
         }},
        {"personality picked by a new game", {"xboard", "personality sd7", "sd 3", "capext 9"},
         "variant crazyhouse", "tellics kibitz Hello from Quillmoor 6c.Turbo2xaR3 Personality: sd7 \n", [] {
             // The fixture's runner records the name and runs "sd 7" for it. The earlier sd 3 and
             // capext 9 separate the two effects: capext falls back to its default 2, while sd
             // ends as 7 because the file runs after the defaults are restored.
             ASSERT_EQ(commandFilesRun.size(), 1u);
             EXPECT_EQ(params().sd, 7);       // from the file
             EXPECT_EQ(params().capext, 2);   // defaults restored before the file ran
         }},
        {"personality without xboard", {"personality other"}, "reset", " Personality: other \n", [] {
             // The runner has no commands for this name and only records it, so the row shows the
             // plain line: no greeting without xboard, but the personality is still named.
             EXPECT_EQ(commandFilesRun, std::vector<std::string>{"other"});
         }},
        {"a personality that resets does not recurse", {"personality resetting"}, "reset",
         " \n Personality: resetting \n", [] {
             // The file's own command is "reset", a new game inside a new game. The first " \n" in
             // the expected output is the inner game's line and the named one the outer's, and a
             // single recorded run shows that the inner game did not pick a personality again.
             EXPECT_EQ(commandFilesRun.size(), 1u);
             EXPECT_EQ(mode().gameInProgress, 1);
         }},

        // Partner.
        {"partner announced", {}, "partner bob",
         std::string(kIntro) + "tellics set formula f4 && f1 \ntellics unseek\n", [] {
             // The handle is stored, and it decides whether the introduction is sent: the next row
             // repeats bob and expects silence, the one after names alice and gets the whole text
             // again.
             EXPECT_STREQ(mode().partnerName, "bob");
             EXPECT_EQ(mode().hasPartner, 1);
         }},
        {"same partner twice greets once", {"partner bob"}, "partner bob", "", [] { EXPECT_EQ(mode().hasPartner, 1); }},
        {"another partner", {"partner bob"}, "partner alice",
         std::string(kIntro) + "tellics set formula f4 && f1 \ntellics unseek\n", [] {
             EXPECT_STREQ(mode().partnerName, "alice");
         }},
        {"partner handle after a bell", {}, "partner \abob",
         std::string(kIntro) + "tellics set formula f4 && f1 \ntellics unseek\n", [] {
             // In the literal, \a is the bell character and "bob" follows it. The bell must not
             // end up in the stored name, or it would count as a different partner.
             EXPECT_STREQ(mode().partnerName, "bob");
         }},
        {"partner cleared", {"partner bob"}, "partner", "tellics set formula f4 && f2\n", [] {
             // A partner line without a name clears both the handle and the flag, and sends
             // another formula without the introduction or the unseek.
             EXPECT_STREQ(mode().partnerName, "");
             EXPECT_EQ(mode().hasPartner, 0);
         }},

        {"move now", {"variant crazyhouse"}, "?", "", [] {
             EXPECT_EQ(partner().engineSitting, 0);
             EXPECT_EQ(partner().sittingAnnounced, 0);
             EXPECT_EQ(ctx().signals.stopSearch, 1);  // sitting cleared first, so even a ponder search stops
             EXPECT_EQ(ctx().signals.moveNow, 1);
         }, [] {
             // Sitting and pondering are set together because they are what could keep the search
             // from stopping.
             editPartner().engineSitting = editPartner().sittingAnnounced = true;
             ctx().signals.pondering = true;
             // Starting the game raised both signals already, so they are lowered here; otherwise
             // the check would pass on what the set-up left.
             ctx().signals.stopSearch = ctx().signals.moveNow = false;
         }},

        {"resign as Black", {"variant crazyhouse"}, "resign", "0-1 {White Resigns}\n", [] {
             // The colour in the row's name is the engine's. The command reports that the opponent
             // resigns, so with the engine as Black it is White who loses: 0-1.
             EXPECT_EQ(mode().gameInProgress, 0);
         }},
        {"resign as White", {"variant crazyhouse", "black"}, "resign", "1-0 {Black Resigns}\n", [] {
             // After "black" Black is to move and the engine has White, so the same command now
             // gives 1-0 with Black resigning.
             EXPECT_EQ(mode().gameInProgress, 0);
         }},

        {"personality", {}, "personality aggressive", "found personality\n", [] {
             EXPECT_EQ(mode().personalityCount, 1);
             EXPECT_STREQ(mode().personalityNames[0], "aggressive");
         }},
        {"an eleventh personality is not kept",
         {"personality p0", "personality p1", "personality p2", "personality p3", "personality p4",
          "personality p5", "personality p6", "personality p7", "personality p8", "personality p9"},
         "personality p10", "found personality\n", [] {
             // Ten names fit, at indexes 0 to 9. The eleventh gets the same answer as the others,
             // so only the count and the last kept name show that it was dropped.
             EXPECT_EQ(mode().personalityCount, 10);
             EXPECT_STREQ(mode().personalityNames[9], "p9");
         }},

        {"tellics passes word 2 only", {}, "tellics whisper hello there", "\ntellics whisper\n", [] {}},
        {"tellics alone", {}, "tellics", "\ntellics \n", [] {}},

        {"rating", {}, "rating 2100 1900", "", [] { EXPECT_EQ(mode().ratingDiff, 200); }},
        {"rating without opponent", {}, "rating 1800", "", [] { EXPECT_EQ(mode().ratingDiff, 1800); }},
        // Absurd ratings and tuning values are held at 10000 either way: beyond
        // that the evaluation, the material balance and the depth arithmetic
        // overflow.
        {"rating does not overflow", {}, "rating 2147483647 -2147483648", "",
         [] { EXPECT_EQ(mode().ratingDiff, 10000); }},
        {"rating does not overflow downwards", {}, "rating -2147483648 2147483647", "", [] {
             // The plain difference, -2147483648 - 2147483647, does not fit in an int. The value
             // must end at the lower bound rather than wrap to a positive one.
             EXPECT_EQ(mode().ratingDiff, -10000);
         }},
        {"rating difference held at the bound", {}, "rating 9000 -9000", "",
         [] { EXPECT_EQ(mode().ratingDiff, 10000); }},
        {"rating difference at the bound", {}, "rating 6000 -4000", "", [] { EXPECT_EQ(mode().ratingDiff, 10000); }},

        // Numbers: sign, digits to the first non-digit, 0 without digits.
        {"sd", {}, "sd 5", "", [] { EXPECT_EQ(params().sd, 5); }},
        {"sd missing", {"sd 5"}, "sd", "", [] { EXPECT_EQ(params().sd, 0); }},
        {"sd text", {"sd 5"}, "sd abc", "", [] { EXPECT_EQ(params().sd, 0); }},

        // profile: named (with bughouse's own while none was chosen), chosen
        // in any case for every game, a wrong word changes nothing.
        {"profile named", {}, "profile",
         kDefaultBughouseProfile == kDefaultProfile ? "Profile: strong\n" : "Profile: strong (bughouse: classic)\n", [] {
             // Nothing has been chosen yet, so the profile in use is a default. The expected text
             // depends on whether bughouse's default is the same, and only a differing one is
             // added in brackets.
             EXPECT_EQ(mode().profile, Profile::Strong);
             EXPECT_FALSE(mode().profileChosen);
         }},
        {"profile classic", {}, "profile classic", "Profile: classic\n",
         [] { EXPECT_EQ(mode().profile, Profile::Classic); }},
        {"profile strong chosen", {}, "profile strong", "Profile: strong\n", [] {
             // Strong was the default before, so the mode's profile would not show the choice.
             // Asking for both kinds of game does: once chosen, the profile holds for either.
             EXPECT_EQ(profileForGame(mode(), false), Profile::Strong);
             EXPECT_EQ(profileForGame(mode(), true), Profile::Strong);
         }},
        {"profile back", {"profile strong"}, "profile Classic", "Profile: classic\n",
         [] { EXPECT_EQ(mode().profile, Profile::Classic); }},
        {"profile unknown", {"profile strong"}, "profile fast", "Error (profile must be classic or strong): fast\n",
         [] { EXPECT_EQ(mode().profile, Profile::Strong); }},
        {"profile kept by a new game", {"profile strong", "variant crazyhouse"}, "profile", "Profile: strong\n", [] {}},
        {"sd trailing text", {}, "sd 12xyz", "", [] { EXPECT_EQ(params().sd, 12); }},
        {"sd negative", {}, "sd -3", "", [] { EXPECT_EQ(params().sd, -3); }},
        {"sd plus", {}, "sd +4", "", [] { EXPECT_EQ(params().sd, 4); }},
        {"sd trailing CR", {}, "sd 6\r", "", [] { EXPECT_EQ(params().sd, 6); }},
        {"sd huge saturates", {}, "sd 99999999999999999999", "", [] { EXPECT_EQ(params().sd, 2147483647); }},
        {"sd huge negative saturates", {}, "sd -99999999999999999999999", "",
         [] { EXPECT_EQ(params().sd, -2147483647 - 1); }},
        {"sd just above the range", {}, "sd 2147483648", "", [] { EXPECT_EQ(params().sd, 2147483647); }},

        {"nullreduct", {}, "nullreduct 0", "", [] { EXPECT_EQ(params().nullreduct, 0); }},
        {"capext", {}, "capext 4", "", [] { EXPECT_EQ(params().capext, 4); }},
        {"checkext", {}, "checkext 1", "", [] { EXPECT_EQ(params().checkext, 1); }},
        {"forceext", {}, "forceext 5", "", [] { EXPECT_EQ(params().forceext, 5); }},
        {"qvalue", {}, "qvalue 500", "", [] {
             // The rook's value is checked beside the queen's to show that the command touches one
             // piece only; 200 is what it has after the reset.
             EXPECT_EQ(params().pieceValue[kQueen], 500);
             EXPECT_EQ(params().pieceValue[kRook], 200);
         }},
        {"rvalue", {}, "rvalue 250", "", [] { EXPECT_EQ(params().pieceValue[kRook], 250); }},
        {"bvalue", {}, "bvalue 210", "", [] { EXPECT_EQ(params().pieceValue[kBishop], 210); }},
        {"nvalue", {}, "nvalue 180", "", [] { EXPECT_EQ(params().pieceValue[kKnight], 180); }},
        {"bcfactor", {}, "bcfactor 7", "", [] { EXPECT_EQ(params().bcfactor, 7); }},
        {"nkfactor", {}, "nkfactor 8", "", [] { EXPECT_EQ(params().nkfactor, 8); }},
        {"defactor", {}, "defactor 9", "", [] { EXPECT_EQ(params().defactor, 9); }},
        {"nullreduct huge", {}, "nullreduct 99999999999", "", [] { EXPECT_EQ(params().nullreduct, 10000); }},
        {"nullreduct most negative", {}, "nullreduct -2147483648", "", [] { EXPECT_EQ(params().nullreduct, -10000); }},
        {"capext huge", {}, "capext 2147483647", "", [] { EXPECT_EQ(params().capext, 10000); }},
        {"checkext most negative", {}, "checkext -2147483648", "", [] { EXPECT_EQ(params().checkext, -10000); }},
        {"forceext huge", {}, "forceext 2147483647", "", [] { EXPECT_EQ(params().forceext, 10000); }},
        {"forceext at the bound", {}, "forceext 10000", "", [] { EXPECT_EQ(params().forceext, 10000); }},
        {"forceext just past the bound", {}, "forceext 10001", "", [] { EXPECT_EQ(params().forceext, 10000); }},
        {"qvalue huge", {}, "qvalue 2147483647", "", [] { EXPECT_EQ(params().pieceValue[kQueen], 10000); }},
        {"nvalue most negative", {}, "nvalue -2147483648", "", [] { EXPECT_EQ(params().pieceValue[kKnight], -10000); }},
        {"rvalue inside the bound", {}, "rvalue -9999", "", [] { EXPECT_EQ(params().pieceValue[kRook], -9999); }},
        {"bcfactor huge", {}, "bcfactor 2147483647", "", [] { EXPECT_EQ(params().bcfactor, 10000); }},
        {"nkfactor huge", {}, "nkfactor 99999999999999", "", [] { EXPECT_EQ(params().nkfactor, 10000); }},
        {"defactor most negative", {}, "defactor -2147483648", "", [] { EXPECT_EQ(params().defactor, -10000); }},

        // Clocks.
        {"level in minutes", {}, "level 40 5 0", "", [] {
             // The middle number counts minutes: 5 * 60 * 1000 = 300000 ms.
             EXPECT_EQ(params().sd, 0);
             EXPECT_EQ(ctx().timeControl.startingClock, 300000);  // the game's starting time
         }},
        {"level in minutes and seconds", {"variant crazyhouse", "force", "e2e4"}, "level 0 2:30 12", "", [] {
             // With a colon the field is minutes and seconds: 2:30 is 150 seconds, so 150000 ms.
             // It is sent in a running game after a move, and still sets the starting time.
             EXPECT_EQ(ctx().timeControl.startingClock, 150000);
         }},
        {"st: a fixed time per move", {}, "st 30", "", [] { EXPECT_EQ(params().st, 30000); }},
        {"level after st", {"st 30"}, "level 40 5 0", "", [] { EXPECT_EQ(params().st, 0); }},
        {"time sets the engine's clock", {}, "time 6000", "", [] {
             // The command counts in hundredths of a second, the board in milliseconds: 6000
             // becomes 60000. Black's clock is set to 1 beforehand, so its value can only come
             // from the command.
             EXPECT_EQ(gameBoard.clockMs[kBlack], 60000);
             EXPECT_EQ(gameBoard.clockMs[kWhite], 60000);
         }, [] { gameBoard.clockMs[kBlack] = 1; }},
        {"otim sets the opponent's clock", {}, "otim 3000", "", [] {
             // The engine is Black after the reset, so the opponent's clock is White's: 3000
             // hundredths are 30000 ms.
             EXPECT_EQ(gameBoard.clockMs[kWhite], 30000);
         }},
        {"time follows the engine's colour", {"variant crazyhouse", "black"}, "time 100", "", [] {
             // The colour is looked up when the command arrives: after "black" the engine plays
             // White, and 100 hundredths go to White's clock as 1000 ms.
             EXPECT_EQ(gameBoard.clockMs[kWhite], 1000);
         }},

        // Colours.
        {"white", {"variant crazyhouse", "force", "e2e4"}, "white", "", [] {
             // Black was to move after e2e4. Handing the move to White makes a capture en passant
             // of White's own pawn meaningless, so that square must be cleared along with the
             // change of side.
             EXPECT_EQ(gameBoard.sideToMove, kWhite);
             EXPECT_EQ(gameBoard.engineColour, kBlack);
             EXPECT_EQ(gameBoard.epSquare, kNoEpSquare);
         }},
        {"black", {"variant crazyhouse"}, "black", "", [] {
             // The engine gets the colour opposite to the one named, which is also the side that
             // is not to move.
             EXPECT_EQ(gameBoard.sideToMove, kBlack);
             EXPECT_EQ(gameBoard.engineColour, kWhite);
         }},

        // go.
        {"go without a game", {}, "go", "", [] {
             // Both modes are switched on first, so that the row shows them untouched: without a
             // game the command changes nothing that is looked at here.
             EXPECT_EQ(mode().forceMode, 1);
             EXPECT_EQ(mode().analyzeMode, 1);
             EXPECT_EQ(ctx().signals.searchAgain, 0);
             EXPECT_EQ(gameBoard.engineColour, kBlack);
         }, [] { editMode().forceMode = true; editMode().analyzeMode = true; }},
        {"go", {"variant crazyhouse", "analyze"}, "go", "", [] {
             // The engine takes the side to move, White in the starting position. The clock is
             // frozen at 123456 so that the stamp can be compared exactly: the engine's time
             // counts from this command. The fixture's TearDown releases the clock.
             EXPECT_EQ(mode().forceMode, 0);
             EXPECT_EQ(mode().analyzeMode, 0);
             EXPECT_EQ(gameBoard.engineColour, kWhite);
             EXPECT_EQ(ctx().signals.stopSearch, 1);
             EXPECT_EQ(ctx().signals.searchAgain, 1);
             EXPECT_EQ(gameBoard.clockStamp, 123456.0);
         }, [] { freezeClock(123456); }},

        // quit and exit.
        {"quit", {}, "quit", "", [] {
             // exitStatus is -1 after each reset, so 0 was written by the exit hook. The process
             // goes on living in the test, and the queue, told to stop, is put back by the next
             // row's resetEngine.
             EXPECT_EQ(exitStatus, 0);
             EXPECT_EQ(queuedLineCount(), -1);  // the reader is told to stop
         }},
        {"exit", {}, "exit", "", [] { EXPECT_EQ(exitStatus, 0); }},

        // undo and remove.
        {"undo with nothing to take back", {"variant crazyhouse"}, "undo", "Cannot undo move\n", [] {
             EXPECT_EQ(ctx().signals.stopSearch, 1);
         }},
        {"undo", {"variant crazyhouse", "e2e4"}, "undo", "", [] {
             EXPECT_EQ(gameBoard.ply, 1);
             EXPECT_EQ(gameBoard.sideToMove, kWhite);
             EXPECT_EQ(ctx().signals.stopSearch, 1);
         }},
        {"undo while analysing", {"variant crazyhouse", "analyze", "e2e4", "e7e5"}, "undo", "", [] {
             // Black is to move again once e7e5 is taken back. While analysing, the engine's
             // colour follows the side to move, on the way back as well as forward.
             EXPECT_EQ(gameBoard.engineColour, kBlack);
         }},
        {"remove right after the reset", {"variant crazyhouse"}, "remove", "Cannot remove last move\n", [] {}},
        {"remove after one move", {"variant crazyhouse", "e2e4"}, "remove", "Cannot remove last move\n", [] {
             // The command takes back two moves, one of each side. With a single one played it
             // refuses and leaves that one on the board.
             EXPECT_EQ(gameBoard.ply, 2);
         }},
        {"remove", {"variant crazyhouse", "force", "e2e4", "e7e5", "g1f3"}, "remove", "", [] {
             // Three moves give ply 4, and two fewer give ply 2: only e2e4 is left and Black is to
             // move.
             EXPECT_EQ(gameBoard.ply, 2);
             EXPECT_EQ(gameBoard.sideToMove, kBlack);
             EXPECT_EQ(ctx().signals.stopSearch, 1);
         }},

        // force.
        {"force in a game", {"variant crazyhouse"}, "force", "", [] {
             // During a game the command stops the search and also asks for another one, while
             // from analysis, in the next row, it stops without a new start.
             EXPECT_EQ(mode().forceMode, 1);
             EXPECT_EQ(ctx().signals.searchAgain, 1);  // restartThinking
             EXPECT_EQ(ctx().signals.stopSearch, 1);
         }},
        {"force while analysing", {"variant crazyhouse", "analyze"}, "force", "", [] {
             // Leaves analysis for force mode, so the two flags are not set together afterwards.
             EXPECT_EQ(mode().forceMode, 1);
             EXPECT_EQ(mode().analyzeMode, 0);
             EXPECT_EQ(ctx().signals.searchAgain, 0);
             EXPECT_EQ(ctx().signals.stopSearch, 1);
         }},
        {"force without a game", {}, "force", "", [] {
             // With no game there is nothing to stop or restart; the flag is set and the signals
             // keep their reset values.
             EXPECT_EQ(mode().forceMode, 1);
             EXPECT_EQ(ctx().signals.searchAgain, 0);
             EXPECT_EQ(ctx().signals.stopSearch, 0);
         }},

        // holding.
        {"holding in bughouse", {"variant bughouse"}, "holding [PPN] [q]", "", [] {
             // The first bracket is White's hand and the second Black's. The zeros make sure that
             // a letter was not counted for the other side.
             EXPECT_EQ(gameBoard.holdings[kWhite][kPawn], 2);
             EXPECT_EQ(gameBoard.holdings[kWhite][kKnight], 1);
             EXPECT_EQ(gameBoard.holdings[kWhite][kQueen], 0);
             EXPECT_EQ(gameBoard.holdings[kBlack][kQueen], 1);
             EXPECT_EQ(gameBoard.holdings[kBlack][kPawn], 0);
         }},
        {"holding with a king changes nothing", {"variant bughouse", "holding [R] [B]"}, "holding [PPK] []", "",
         [] {
             // A king makes the whole text invalid. The two pawns in front of it must not be
             // counted, and the hands set by the earlier command stay as they were.
             EXPECT_EQ(gameBoard.holdings[kWhite][kRook], 1);
             EXPECT_EQ(gameBoard.holdings[kBlack][kBishop], 1);
             EXPECT_EQ(gameBoard.holdings[kWhite][kPawn], 0);
         }},
        {"holding ignored in crazyhouse", {"variant crazyhouse"}, "holding [PPN] [q]", "", [] {
             // In crazyhouse a hand grows by the player's own captures, as the drop row at the end
             // of the table uses it, so a list sent from outside must not overwrite it.
             EXPECT_EQ(gameBoard.holdings[kWhite][kPawn], 0);
             EXPECT_EQ(gameBoard.holdings[kBlack][kQueen], 0);
         }},
        {"holding as the server sends it", {"variant bughouse"}, "holding [PNBRQ] [pp] bP", "", [] {
             // The piece named after the second bracket is not part of either hand: Black has the
             // two pawns of [pp], not three.
             EXPECT_EQ(gameBoard.holdings[kWhite][kBishop], 1);
             EXPECT_EQ(gameBoard.holdings[kWhite][kRook], 1);
             EXPECT_EQ(gameBoard.holdings[kBlack][kPawn], 2);
         }},

        // ptell.
        {"ptell hi", {}, "ptell hi", "tellics ptell hi!\n", [] { EXPECT_EQ(mode().hasPartner, 1); }},
        {"ptell OK,", {}, "ptell OK, thanks", "", [] { EXPECT_EQ(mode().hasPartner, 1); }},
        {"ptell containing OK,", {}, "ptell fine,OK,fine x", "", [] {}},
        {"ptell Sorry", {}, "ptell Sorry , I didn't understand", "", [] {}},
        {"ptell containing Sorry", {}, "ptell xSorryx y", "", [] {}},
        {"ptell not understood", {}, "ptell what now", "tellics ptell Sorry , I didn't understand what now\n",
         [] {}},
        {"ptell one word not understood", {}, "ptell what", "tellics ptell Sorry , I didn't understand what \n",
         [] {}},
        {"ptell in a crazyhouse game", {"variant crazyhouse"}, "ptell what now", "", [] {
             // The same words get a "Sorry" reply when no game runs. In crazyhouse the sender is
             // still noted as partner, but nothing is sent back.
             EXPECT_EQ(mode().hasPartner, 1);
         }},

        // Moves.
        {"move without a game", {}, "e2e4", "Illegal move: e2e4\n", [] { EXPECT_EQ(gameBoard.ply, 1); }},
        {"move after new alone", {"new"}, "e2e4", "Illegal move: e2e4\n", [] {}},
        {"unreadable move", {"variant crazyhouse"}, "zz9", "Illegal move: zz9\n", [] {}},
        {"illegal move quotes the whole line", {"variant crazyhouse"}, "e2e5 now please",
         "Illegal move: e2e5 now please\n", [] { EXPECT_EQ(gameBoard.ply, 1); }},
        {"illegal move from a file line", {"variant crazyhouse"}, "e2e5\n", "Illegal move: e2e5\n", [] {}},
        {"move", {"variant crazyhouse"}, "e2e4", "", [] {
             // Ply starts at 1, so one move makes it 2. The search is stopped because the position
             // it was working on is gone.
             EXPECT_EQ(gameBoard.ply, 2);
             EXPECT_EQ(gameBoard.sideToMove, kBlack);
             EXPECT_EQ(ctx().signals.stopSearch, 1);
         }},
        {"move with trailing CR", {"variant crazyhouse"}, "e2e4\r", "", [] {
             EXPECT_EQ(gameBoard.ply, 2);
         }},
        {"short algebraic move", {"variant crazyhouse"}, "Nf3", "", [] {
             // Files and ranks count from 0, so f3 is (5, 2).
             EXPECT_EQ(gameBoard.squares[makeSquare(5, 2)], kKnight);
         }},
        {"move while the engine is to move", {"variant crazyhouse", "go"}, "e2e4", "It is not your move", [] {
             // After "go" in the starting position White is the engine's side, so e2e4 is a move
             // for the engine. The message has no newline and is no refusal.
             EXPECT_EQ(gameBoard.ply, 2);  // played all the same
         }},
        {"move in force mode for the engine's side", {"variant crazyhouse", "go", "force"}, "e2e4", "", [] {
             // The same move as in the row above, but in force mode, where both sides' moves are
             // entered from outside and the message is left out.
             EXPECT_EQ(gameBoard.ply, 2);
         }},
        {"move while analysing follows the side", {"variant crazyhouse", "analyze", "e2e4"}, "e7e5", "", [] {
             // After two moves White is to move, and the engine's colour has gone along with it.
             EXPECT_EQ(gameBoard.engineColour, kWhite);
         }},
        {"drop", {"variant crazyhouse", "force", "e2e4", "d7d5", "e4d5", "d8d5"}, "P@e4", "", [] {
             // White took a pawn on d5 and so holds one; dropping it on e4, square (4, 3), leaves
             // the hand empty.
             EXPECT_EQ(gameBoard.squares[makeSquare(4, 3)], kPawn);
             EXPECT_EQ(gameBoard.holdings[kWhite][kPawn], 0);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp ran once for the whole table, so each row needs its own reset. It also empties the
        // captured output and the list of command files run.
        resetEngine();
        runAll(c.before);
        // Runs after the set-up lines because these could overwrite what it sets: a new game, for
        // example, clears gameEndSent and raises the stop signals.
        if (c.prepare) c.prepare();
        EXPECT_EQ(run(c.line), c.expected);
        c.check();
    }
}

// A new game wipes the transposition table (nothing stored before is found).
TEST_F(InterpreterTest, NewGameClearsTheTable) {
    run("variant crazyhouse");
    run("e2e4");
    ttStore(gameBoard, 8, kNoMove, 10, -100, 100);
    // The later miss only means something if the entry could be found before.
    ASSERT_TRUE(ttProbe(gameBoard));
    // After the reset the game board shows the starting position, so the old one is copied to be
    // probed again. Being static, the copy does not take up stack space.
    static Board before;
    gameBoard.copyBoard(before);
    run("reset");
    EXPECT_FALSE(ttProbe(before));
}

// A command that restarts the engine's thinking ages the table: the search it
// restarts finds nothing the one before stored.
TEST_F(InterpreterTest, RestartingTheThinkingAgesTheTable) {
    // Neither command changes the position, so the probe that fails at the end looks for the very
    // entry that was found before the command. The table is not emptied by a new game here, since
    // none starts after the store.
    for (const char* line : {"go", "force"}) {
        resetEngine();
        runAll({"variant crazyhouse", "e2e4"});
        ttStore(gameBoard, 8, kNoMove, 10, -100, 100);
        ASSERT_TRUE(ttProbe(gameBoard)) << line;
        run(line);
        // Both signals together are what makes this a restart: the running search ends and another
        // one follows.
        EXPECT_EQ(ctx().signals.stopSearch, 1) << line;
        EXPECT_EQ(ctx().signals.searchAgain, 1) << line;
        EXPECT_FALSE(ttProbe(gameBoard)) << line;
    }
}

// A new game, whichever command starts it, starts the search's per-game
// records again: history, totals, told needs and the starting clock's record.
TEST_F(InterpreterTest, NewGameResetsTheSearchsGameRecords) {
    for (const char* line : {"reset", "variant bughouse"}) {
        resetEngine();
        // The reference is used again after the command, so the records must be reset in place,
        // within the same context.
        SearchContext& c = ctx();
        // The values are arbitrary and only have to differ from the cleared state. One is set in
        // each group of records, history, drop targets, time control, team play and time totals,
        // as each could be forgotten separately.
        c.history.counters[20][kKnight][kWhite][0] = 9;
        c.history.targets.squares[kWhite][kPawn][kHistoryDropKind] = 1;
        c.timeControl.game.totalSearches = 12;
        c.timeControl.game.startingClockTaken = true;
        c.teamPlay.toldNeeds[1] = 4;
        c.times.total = 77;
        run(line);
        EXPECT_EQ(c.history.counters[20][kKnight][kWhite][0], 0u) << line;
        EXPECT_EQ(c.history.targets.squares[kWhite][kPawn][kHistoryDropKind], 0u) << line;
        EXPECT_EQ(c.timeControl.game.totalSearches, 0) << line;
        EXPECT_FALSE(c.timeControl.game.startingClockTaken) << line;
        EXPECT_EQ(c.teamPlay.toldNeeds[1], 0u) << line;
        EXPECT_EQ(c.times.total, 0) << line;
    }
}

// The three columns tie together: 16777216 bytes go with 524288 entries and 33554432 with 1048576,
// which is 32 bytes for each one counted in ttEntries.
struct HashCase {
    const char* line;
    std::uint64_t entries;   // per table afterwards
    const char* mustSay;     // a text the output must hold
};

// Sizes in MiB; refused or impossible sizes end with the 16 MiB default, so
// the engine always keeps tables.
TEST_F(InterpreterTest, HashSizes) {
    // Sizes in between are rounded down, as 20 MiB gives the 16 MiB tables. The first row must be
    // the larger size, since all others end at the default and would otherwise not show that a
    // size can change. 1048608 MiB is 2^40 + 2^25 bytes, whose low 32 bits alone are 33554432.
    const HashCase cases[] = {
        {"hash 32", 1048576, "Created 33554432 byte transposition table"},
        {"hash 16", 524288, "Created 16777216 byte transposition table"},
        {"hash 20", 524288, "Created 16777216 byte transposition table"},
        {"hash 8", 524288, "The transposition table size must be > 16777216 bytes\n"},
        {"hash", 524288, "The transposition table size must be > 16777216 bytes\n"},
        {"hash -5", 524288, "The transposition table size must be > 16777216 bytes\n"},
        // 1 TiB + 32 MiB: in 32 bits this would wrap to 32 MiB and succeed.
        {"hash 1048608", 524288, "Created 16777216 byte transposition table"},
        {"hash 99999999999", 524288, "Created 16777216 byte transposition table"},
    };
    // There is no reset between the rows, so each command replaces the tables of the one before
    // it, which is how the engine meets them in use.
    for (const HashCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string out = run(c.line);
        EXPECT_EQ(ttEntries, c.entries);
        EXPECT_NE(out.find(c.mustSay), std::string::npos) << out;
        EXPECT_NE(ttTables[0], nullptr);
        EXPECT_NE(ttTables[1], nullptr);
    }
    // Leaves the size the fixture looks for: resetEngine allocates again whenever ttEntries is not
    // 524288.
    run("hash 16");
}

// "hash 8" says why it refuses, then makes the default tables.
TEST_F(InterpreterTest, HashRefusalIsFollowedByTheDefault) {
    const std::string out = run("hash 8");
    const auto refusal = out.find("The transposition table size must be > 16777216 bytes\n");
    const auto made = out.find("Created 16777216 byte transposition table and 4194304 byte learn table.\n\n");
    // Both texts must be present before their places are compared. npos is the largest value, so a
    // missing second text would otherwise pass as coming later.
    ASSERT_NE(refusal, std::string::npos) << out;
    ASSERT_NE(made, std::string::npos) << out;
    EXPECT_LT(refusal, made);
}

// In force mode the game takes every legal move however long it grows: a
// shuffle twice as long as the Board holds is played whole (in bughouse,
// where a repetition is no draw, and in crazyhouse alike), an illegal move is
// still only that, and undo and remove take back the moves kept.
TEST_F(InterpreterTest, MovesGoOnPastTheBoardsCapacity) {
    for (const char* variant : {"variant bughouse", "variant crazyhouse"}) {
        SCOPED_TRACE(variant);
        // This word alone starts no game; the variant line after it does. Force mode then keeps
        // the engine from answering, so that one loop can play both sides.
        run("new");
        run(variant);
        run("force");
        // Twice the capacity goes past the limit by a wide margin, and the odd count leaves Black
        // to move.
        const int plies = 2 * kLastGamePly + 1;
        for (int i = 0; i < plies; ++i) ASSERT_EQ(run(qmtest::knightShuffle(i)), "") << i;
        // gamePly counts the whole game and starts at 1, hence plies + 1. The board's own ply
        // stays within its capacity, so the two differ in a game this long and must not be used
        // for each other.
        EXPECT_EQ(gameBoard.gamePly(), plies + 1);
        EXPECT_LE(gameBoard.ply, kLastGamePly);
        EXPECT_EQ(gameBoard.sideToMove, kBlack);
        EXPECT_EQ(run("e2e5"), "Illegal move: e2e5\n");
        EXPECT_EQ(run("undo"), "");
        EXPECT_EQ(gameBoard.gamePly(), plies);
        EXPECT_EQ(run("remove"), "");
        // undo took one move and remove two more, so plies + 1 has become plies - 2.
        EXPECT_EQ(gameBoard.gamePly(), plies - 2);
        // Move i of the shuffle is played when gamePly is i + 1. At plies - 2 that makes the index
        // plies - 3, and the move is legal only if the board was really taken back to that point.
        EXPECT_EQ(run(qmtest::knightShuffle(plies - 3)), "");
        EXPECT_EQ(gameBoard.gamePly(), plies - 1);
    }
}

// A whole dialogue through the input queue, as the console hands it over.
TEST_F(InterpreterTest, DialogueThroughTheInputQueue) {
    setLineHandler(interpretCommand);
    // The carriage return after e2e4 must not spoil the move. "bogus" is a word the engine passes
    // over in silence, so of the last two lines only e2e5 produces an error, and the captured text
    // is the greeting followed by that.
    feedInput("xboard\nnew\nvariant crazyhouse\nforce\ne2e4\r\ne7e5\nbogus\ne2e5\n");
    // One poll works through all eight lines, in order.
    pollInput();
    EXPECT_EQ(captured, std::string(kGreeting) + "Illegal move: e2e5\n");
    EXPECT_EQ(gameBoard.ply, 3);
    EXPECT_EQ(mode().forceMode, 1);
}

// The table's age follows the game: a step on for a new game and for every
// move played, a step back for every move taken back, nothing for what is
// refused, modulo 8 both ways.
TEST_F(InterpreterTest, TheTableAgeFollowsTheGame) {
    run("variant crazyhouse");
    run("force");
    // The wrap is tested in both directions: 7 + 1 gives 0 and 0 - 1 gives 7. remove takes back
    // two moves and therefore two steps, from 5 to 3.
    const struct {
        const char* line;
        int startAge, age;
    } cases[] = {
        {"e2e4", 3, 4},     {"e2e4", 7, 0},           {"e2e5", 3, 3},  // refused
        {"undo", 3, 2},     {"undo", 0, 7},           {"remove", 5, 3},
        {"reset", 7, 0},    {"variant bughouse", 2, 3}, {"variant crazyhouse", 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        run("variant crazyhouse");
        // Two moves give undo and remove something to take back and leave White to move, so that
        // e2e4 is legal and e2e5 is not.
        runAll({"force", "g1f3", "g8f6"});
        // Set only now, because the new game and the two moves before it have stepped the age on
        // themselves.
        ttAge = c.startAge;
        run(c.line);
        EXPECT_EQ(ttAge, c.age);
    }
    run("variant crazyhouse");
    // With no move played both commands refuse, and a refusal must not step the age back.
    ttAge = 4;
    EXPECT_EQ(run("undo"), "Cannot undo move\n");
    EXPECT_EQ(run("remove"), "Cannot remove last move\n");
    EXPECT_EQ(ttAge, 4);
    ttAge = 6;
    // Called directly, without a command line, to show that the step for a new game belongs to
    // this function: 6 becomes 7.
    resetGameBoard();
    EXPECT_EQ(ttAge, 7);
}

}  // namespace
}  // namespace qmtest
