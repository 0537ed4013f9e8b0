// The net built into the binary: it loads, and it scores fixed positions to
// the values recorded for it when it was shipped (qm_strongtool net), so a
// fault in the embedding, the file reading or the inference shows here. A
// build without a net (QM_NET_FILE=none) skips; a new net ships with its own
// row of values.
#include <string>

#include "board/board.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/embedded.h"
#include "eval/nnue/network.h"
#include "nnue_fixture.h"
#include "notation/fen.h"

namespace nnuetest {
namespace {

constexpr const char* kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R[] w KQkq - 4 4",
    "r1bqk2r/pppp1ppp/2n5/2b1p3/2B1P1n1/5N2/PPPP1PPP/RNBQ1RK1[] w kq - 0 6",
    "r1b1k2r/ppp2ppp/2n5/3qp3/1b6/2N5/PPPP1PPP/R1BQKB1R[NPpn] b KQkq - 0 7",
    "6k1/5ppp/8/8/8/8/5PPP/6K1[QRrbn] w - - 0 30",
    "4r1k1/pp3ppp/2p5/8/3P4/2N5/PPP2qPP/R1BQ1K1R[BNPPrp] w - - 0 20",
};

const struct Shipped {
    const char* name;
    int scores[std::size(kPositions)];  // centipawns for the side to move
} kShipped[] = {
    {"qm-1d353d8a7dfe.nnue", {18, 6, 17, 184, 106, 337}},
};

using EmbeddedNet = NnueTest;

TEST_F(EmbeddedNet, ScoresTheRecordedPositionsAsWhenItShipped) {
    if (!nnue::hasEmbeddedNetwork()) GTEST_SKIP() << "built without a net";
    std::string error;
    ASSERT_TRUE(nnue::loadEmbeddedNetwork(error)) << error;
    const std::string name = nnue::embeddedNetName();
    const Shipped* shipped = nullptr;
    for (const Shipped& s : kShipped)
        if (name == s.name) shipped = &s;
    ASSERT_NE(shipped, nullptr) << name << " is built in but has no recorded scores here";
    static nnue::AccumulatorStack stack;
    for (std::size_t i = 0; i < std::size(kPositions); ++i) {
        SCOPED_TRACE(kPositions[i]);
        b.resetBoard();
        useCrazyhouseRules(b);
        ASSERT_EQ(readFen(b, kPositions[i]), FenResult::Ok);
        EXPECT_EQ(nnue::evaluateNetwork(*nnue::activeNetwork(), b, stack, b.ply), shipped->scores[i]);
    }
}

}  // namespace
}  // namespace nnuetest
