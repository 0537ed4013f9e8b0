// The move decision: counters, the board copy, and the bughouse team play
// (assumed pieces, the sit and go tells, waiting for pieces).
#include "search/teamplay.h"
#include "search/timecontrol_fixture.h"

namespace timetest {
namespace {

// Bughouse start position with a rook, knight and pawn really in each hand,
// so no drop of the assumed pieces needs a piece the engine lacks.
const char* kQuietWithHands = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[RNPrnp] w - -";
// White can mate at once only with a knight it does not hold: N@f7.
const char* kSmotheredByDrop = "6rk/6pp/8/8/8/8/PPP5/K7 w - -";
// N@f6+ forks king and queen, but White holds no knight.
const char* kForkByDrop = "6k1/3q3p/8/8/8/8/PP6/K7 w - -";
// Every move of White's walks into a queen mate by contact, which no drop can
// block: Kh2 Qg2, a3 or a4 Qg1.
const char* kMatedNextMove = "8/8/8/6q1/8/8/P4k2/7K w - -";

const char* kSittingKnightWithMate =
    "tellics ptell sitting (N@f7). Tell me \"sitting\" if no stuff comes for me or \"go\" to make one move "
    ". with mate\n";

// A search has ended (the engine waits for a command or decides); during a
// search stopSearch is clear, so a held line cannot be taken by its polls.
bool engineWaitsForCommand() { return ctx().signals.stopSearch != 0; }
bool engineWaitsAgain() { return ctx().signals.stopSearch != 0 && handled.size() == 1; }
bool engineSits() { return partner().engineSitting != 0; }

TEST_F(TimeControlTest, DecisionAddsTheLastCountsToTheTotalsAndResetsThem) {
    useCrazyhouseRules(gameBoard);
    gameBoard.engineColour = kWhite;
    ctx().counters.searches = 1000;
    ctx().counters.quiesces = 2000;
    ctx().counters.ttHits = 999999;
    ttNewSlotCount = 999999;
    ctx().timeControl.game.totalSearches = 5;
    ctx().timeControl.game.totalQuiesces = 7;
    ctx().signals.pondering = true;
    Move m = decide();
    EXPECT_EQ(ctx().timeControl.game.totalSearches, 1005);
    EXPECT_EQ(ctx().timeControl.game.totalQuiesces, 2007);
    EXPECT_EQ(ctx().signals.pondering, 0);
    // The counts now are this search's own.
    EXPECT_GT(ctx().counters.searches, 0);
    EXPECT_LT(ctx().counters.searches, 1000000);
    EXPECT_LE(ctx().counters.ttHits, ctx().counters.searches);
    EXPECT_LE(ttNewSlotCount, std::uint64_t(ctx().counters.searches + ctx().counters.quiesces));
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);

    long long searches = ctx().counters.searches, quiesces = ctx().counters.quiesces;
    decide();
    EXPECT_EQ(ctx().timeControl.game.totalSearches, 1005 + searches);
    EXPECT_EQ(ctx().timeControl.game.totalQuiesces, 2007 + quiesces);
}

TEST_F(TimeControlTest, TimeSpentSinceTheLastGameMoveCountsAgainstTheSearch) {
    // The opponent moved 5 s ago and the engine only starts thinking now:
    // its 1500 ms are already gone, so it stops after the first iteration.
    useCrazyhouseRules(gameBoard);
    gameBoard.engineColour = kWhite;
    freezeClock(100000);
    gameBoard.clockStamp = 95000;
    Move m = kNoMove;
    chooseMove(ctx(), m);
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_NE(out.find(" fply: 1 "), std::string::npos) << out;
    EXPECT_NE(out.find("Time Alloc: 1500 "), std::string::npos) << out;
}

TEST_F(TimeControlTest, StartingClockIsBlacksClockAtTheGamesFirstDecisionWhateverThePly) {
    for (int ply : {1, 2, 3, 9, 20}) {
        qmtest::newGame();
        gameBoard.ply = ply;
        gameBoard.setSideToMove(kWhite);
        gameBoard.engineColour = kWhite;
        gameBoard.clockMs[kBlack] = 30000;
        ctx().timeControl.startingClock = 777;
        decide(2);
        EXPECT_EQ(ctx().timeControl.startingClock, 30000) << "ply " << ply;
        // Later decisions of the same game keep it.
        gameBoard.clockMs[kBlack] = 10000;
        decide(2);
        EXPECT_EQ(ctx().timeControl.startingClock, 30000) << "ply " << ply;
    }
}

TEST_F(TimeControlTest, TheFirstStartingClockOfAGameStaysUntilTheNextReset) {
    // A level's base wins over the clocks given after it.
    setStartingClock(ctx(), 45000);
    takeStartingClock(ctx(), 30000);
    gameBoard.clockMs[kBlack] = 20000;
    gameBoard.engineColour = kWhite;
    decide(2);
    EXPECT_EQ(ctx().timeControl.startingClock, 45000);
    // The first clock of a game wins over the decisions after it.
    qmtest::newGame();
    takeStartingClock(ctx(), 30000);
    takeStartingClock(ctx(), 50000);
    gameBoard.engineColour = kWhite;
    decide(2);
    EXPECT_EQ(ctx().timeControl.startingClock, 30000);
    // A later level still sets it; a negative time counts as none.
    setStartingClock(ctx(), -5);
    EXPECT_EQ(ctx().timeControl.startingClock, 0);
    qmtest::newGame();
    takeStartingClock(ctx(), -100);
    EXPECT_EQ(ctx().timeControl.startingClock, 0);
}

// A match: games at 60 s and 30 s, each from move 1 or from an opening the
// GUI sent in force mode, with no clock command at all. Each allotment is
// own / 80 + start / 80 of its own game, whatever the previous game was.
TEST_F(TimeControlTest, AnOpeningSentInForceModeIsTimedAsAGameFromMoveOne) {
    const char* opening[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "d2d3", "f8c5"};
    const struct {
        int clock;
        bool fromOpening;
        const char* alloc;
    } games[] = {{30000, true, "Time Alloc: 750 "},   {30000, false, "Time Alloc: 750 "},
                 {60000, true, "Time Alloc: 1500 "},  {60000, false, "Time Alloc: 1500 "},
                 {30000, true, "Time Alloc: 750 "}};
    ctx().timeControl.startingClock = 0;  // as at start-up
    useCrazyhouseRules(gameBoard);
    freezeClock(1000000);
    for (const auto& g : games) {
        qmtest::newGame();
        if (g.fromOpening) {
            for (const char* m : opening) ASSERT_EQ(playMove(textToMove(gameBoard, m), 0), 0) << m;
        }
        gameBoard.clockMs[kWhite] = g.clock;
        gameBoard.clockMs[kBlack] = g.clock;
        gameBoard.engineColour = kWhite;
        // The time is used up before the search starts: one iteration, then
        // the summary.
        gameBoard.clockStamp = 0;
        out.clear();
        Move m = kNoMove;
        chooseMove(ctx(), m);
        EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
        EXPECT_NE(out.find(g.alloc), std::string::npos) << g.clock << (g.fromOpening ? " opening" : "") << out;
    }
}

TEST_F(TimeControlTest, SearchRunsOnAFreshCopyOfTheGameBoard) {
    useCrazyhouseRules(gameBoard);
    gameBoard.engineColour = kWhite;
    useCrazyhouseRules(ctx().board);
    ASSERT_TRUE(setupPosition(ctx().board, "4k3/8/8/8/8/8/8/4K3[Q] w - -"));
    decide();
    EXPECT_EQ(ctx().board.hashKey, gameBoard.hashKey);
    EXPECT_EQ(ctx().board.ply, gameBoard.ply);
    EXPECT_EQ(ctx().board.sideToMove, gameBoard.sideToMove);
    for (Colour c : {kWhite, kBlack})
        for (PieceType p = kPawn; p <= kQueen; ++p) EXPECT_EQ(ctx().board.holdings[c][p], 0);
}

TEST_F(TimeControlTest, CrazyhouseDecisionNeverTellsThePartner) {
    // A mate that needs a piece not in hand is simply not available.
    setPosition(kSmotheredByDrop, true);
    Move m = decide();
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_FALSE(isDrop(m));
    EXPECT_EQ(out.find("tellics"), std::string::npos) << out;
    EXPECT_TRUE(handled.empty());
}

// The pieces each side gets for the search, in key and in hand.
TEST_F(TimeControlTest, BughouseSearchAssumesPassedPieces) {
    setPosition(kQuietWithHands, false);
    Board expected;
    gameBoard.copyBoard(expected);
    for (PieceType p : {kRook, kKnight, kPawn})
        for (Colour c : {kWhite, kBlack}) expected.addToHand(c, p);

    Move m = decide();
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_EQ(ctx().board.hashKey, expected.hashKey);
    EXPECT_EQ(ctx().board.material, expected.material);
    for (Colour c : {kWhite, kBlack})
        for (PieceType p = kPawn; p <= kQueen; ++p)
            EXPECT_EQ(ctx().board.holdings[c][p], expected.holdings[c][p]) << c << " " << p;
    EXPECT_EQ(out.find("tellics"), std::string::npos) << out;
}

TEST_F(TimeControlTest, NoAssumedPiecesWhileThePartnerSitsOrHasSaidGo) {
    struct Case {
        int sitting, saidGo;
    } cases[] = {{1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : cases) {
        setPosition(kQuietWithHands, false);
        editPartner().sitting = c.sitting;
        editPartner().saidGo = c.saidGo;
        decide();
        EXPECT_EQ(ctx().board.hashKey, gameBoard.hashKey) << c.sitting << c.saidGo;
        EXPECT_EQ(ctx().board.holdings[kWhite][kRook], 1);
        EXPECT_EQ(ctx().board.holdings[kBlack][kPawn], 1);
        EXPECT_EQ(partner().saidGo, 0);
    }
}

TEST_F(TimeControlTest, DropOfAMissingPieceIsAnnouncedOnceAndWaitsForThePiece) {
    setPosition(kSmotheredByDrop, false);
    holdLine("knight\n", engineWaitsForCommand);
    Move m = decide();
    EXPECT_EQ(m, makeDropWord(kKnight, makeSquare(5, 6)));
    EXPECT_TRUE(isLegalMove(gameBoard, m));
    EXPECT_EQ(countOf(out, "tellics ptell sitting ("), 1) << out;
    EXPECT_EQ(countOf(out, kSittingKnightWithMate), 1) << out;
    ASSERT_EQ(handled.size(), 1u);
    // The decision is over: the engine no longer sits.
    EXPECT_EQ(partner().sittingAnnounced, 0);
    EXPECT_EQ(partner().engineSitting, 0);
}

// A line that changes nothing for the engine does not end the wait: no
// search again and no second tell; the piece then ends it.
TEST_F(TimeControlTest, ALineThatChangesNothingDoesNotEndTheWait) {
    setPosition(kSmotheredByDrop, false);
    holdLine("nothing\n", engineWaitsForCommand);
    holdLine("knight\n", engineWaitsAgain);
    Move m = decide();
    EXPECT_EQ(m, makeDropWord(kKnight, makeSquare(5, 6)));
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0], "nothing");
    EXPECT_EQ(handled[1], "knight");
    EXPECT_EQ(countOf(out, "tellics ptell sitting ("), 1) << out;
    EXPECT_EQ(countOf(out, "Found move: "), 2) << out;  // the first search and the one after the knight
}

TEST_F(TimeControlTest, PartnerGoEndsTheWaitAndDropsTheAssumedPieces) {
    setPosition(kSmotheredByDrop, false);
    holdLine("go\n", engineWaitsForCommand);
    Move m = decide();
    EXPECT_EQ(countOf(out, kSittingKnightWithMate), 1) << out;
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_FALSE(isDrop(m));
    EXPECT_EQ(ctx().board.hashKey, gameBoard.hashKey);
    EXPECT_EQ(partner().saidGo, 0);
}

TEST_F(TimeControlTest, DropThatIsNoMateIsAnnouncedWithoutTheMateRemark) {
    setPosition(kForkByDrop, false);
    holdLine("go\n", engineWaitsForCommand);
    Move m = decide();
    EXPECT_EQ(countOf(out,
                      "tellics ptell sitting (N@f6). Tell me \"sitting\" if no stuff comes for me or \"go\" to "
                      "make one move .\n"),
              1)
        << out;
    EXPECT_EQ(countOf(out, "with mate"), 0);
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_EQ(handled.size(), 1u);
}

// "?" ends the wait with a move that can be played: the drop still needs
// the knight, so the engine searches again without the assumed pieces.
TEST_F(TimeControlTest, MoveNowEndsTheWaitWithARealMove) {
    setPosition(kSmotheredByDrop, false);
    holdLine("now\n", engineWaitsForCommand);
    Move m = decide();
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_FALSE(isDrop(m));
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_EQ(countOf(out, "tellics ptell sitting ("), 1);
    EXPECT_EQ(ctx().board.hashKey, gameBoard.hashKey);
}

TEST_F(TimeControlTest, TroubleAsksThePartnerToSitAndSearchesAgain) {
    setPosition(kMatedNextMove, false);
    // No pieces are assumed, but the pieces missing in hand are counted: the
    // coming mate scores as trouble, not as a plain mate.
    editPartner().saidGo = true;
    Move m = decide(5);
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_EQ(countOf(out, "tellics ptell sit (I am in trouble)\n"), 1) << out;
    EXPECT_EQ(countOf(out, "go (I am ok)"), 0);
    // The second search ran on the game position as it is.
    EXPECT_EQ(countOf(out, "Found move: "), 2) << out;
    EXPECT_EQ(ctx().board.hashKey, gameBoard.hashKey);
    // The request stands; the partner's sitting is released for the next
    // decision, which assumes passed pieces again.
    EXPECT_EQ(partner().sitRequested, 1);
    EXPECT_EQ(partner().sitting, 0);
    EXPECT_TRUE(handled.empty());
}

TEST_F(TimeControlTest, MatedEngineSitsUntilACommandReleasesIt) {
    setPosition(kMatedNextMove, false);
    editPartner().sitting = true;
    holdLine("clear\n", engineSits);
    Move m = decide(5);
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_EQ(countOf(out, "tellics ptell sitting (I am mated)\ntellics ptell go\n"), 1) << out;
    EXPECT_EQ(countOf(out, "I am in trouble"), 0);
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_EQ(partner().engineSitting, 0);
}

// Thinking again ends the wait with one more search and no second tell; the
// engine then sits on until a command releases it.
TEST_F(TimeControlTest, ThinkingAgainWhileMatedSearchesOnceMoreWithoutASecondTell) {
    setPosition(kMatedNextMove, false);
    freezeClock(100000);
    partnerSitting();
    gameBoard.stampClock();
    holdLine("again\n", engineSits);
    static bool sittingAfterTheSecondSearch = false;
    sittingAfterTheSecondSearch = false;
    holdLine("clear\n", [] {
        if (handled.size() != 1 || countOf(out, "Found move: ") < 2) return false;
        sittingAfterTheSecondSearch = partner().engineSitting == 1;
        return true;
    });
    Move m = decide(5);
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_EQ(countOf(out, "I am mated"), 1) << out;
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_TRUE(sittingAfterTheSecondSearch);
    // The first search, the one after "again" and the one for the move.
    EXPECT_EQ(countOf(out, "Found move: "), 3) << out;
    EXPECT_EQ(countOf(out, "can't sit"), 0);
}

TEST_F(TimeControlTest, PartnerIsReleasedWhenTheEngineIsOk) {
    // The sit asked for, if any: in trouble on the last move, against the
    // opponent's wait (over now that it has moved), or the partner's own
    // sit for the engine.
    struct Case {
        SitAsk ask;
        int sitRequested;
        int tells;
    } cases[] = {{SitAsk::None, 1, 1}, {SitAsk::None, 0, 0}, {SitAsk::InTrouble, 1, 1}, {SitAsk::OpponentWaits, 1, 1}};
    for (const auto& c : cases) {
        setPosition(kQuietWithHands, false);
        if (c.ask != SitAsk::None) askPartnerToSit(c.ask);
        out.clear();
        editPartner().sitting = true;
        editPartner().sitRequested = c.sitRequested;
        decide();
        EXPECT_EQ(countOf(out, "tellics ptell go (I am ok)\n"), c.tells) << out;
        EXPECT_EQ(countOf(out, "tellics ptell go"), c.tells) << out;
        EXPECT_EQ(partner().sitRequested, 0);
        EXPECT_EQ(partner().request.why, SitAsk::None);
    }
}

TEST_F(TimeControlTest, SixthDecisionWithAPartnerSittingOnItsOwnRemindsItOfTheClock) {
    setPosition(kQuietWithHands, false);
    const std::string reminder = "tellics ptell go (watch our time)\n";
    editPartner().sitting = true;
    for (int decision = 1; decision <= 7; ++decision) {
        out.clear();
        decide(2);
        EXPECT_EQ(countOf(out, reminder), decision == 6 ? 1 : 0) << "decision " << decision;
        EXPECT_EQ(ctx().timeControl.game.watchTimeCount, decision < 6 ? decision : decision - 6);
        EXPECT_EQ(partner().sitting, 1);
    }
    // Any decision without a self-imposed sit starts the count again.
    editPartner().sitting = false;
    decide(2);
    EXPECT_EQ(ctx().timeControl.game.watchTimeCount, 0);
    editPartner().sitting = true;
    for (int decision = 1; decision <= 5; ++decision) decide(2);
    EXPECT_EQ(ctx().timeControl.game.watchTimeCount, 5);
    EXPECT_EQ(countOf(out, reminder), 0);
}

}  // namespace
}  // namespace timetest
