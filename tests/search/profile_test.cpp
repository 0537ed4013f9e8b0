// The profile record: each search takes the settings' profile, and each
// profile's record carries its own parts.
#include <memory>

#include "search/profile.h"
#include "search/search_fixture.h"

namespace searchtest {
namespace {

using ProfileRecord = SearchTest;

TEST(ProfileDefault, AContextStartsWithTheEngineDefault) {
    const auto fresh = std::make_unique<SearchContext>();
    EXPECT_EQ(fresh->profile->id, kDefaultProfile);
    EXPECT_EQ(searchProfile(Profile::Classic).id, Profile::Classic);
    EXPECT_EQ(searchProfile(Profile::Strong).id, Profile::Strong);
}

// A root search takes the profile the settings name, whatever the context
// searched with before, and its reports count the nodes as that profile
// does: the classic one its node searches, the strong one every node.
TEST_F(ProfileRecord, EachRootSearchTakesTheSettingsProfile) {
    const struct {
        Profile profile;
        bool countsQuiescence;
    } cases[] = {{Profile::Classic, false}, {Profile::Strong, true}, {Profile::Classic, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(profileName(c.profile));
        chooseProfile(c.profile);
        setPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[] w KQkq - 2 3");
        int score = 0;
        searchToDepth(4, score);
        EXPECT_EQ(ctx().profile->id, c.profile);
        ASSERT_GT(ctx().counters.quiesces, 0);
        EXPECT_EQ(reportedNodes(ctx()),
                  ctx().counters.searches + (c.countsQuiescence ? ctx().counters.quiesces.get() : 0LL));
    }
}

// Until a profile is chosen, a bughouse game plays with bughouse's default
// profile and a crazyhouse game with the engine's; a chosen profile plays
// both.
TEST_F(ProfileRecord, AChosenProfilePlaysEveryGameElseTheRulesDefaultPlays) {
    const char* start = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[] w KQkq - 2 3";
    const struct {
        const char* name;
        bool choose;
        Profile chosen;
        bool crazyhouse;
        Profile plays;
    } cases[] = {
        {"crazyhouse, none chosen", false, Profile::Strong, true, kDefaultProfile},
        {"bughouse, none chosen", false, Profile::Strong, false, kDefaultBughouseProfile},
        {"bughouse, strong chosen", true, Profile::Strong, false, Profile::Strong},
        {"bughouse, classic chosen", true, Profile::Classic, false, Profile::Classic},
        {"crazyhouse, classic chosen", true, Profile::Classic, true, Profile::Classic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetAllSettings();
        if (c.choose) chooseProfile(c.chosen);
        setPosition(start, "", c.crazyhouse);
        int score = 0;
        searchToDepth(3, score);
        EXPECT_EQ(ctx().profile->id, c.plays);
        EXPECT_EQ(profileForGame(mode(), c.crazyhouse), c.plays);
    }
}

// With no capture on the board and no check to give, each profile's
// quiescence stands pat on its own evaluation, and the two evaluations
// differ there, so a record that borrowed the other's part would fail.
TEST_F(ProfileRecord, QuiescenceStandsPatOnTheProfilesOwnEvaluation) {
    editMode().useNet = false;
    const char* quiet[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1",
        "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR[] w KQkq - 0 2",
    };
    for (const char* fen : quiet) {
        SCOPED_TRACE(fen);
        setPosition(fen);
        const int classicEval = searchProfile(Profile::Classic).evaluate(ctx().board);
        const int strongEval = searchProfile(Profile::Strong).evaluate(ctx().board);
        EXPECT_NE(classicEval, strongEval);
        for (Profile p : {Profile::Classic, Profile::Strong}) {
            const SearchProfile& profile = searchProfile(p);
            ctx().profile = &profile;
            EXPECT_EQ(profile.quiescence(ctx(), kNoScore, -kNoScore, 1), p == Profile::Classic ? classicEval : strongEval)
                << profileName(p);
        }
    }
}

}  // namespace
}  // namespace searchtest
