// Defaults of the engine parameters and the setters that change several
// partner flags together.
#include <gtest/gtest.h>

#include <string>

#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"

namespace {

// The engine's settings are global, so these tests change them through the edit functions, read
// them back through the read-only accessors, and rely on the fixture to reset them before and
// after each test. Lines meant for the partner pass through the console's output sink, which the
// fixture points at captureSink; tests compare the collected text whole. The test of repeated
// tells also freezes the clock and moves it by hand.
std::string captured;
// Appending keeps the comparison independent of how many pieces a line is written in.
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

TEST_F(Settings, ResetParametersRestoresEveryDefaultButTheMoveTime) {
    // A reference to the live parameters. Each field assigned below gets a value other than its
    // default, so one that the reset skipped would show.
    EngineParams& p = editParams();
    p.sd = 9;
    p.st = 4000;
    p.capext = p.checkext = p.forceext = p.nullreduct = p.selectiveDepth = 0;
    p.bcfactor = p.nkfactor = p.defactor = 77;
    for (int& v : p.pieceValue) v = 1234;
    resetParameters();
    EXPECT_EQ(params().sd, 0);
    EXPECT_EQ(params().st, 4000);  // the time control's, not a tuned value
    EXPECT_EQ(params().capext, 2);
    EXPECT_EQ(params().checkext, 3);
    EXPECT_EQ(params().forceext, 2);
    EXPECT_EQ(params().nullreduct, 2);
    EXPECT_EQ(params().selectiveDepth, 3);
    EXPECT_EQ(params().bcfactor, 5);
    EXPECT_EQ(params().nkfactor, 5);
    EXPECT_EQ(params().defactor, 3);
    const int expected[7] = {0, 100, 200, 192, 195, 390, 0};
    for (int t = 0; t < 7; ++t) EXPECT_EQ(params().pieceValue[t], expected[t]) << "piece " << t;
    // Comparing the whole struct also covers fields not checked one by one; st is copied over
    // because the reset leaves it alone.
    EngineParams defaults;
    defaults.st = 4000;
    EXPECT_TRUE(params() == defaults);
}

// Values are clamped to -10000..10000, not refused: -20000 is stored as -10000 and 10001 as 10000,
// while tune still returns true.
TEST_F(Settings, TuningByNameIsHeldWithinTheBound) {
    const struct {
        const char* name;
        int value, stored;
        int EngineParams::*field;  // null: a piece value
        int piece;
    } cases[] = {
        {"capext", 5, 5, &EngineParams::capext, 0},
        {"checkext", -20000, -10000, &EngineParams::checkext, 0},
        {"forceext", 10001, 10000, &EngineParams::forceext, 0},
        {"nullreduct", 0, 0, &EngineParams::nullreduct, 0},
        {"bcfactor", 10000, 10000, &EngineParams::bcfactor, 0},
        {"nkfactor", -10000, -10000, &EngineParams::nkfactor, 0},
        {"defactor", 2147483647, 10000, &EngineParams::defactor, 0},
        {"qvalue", 900, 900, nullptr, kQueen},
        {"rvalue", 500, 500, nullptr, kRook},
        {"bvalue", 99999, 10000, nullptr, kBishop},
        {"nvalue", -1, -1, nullptr, kKnight},
    };
    for (const auto& c : cases) {
        // Start each case from the defaults, so the comparison below sees this case's change
        // alone.
        editParams() = EngineParams{};
        ASSERT_TRUE(editParams().tune(c.name, c.value)) << c.name;
        const int got = c.field ? params().*c.field : params().pieceValue[c.piece];
        EXPECT_EQ(got, c.stored) << c.name;
        EngineParams expected;
        if (c.field) {
            expected.*c.field = c.stored;
        } else {
            expected.pieceValue[c.piece] = c.stored;
        }
        EXPECT_TRUE(params() == expected) << c.name << " changed another parameter";
    }
    editParams() = EngineParams{};
    // sd and st are real fields but cannot be tuned by name. "CAPEXT" and "capex" show that case
    // matters and that a prefix is not enough.
    for (const char* name : {"sd", "st", "kvalue", "pvalue", "CAPEXT", "capex", ""}) {
        EXPECT_FALSE(editParams().tune(name, 7)) << name;
        EXPECT_TRUE(params() == EngineParams{}) << name;
    }
}

TEST_F(Settings, StartValuesOfModes) {
    EXPECT_EQ(mode().xboardMode, 0);
    EXPECT_EQ(mode().ponderAllowed, 1);
    EXPECT_EQ(mode().learning, 0);
    EXPECT_EQ(params().pieceValue[0], 0);
    EXPECT_EQ(params().pieceValue[6], 0);
    EXPECT_EQ(partner().move, kNoMove);
}

TEST_F(Settings, PartnerSettersChangeTheirFlagsTogether) {
    partnerSaysSit();
    EXPECT_EQ(partner().engineSitting, 1);
    EXPECT_EQ(captured, "tellics ptell sitting\n");

    // Set by hand, since clearSitting has to clear this flag along with engineSitting.
    editPartner().sittingAnnounced = true;
    clearSitting();
    EXPECT_EQ(partner().engineSitting, 0);
    EXPECT_EQ(partner().sittingAnnounced, 0);
}

// The rate limit on partner tells: a text once within kTellRepeatMs.
TEST_F(Settings, PartnerTellsAreNotRepeatedWithinAFewSeconds) {
    // With the clock frozen, time passes only through advanceClock, which makes the edge of the
    // interval exact.
    freezeClock(5000);
    EXPECT_TRUE(tellPartner("go"));
    EXPECT_FALSE(tellPartner("go"));
    EXPECT_TRUE(tellPartner("sit"));  // another text goes out
    // One millisecond short of the interval "go" is still refused, and one later it goes out. The
    // interval therefore runs from the last tell that was sent: a refused attempt does not start
    // it again.
    advanceClock(kTellRepeatMs - 1);
    EXPECT_FALSE(tellPartner("go"));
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
    // Only the repeated answer is held back; the engine still counts as sitting.
    EXPECT_EQ(partner().engineSitting, 1);

    // The clock has not moved since "go" last went out, so it can pass now only because the reset
    // forgot the earlier tells.
    resetPartnerTells();
    EXPECT_TRUE(tellPartner("go"));
    // The fixture's TearDown does not call this, so the test does it itself.
    unfreezeClock();
}

TEST_F(Settings, PartnerRequestsClearTogether) {
    editPartner().told.dead = editPartner().told.wantsFast = 1;
    editPartner().told.forbids[kKnight] = 3;
    editPartner().told.wants[kQueen] = 2;
    editPartner().told.clockMs = editPartner().told.opponentClockMs = 7;
    clearPartnerRequests();
    EXPECT_EQ(partner().told.dead, 0);
    EXPECT_EQ(partner().told.wantsFast, 0);
    // Goes through every piece type up to the king, not just the two set above.
    for (PieceType t = kEmpty; t <= kKing; ++t) {
        EXPECT_EQ(partner().told.forbids[t], 0);
        EXPECT_EQ(partner().told.wants[t], 0);
    }
    // The clocks go back to -1, not to 0 like the other requests.
    EXPECT_EQ(partner().told.clockMs, -1);
    EXPECT_EQ(partner().told.opponentClockMs, -1);
}

}  // namespace
