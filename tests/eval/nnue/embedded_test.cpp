// The nets built into the binary, one a slot: each loads, and scores fixed
// positions of its variant to the values recorded for it when it was shipped
// (qm_strongtool net FILE FENS crazyhouse|bughouse), so a fault in the
// embedding, the file reading or the inference shows here. A slot built
// without a net (QM_NET_FILE=none, QM_BUGHOUSE_NET_FILE=none) skips; a new
// net ships with its own row of values.
#include <string>

#include "board/board.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/embedded.h"
#include "eval/nnue/network.h"
#include "nnue_fixture.h"
#include "notation/fen.h"

namespace nnuetest {
namespace {

constexpr int kRecorded = 6;

constexpr const char* kCrazyhousePositions[kRecorded] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 4 4",
    "r1bqk2r/pppp1ppp/2n5/2b1p3/2B1P1n1/5N2/PPPP1PPP/RNBQ1RK1[] w kq - 0 6",
    "r1b1k2r/ppp2ppp/2n5/3qp3/1b6/2N5/PPPP1PPP/R1BQKB1R[NPpn] b KQkq - 0 7",
    "6k1/5ppp/8/8/8/8/5PPP/6K1[QRrbn] w - - 0 30",
    "4r1k1/pp3ppp/2p5/8/3P4/2N5/PPP2qPP/R1BQ1K1R[BNPPrp] w - - 0 20",
};

// Bughouse boards: hands the other board filled, beyond one game's men.
constexpr const char* kBughousePositions[kRecorded] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[Pp] w KQkq - 4 4",
    "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1[QNPPbp] b - - 6 6",
    "r1b1k2r/ppp2ppp/2n5/3qp3/1b6/2N5/PPPP1PPP/R1BQKB1R[NNPPPpn] b KQkq - 0 7",
    "6k1/5ppp/8/8/8/8/5PPP/6K1[QQRrbnn] w - - 0 30",
    "4r1k1/pp3ppp/2p5/8/3P4/2N5/PPP2qPP/R1BQ1K1R[BNPPPrpp] w - - 0 20",
};

const struct Shipped {
    nnue::NetSlot slot;
    const char* name;
    int scores[kRecorded];  // centipawns for the side to move
} kShipped[] = {
    {nnue::NetSlot::Crazyhouse, "qm-1d353d8a7dfe.nnue", {18, 6, 17, 184, 106, 337}},
    {nnue::NetSlot::Bughouse, "qm-b015d9672029.nnue", {29, 62, -609, -301, 311, 709}},
};

struct SlotCase {
    nnue::NetSlot slot;
    Rules rules;
    const char* const* positions;
};

using EmbeddedNet = NnueTest;

TEST_F(EmbeddedNet, ScoresTheRecordedPositionsAsWhenItShipped) {
    const SlotCase slots[] = {
        {nnue::NetSlot::Crazyhouse, Rules::Crazyhouse, kCrazyhousePositions},
        {nnue::NetSlot::Bughouse, Rules::Bughouse, kBughousePositions},
    };
    if (!nnue::hasEmbeddedNetwork(nnue::NetSlot::Crazyhouse) && !nnue::hasEmbeddedNetwork(nnue::NetSlot::Bughouse))
        GTEST_SKIP() << "built without a net";
    for (const SlotCase& c : slots) {
        const std::string name = nnue::embeddedNetName(c.slot);
        SCOPED_TRACE(c.slot == nnue::NetSlot::Bughouse ? "bughouse slot" : "crazyhouse slot");
        if (!nnue::hasEmbeddedNetwork(c.slot)) continue;  // built without a net for it
        std::string error;
        ASSERT_TRUE(nnue::loadEmbeddedNetwork(error, c.slot)) << error;
        const Shipped* shipped = nullptr;
        for (const Shipped& s : kShipped)
            if (s.slot == c.slot && name == s.name) shipped = &s;
        ASSERT_NE(shipped, nullptr) << name << " is built in but has no recorded scores here";
        static nnue::AccumulatorStack stack;
        for (int i = 0; i < kRecorded; ++i) {
            SCOPED_TRACE(c.positions[i]);
            b.resetBoard();
            useRules(b, c.rules);
            ASSERT_EQ(readFen(b, c.positions[i]), FenResult::Ok);
            EXPECT_EQ(nnue::evaluateNetwork(*nnue::activeNetwork(c.slot), b, stack, b.ply), shipped->scores[i]);
        }
    }
}

}  // namespace
}  // namespace nnuetest
