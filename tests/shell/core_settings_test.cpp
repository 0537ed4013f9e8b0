// Defaults of the engine parameters and the setters that change several
// search flags together.
#include <gtest/gtest.h>

#include <string>

#include "shell/clock.h"
#include "shell/console.h"
#include "shell/settings.h"

namespace {

// Checks the engine's global settings through their reset functions and through the setters that
// change several search flags at once. The tests write the globals directly, call one setter and
// read back the flags it should and should not touch. Text sent to the partner reaches this string
// through an output sink, so a tell can be compared word for word. The settings outlive a single
// test, so the fixture resets them before and after each one.
std::string captured;
void captureSink(const char* text, std::size_t length) { captured.append(text, length); }

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        resetAllSettings();
        captured.clear();
        setOutputSink(captureSink);
    }
    void TearDown() override {
        setOutputSink(nullptr);
        resetAllSettings();
    }
};

TEST_F(Settings, ResetParametersRestoresEveryDefault) {
    sd = 9;
    capext = checkext = forceext = nullreduct = selectiveDepth = 0;
    bcfactor = nkfactor = defactor = 77;
    // All seven entries are overwritten, but the reset restores only 1 to 5. Entries 0 and 6 keep
    // 1234 until the fixture's full reset puts them back to 0.
    for (int& v : pieceValue) v = 1234;
    resetParameters();
    EXPECT_EQ(sd, 0);
    EXPECT_EQ(capext, 2);
    EXPECT_EQ(checkext, 3);
    EXPECT_EQ(forceext, 2);
    EXPECT_EQ(nullreduct, 2);
    EXPECT_EQ(selectiveDepth, 3);
    EXPECT_EQ(bcfactor, 5);
    EXPECT_EQ(nkfactor, 5);
    EXPECT_EQ(defactor, 3);
    const int expected[7] = {1234, 100, 200, 192, 195, 390, 1234};  // empty and king have no command
    for (int p = 0; p < 7; ++p) EXPECT_EQ(pieceValue[p], expected[p]) << "piece " << p;
}

TEST_F(Settings, StartValuesOfModes) {
    EXPECT_EQ(xboardMode, 0);
    EXPECT_EQ(ponderAllowed, 1);
    EXPECT_EQ(crazyhouse, 1);
    EXPECT_EQ(learning, 0);
    EXPECT_EQ(pieceValue[0], 0);
    EXPECT_EQ(pieceValue[6], 0);
    EXPECT_EQ(partnerMove, kNoMove);
}

TEST_F(Settings, InterruptSearchSparesASittingPonderSearch) {
    const struct {
        int sitting, ponder, stop;
    } cases[] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}};
    for (const auto& c : cases) {
        // Cleared for each case, since the 1 left by the third case would make the fourth fail.
        stopSearch = 0;
        engineSitting = c.sitting;
        pondering = c.ponder;
        interruptSearch();
        EXPECT_EQ(stopSearch, c.stop) << c.sitting << c.ponder;
    }
}

TEST_F(Settings, RestartThinkingStopsAndRestarts) {
    restartThinking();
    EXPECT_EQ(stopSearch, 1);
    EXPECT_EQ(searchAgain, 1);
}

TEST_F(Settings, PartnerSettersChangeTheirFlagsTogether) {
    partnerSaysSit();
    EXPECT_EQ(engineSitting, 1);
    EXPECT_EQ(captured, "tellics ptell sitting\n");

    sittingAnnounced = 1;
    clearSitting();
    EXPECT_EQ(engineSitting, 0);
    EXPECT_EQ(sittingAnnounced, 0);

    engineSitting = sittingAnnounced = 1;
    takePartnerMove(0x1234);
    EXPECT_EQ(partnerMove, Move(0x1234));
    EXPECT_EQ(moveNow, 1);
    EXPECT_EQ(engineSitting, 0);
    EXPECT_EQ(sittingAnnounced, 0);
    EXPECT_EQ(stopSearch, 1);

    // takePartnerMove left this at 1, so without clearing it the next check would pass whatever
    // requestMoveNow did.
    moveNow = 0;
    requestMoveNow();
    EXPECT_EQ(moveNow, 1);

    // Every flag starts at the opposite of its expected value. The reset does not zero them all:
    // stopSearch and moveNow end at 1.
    engineSitting = sittingAnnounced = searchAgain = 1;
    stopSearch = moveNow = 0;
    resetSearchFlags();
    EXPECT_EQ(engineSitting, 0);
    EXPECT_EQ(sittingAnnounced, 0);
    EXPECT_EQ(stopSearch, 1);
    EXPECT_EQ(moveNow, 1);
    EXPECT_EQ(searchAgain, 0);
}

// The rate limit on partner tells: a text once within kTellRepeatMs.
TEST_F(Settings, PartnerTellsAreNotRepeatedWithinAFewSeconds) {
    freezeClock(5000);
    EXPECT_TRUE(tellPartner("go"));
    EXPECT_FALSE(tellPartner("go"));
    EXPECT_TRUE(tellPartner("sit"));  // another text goes out
    advanceClock(kTellRepeatMs - 1);
    EXPECT_FALSE(tellPartner("go"));
    // Now exactly kTellRepeatMs after the first "go", which may go out again. The refused attempt
    // one millisecond earlier did not restart the interval.
    advanceClock(1);
    EXPECT_TRUE(tellPartner("go"));
    EXPECT_TRUE(tellPartnerf("time %d", 500));
    EXPECT_FALSE(tellPartnerf("time %d", 500));
    EXPECT_EQ(captured, "tellics ptell go\ntellics ptell sit\ntellics ptell go\ntellics ptell time 500\n");

    // The answer to "sit" too: a partner that repeats it is answered once.
    captured.clear();
    partnerSaysSit();
    partnerSaysSit();
    EXPECT_EQ(captured, "tellics ptell sitting\n");
    EXPECT_EQ(engineSitting, 1);

    // Forgetting the sent texts lets "go" out at once, although the frozen clock has not moved
    // since it was last sent.
    resetPartnerTells();
    EXPECT_TRUE(tellPartner("go"));
    // The fixture's TearDown does not release the clock, so a frozen one would carry over into
    // later tests.
    unfreezeClock();
}

TEST_F(Settings, PartnerRequestsClearTogether) {
    partnerDead = partnerWantsFast = 1;
    partnerForbids[kKnight] = 3;
    partnerWants[kQueen] = 2;
    partnerClockMs = partnerOpponentClockMs = 7;
    clearPartnerRequests();
    EXPECT_EQ(partnerDead, 0);
    EXPECT_EQ(partnerWantsFast, 0);
    for (PieceType t = kEmpty; t <= kKing; ++t) {
        EXPECT_EQ(partnerForbids[t], 0);
        EXPECT_EQ(partnerWants[t], 0);
    }
    // The clocks return to -1 rather than 0, unlike the flags and the per-piece counts.
    EXPECT_EQ(partnerClockMs, -1);
    EXPECT_EQ(partnerOpponentClockMs, -1);
}

// "sit" stands until the partner's "go" (clearSitting), a told move or the
// end of the game; "dead" only until every setting is reset (the board's
// reset at a new game clears it too, see the eval tests).
TEST_F(Settings, TheSitTheEngineWasToldLastsUntilReleased) {
    // takePartnerMove needs a move, so a lambda without captures wraps it to fit the array of
    // plain function pointers.
    void (*const releases[])() = {clearSitting, [] { takePartnerMove(0x1234); }, resetSearchFlags};
    for (auto release : releases) {
        partnerSaysSit();
        EXPECT_EQ(partnerSaidSit, 1);
        requestMoveNow();
        interruptSearch();
        restartThinking();
        EXPECT_EQ(partnerSaidSit, 1);  // none of these ends a sit
        release();
        EXPECT_EQ(partnerSaidSit, 0);
        EXPECT_EQ(engineSitting, 0);
    }
    partnerSaysSit();
    partnerDead = 1;
    // No release was called for this last sit, so the full reset alone must clear both flags.
    resetAllSettings();
    EXPECT_EQ(partnerSaidSit, 0);
    EXPECT_EQ(partnerDead, 0);
}

}  // namespace
