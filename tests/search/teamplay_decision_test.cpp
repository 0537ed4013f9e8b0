// The partner's requests in whole move decisions (chooseMove).
#include "search/teamplay.h"
#include "timecontrol_fixture.h"

namespace timetest {
namespace {

const char* const kQuiet = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[RNPrnp] w - -";

// A partner that sits on its own is reminded of the clock now and then with
// "go"; a dead partner (Sjeng: "Tell me 'go' to start moving into it") would
// move into its mate, so it never is.
TEST_F(TimeControlTest, ADeadPartnerIsNeverToldToGo) {
    setPosition(kQuiet, false);
    editPartner().sitting = true;
    editPartner().told.dead = 1;
    for (int decision = 1; decision <= 12; ++decision) {
        EXPECT_TRUE(isLegalMove(gameBoard, decide(2)));
        EXPECT_EQ(out.find("ptell go"), std::string::npos) << "decision " << decision;
    }
}

}  // namespace
}  // namespace timetest
