// The signals the front ends raise on a running search, and how they meet the
// bughouse sit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/console.h"
#include "core/settings.h"
#include "search/signals.h"

namespace {

std::string captured;
void captureSink(const char* text, std::size_t length) { captured.append(text, length); }

class Signals : public ::testing::Test {
protected:
    void SetUp() override {
        resetAllSettings();
        setOutputSink(captureSink);
    }
    void TearDown() override {
        setOutputSink(nullptr);
        resetAllSettings();
    }
    // A context of its own: the signals start lowered.
    std::unique_ptr<SearchContext> context = std::make_unique<SearchContext>();
    SearchContext& ctx = *context;
    SearchSignals& s = ctx.signals;
};

TEST_F(Signals, InterruptSearchSparesASittingPonderSearch) {
    const struct {
        bool sitting, ponder, stop;
    } cases[] = {{false, false, true}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const auto& c : cases) {
        s.stopSearch = false;
        editPartner().engineSitting = c.sitting;
        s.pondering = c.ponder;
        interruptSearch(ctx);
        EXPECT_EQ(s.stopSearch, c.stop) << c.sitting << c.ponder;
    }
}

TEST_F(Signals, EachRequestRaisesItsSignalsTogether) {
    restartThinking(ctx);
    EXPECT_TRUE(s.stopSearch);
    EXPECT_TRUE(s.searchAgain);

    s = SearchSignals{};
    requestMoveNow(ctx);
    EXPECT_TRUE(s.moveNow);
    EXPECT_FALSE(s.stopSearch);  // "?" lets the search end at its next poll

    s = SearchSignals{};
    editPartner().engineSitting = editPartner().sittingAnnounced = true;
    takePartnerMove(ctx, 0x1234);
    EXPECT_EQ(partner().move, Move(0x1234));
    EXPECT_TRUE(s.moveNow);
    EXPECT_TRUE(s.stopSearch);
    EXPECT_FALSE(partner().engineSitting);
    EXPECT_FALSE(partner().sittingAnnounced);

    s = SearchSignals{};
    s.searchAgain = true;
    editPartner().engineSitting = editPartner().sittingAnnounced = true;
    resetSearchFlags(ctx);
    EXPECT_FALSE(partner().engineSitting);
    EXPECT_FALSE(partner().sittingAnnounced);
    EXPECT_TRUE(s.stopSearch);
    EXPECT_TRUE(s.moveNow);
    EXPECT_FALSE(s.searchAgain);
}

// "sit" stands until the partner's "go" (clearSitting), a told move or a new
// position; stopping, hurrying or restarting the search does not end it.
// "dead" lasts until every setting is reset (a new game clears it too, see
// the front end's game tests).
TEST_F(Signals, TheSitTheEngineWasToldLastsUntilReleased) {
    void (*const releases[])(SearchContext&) = {[](SearchContext&) { clearSitting(); },
                                                [](SearchContext& c) { takePartnerMove(c, 0x1234); },
                                                resetSearchFlags};
    for (auto release : releases) {
        partnerSaysSit();
        EXPECT_TRUE(partner().saidSit);
        requestMoveNow(ctx);
        interruptSearch(ctx);
        restartThinking(ctx);
        EXPECT_TRUE(partner().saidSit);  // none of these ends a sit
        release(ctx);
        EXPECT_FALSE(partner().saidSit);
        EXPECT_FALSE(partner().engineSitting);
    }
    partnerSaysSit();
    editPartner().told.dead = 1;
    resetAllSettings();
    EXPECT_FALSE(partner().saidSit);
    EXPECT_EQ(partner().told.dead, 0);
}

}  // namespace
