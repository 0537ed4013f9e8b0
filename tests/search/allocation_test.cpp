// A search allocates nothing: every list and table it uses is static. The
// global allocation functions of this test program count while a search runs.
#include "eval/nnue/nnue_fixture.h"
#include "search_fixture.h"
#include "support/counting_new.h"

using qmtest::allocationCount;
using qmtest::countingAllocations;

namespace searchtest {
namespace {

// Output written during the counted search lands in fixed storage, since appending to a growing
// std::string could itself allocate and be charged to the search.
char staticOutput[1 << 16];
std::size_t staticOutputLength = 0;
// Appends across calls, so one line may arrive in pieces. The bound leaves a byte for the
// terminator: at most 65535 characters are kept and the rest is dropped, while the text stays
// readable by strstr.
void intoStaticBuffer(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length && staticOutputLength + 1 < sizeof staticOutput; ++i)
        staticOutput[staticOutputLength++] = text[i];
    staticOutput[staticOutputLength] = '\0';
}

using Allocation = SearchTest;

TEST_F(Allocation, SearchesAllocateNothing) {
    struct Case {
        const char* fen;
        const char* moves;
        bool crazy;
        int depth;
        Profile profile;
        bool net = false;  // the strong profile evaluating with a net
        // Read only when net is true; the last case overrides it to put the net in the bughouse
        // slot.
        nnue::NetSlot slot = nnue::NetSlot::Crazyhouse;  // the net's
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5", true, 9,
         Profile::Classic},
        {"r1b1k2r/ppp2ppp/2n2n2/3qp3/1b1P4/2N2N2/PPP2PPP/R1BQKB1R[Pp] w KQkq -", "", false, 8, Profile::Classic},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5", true, 12,
         Profile::Strong},
        {"r1b1k2r/ppp2ppp/2n2n2/3qp3/1b1P4/2N2N2/PPP2PPP/R1BQKB1R[Pp] w KQkq -", "", false, 10, Profile::Strong},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5", true, 10,
         Profile::Strong, true},
        {"r1b1k2r/ppp2ppp/2n2n2/3qp3/1b1P4/2N2N2/PPP2PPP/R1BQKB1R[Pp] w KQkq -", "", false, 9, Profile::Strong, true},
        {"r1b1k2r/ppp2ppp/2n2n2/3qp3/1b1P4/2N2N2/PPP2PPP/R1BQKB1R[Pp] w KQkq -", "", false, 9, Profile::Strong, true,
         nnue::NetSlot::Bughouse},
    };
    for (const Case& c : cases) {
        chooseProfile(c.profile);
        // A net installed by an earlier case must not carry over into a case that runs without one
        // or uses the other slot.
        nnuetest::unloadNets();
        if (c.net) nnuetest::installNet(nnuetest::randomWeights(12), c.slot);
        setPosition(c.fen, c.moves, c.crazy);
        staticOutputLength = 0;
        setOutputSink(intoStaticBuffer);
        unfreezeClock();  // thinking lines are written as time passes
        // Counting starts only here, so what the position and net setup allocate is left out.
        allocationCount = 0;
        countingAllocations = true;
        int score = 0;
        Move best = searchToDepth(c.depth, score);
        // Lowered before the checks, because building a failure message may allocate.
        countingAllocations = false;
        EXPECT_EQ(allocationCount, 0) << c.fen;
        EXPECT_TRUE(isRealMove(best));
        // Shows that the search really wrote output while counting was on, so the zero covers
        // reporting too.
        EXPECT_NE(std::strstr(staticOutput, "Found move: "), nullptr);
    }
    // The last case leaves a net installed, which would otherwise outlive this test.
    nnuetest::unloadNets();
}

}  // namespace
}  // namespace searchtest
