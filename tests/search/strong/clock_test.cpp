// The move decision and the pondering with the strong profile's search: the
// bughouse waits and tells come out as with the classic search, the
// pondering ends on the opponent's move, and a crazyhouse move on the clock
// keeps within its cap.
#include "search/strong/clock.h"
#include "search/timecontrol_fixture.h"
#include "tables/learn.h"

#include <vector>

namespace timetest {
namespace {

// White can mate at once only with a knight it does not hold: N@f7.
const char* kSmotheredByDrop = "6rk/6pp/8/8/8/8/PPP5/K7 w - -";
// Every move of White's walks into a queen mate by contact: Kh2 Qg2, a3 or a4 Qg1.
const char* kMatedNextMove = "8/8/8/6q1/8/8/P4k2/7K w - -";
// After 1.e4 e5 2.Nf3 Nc6 3.Bc4 Nf6, crazyhouse.
const char* kTwoKnights = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";

bool engineWaitsForCommand() { return ctx().signals.stopSearch != 0; }
bool engineSits() { return partner().engineSitting != 0; }
bool atFirstPoll() { return true; }

class StrongDecision : public TimeControlTest {
protected:
    void SetUp() override {
        TimeControlTest::SetUp();
        chooseProfile(Profile::Strong);
    }

    // The decision on a clock of ten seconds and an increment of a tenth: the
    // move, and the milliseconds it took on the real clock.
    static Move decideOnTenSeconds(int& usedMs) {
        setStartingClock(ctx(), 10000);
        setIncrement(ctx(), 100);
        gameBoard.clockMs[kWhite] = gameBoard.clockMs[kBlack] = 10000;
        gameBoard.stampClock();
        const int start = nowMs();
        const Move m = decide(0);
        usedMs = nowMs() - start;
        return m;
    }
};

TEST_F(StrongDecision, AMateWithAPieceStillToComeIsAnnouncedAndWaitedFor) {
    setPosition(kSmotheredByDrop, false);
    holdLine("knight\n", engineWaitsForCommand);
    const Move m = decide();
    EXPECT_EQ(ctx().profile->id, Profile::Strong);
    EXPECT_EQ(m, makeDropWord(kKnight, makeSquare(5, 6)));
    EXPECT_TRUE(isLegalMove(gameBoard, m));
    EXPECT_EQ(countOf(out,
                      "tellics ptell sitting (N@f7). Tell me \"sitting\" if no stuff comes for me or \"go\" to make "
                      "one move . with mate\n"),
              1)
        << out;
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(partner().engineSitting, 0);
}

TEST_F(StrongDecision, TroubleAsksThePartnerToSitAndAMateSits) {
    setPosition(kMatedNextMove, false);
    editPartner().saidGo = true;
    Move m = decide(5);
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_EQ(countOf(out, "tellics ptell sit (I am in trouble)\n"), 1) << out;
    EXPECT_EQ(countOf(out, "Found move: "), 2) << out;
    EXPECT_EQ(partner().sitRequested, 1);

    out.clear();
    handled.clear();
    editPartner() = PartnerState{};
    resetPartnerTells();
    setPosition(kMatedNextMove, false);
    editPartner().sitting = true;
    holdLine("clear\n", engineSits);
    m = decide(5);
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_EQ(countOf(out, "tellics ptell sitting (I am mated)\ntellics ptell go\n"), 1) << out;
    EXPECT_EQ(handled.size(), 1u);
}

TEST_F(StrongDecision, PonderingEndsOnTheOpponentsMove) {
    useCrazyhouseRules(gameBoard);
    gameBoard.engineColour = kWhite;
    ASSERT_EQ(playMove(textToMove(gameBoard, "e2e4"), 0), 0);
    holdLine("move e7e5\n", atFirstPoll);
    ponder(ctx());
    EXPECT_EQ(ctx().profile->id, Profile::Strong);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(ctx().signals.pondering, 0);
    EXPECT_EQ(gameBoard.ply, 3);
    EXPECT_EQ(gameBoard.sideToMove, gameBoard.engineColour);
}

// A crazyhouse decision on a clock of ten seconds and an increment of a
// tenth: the search's cap is an eighth of the clock, its aim below it, and
// the move comes within the cap on the real clock.
TEST_F(StrongDecision, ACrazyhouseMoveOnTheClockKeepsWithinItsCap) {
    setPosition(kTwoKnights, true);
    int used = 0;
    const Move m = decideOnTenSeconds(used);
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    // The budget is drawn from the clock less the client's overhead.
    const double clock = 10000.0 - mode().moveOverheadMs;
    EXPECT_DOUBLE_EQ(ctx().times.allotted, clock / kCapShare);
    EXPECT_DOUBLE_EQ(ctx().times.target, clock / kTargetShare + 75.0);
    // The poll that stops the search comes every few thousand nodes; the
    // margin is for a loaded machine, a search past its cap runs for seconds.
    EXPECT_LE(used, 2 * 10000 / kCapShare);
}

// A learned value scores the root move it follows, but it is no measure of
// time: a table that dislikes every root move must not stretch the cap that
// keeps the move on the clock (once per root move and iteration, it would).
TEST_F(StrongDecision, LearnedValuesLeaveTheCapAlone) {
    setPosition(kTwoKnights, true);
    Move moves[kMaxMoves];
    const int n = generateLegalMoves(gameBoard, moves);
    ASSERT_GT(n, 20);
    std::vector<LearnEntry*> written;
    for (int i = 0; i < n; ++i) {
        gameBoard.makeMove(moves[i]);
        LearnEntry& e = learnTables[gameBoard.sideToMove & 1][gameBoard.hashKey & kLearnMask];
        e.keyLow = std::uint32_t(gameBoard.hashKey >> 16);
        e.keyHigh = std::uint16_t(gameBoard.hashKey >> 48);
        e.value = -2000;
        written.push_back(&e);
        gameBoard.unmakeMove();
    }
    editMode().learning = true;
    int used = 0;
    const Move m = decideOnTenSeconds(used);
    for (LearnEntry* e : written) *e = LearnEntry{};
    EXPECT_TRUE(isLegalMove(gameBoard, m)) << text(m);
    EXPECT_DOUBLE_EQ(ctx().times.allotted, (10000.0 - mode().moveOverheadMs) / kCapShare);
    EXPECT_LE(used, 2 * 10000 / kCapShare);
}

}  // namespace
}  // namespace timetest

namespace timetest {
namespace {

// The bughouse budget from the four clocks: fast in the opening, the clock
// above the kept floor spread over more moves later, less when behind on
// either board, a cap of a few aims and nothing spent below the floor.
TEST(BughouseBudget, FromTheFourClocks) {
    const struct {
        const char* name;
        BughouseClocks clocks;
        int ply;
        double target, cap;
    } cases[] = {
        {"opening, even", {60000, 60000, -1, -1}, 4, 56000.0 / 150, 3 * 56000.0 / 150},
        {"later, even", {60000, 60000, -1, -1}, 30, 700, 2100},
        {"later, ahead", {40000, 20000, -1, -1}, 30, 450, 1350},
        {"later, behind", {20000, 40000, -1, -1}, 30, 100, 300},
        {"partner behind", {60000, 60000, 10000, 30000}, 30, 560, 1680},
        {"partner ahead", {60000, 60000, 30000, 10000}, 30, 700, 2100},
        {"at the floor", {4000, 60000, -1, -1}, 30, 5, 5},
        {"no clock", {0, 0, -1, -1}, 30, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveBudget b = bughouseMoveBudget(c.clocks, c.ply);
        EXPECT_DOUBLE_EQ(b.target, c.target);
        EXPECT_DOUBLE_EQ(b.cap, c.cap);
    }
}

// The guard's reserve in bughouse: a turn sits a few seconds and half its
// lead, shrunk when behind, never more than the classic guard allows.
TEST(BughouseBudget, SitReserveFromBothClocks) {
    const struct {
        int own, opponent, reserve;
    } cases[] = {
        {60000, 60000, 60000 - kTurnSitMs},
        {60000, 40000, 60000 - 10000 - kTurnSitMs},
        {40000, 60000, 40000 - kTurnSitMs * 2 / 3},
        {20000, 40000, 17500},  // the classic guard's own reserve, no more sitting
        {2000, 60000, kSitReserveMinMs},  // below the floor: no sitting at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bughouseSitReserveMs(c.own, c.opponent), c.reserve) << c.own << " " << c.opponent;
        EXPECT_GE(bughouseSitReserveMs(c.own, c.opponent), sitReserveMs(c.own, c.opponent));
    }
}

}  // namespace
}  // namespace timetest
