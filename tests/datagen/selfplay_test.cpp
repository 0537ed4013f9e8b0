// Self-play games at a tiny node count: every kept record decodes to the
// position it was taken from, no kept position breaks the filter, the results
// agree with the game's end, and a game is the same every time it is played.
#include <cstring>
#include <vector>

#include "board/score.h"
#include "datagen/record.h"
#include "datagen/selfplay.h"
#include "datagen_fixture.h"
#include "movegen/legality.h"
#include "search/strong/order.h"
#include "support/legal.h"

namespace datagentest {
namespace {

class SelfPlay : public DatagenTest {
protected:
    static SelfPlaySettings tiny() {
        SelfPlaySettings s;
        s.nodes = 300;
        return s;
    }
};

TEST_F(SelfPlay, KeptRecordsDecodeToTheirPositionsAndPassTheFilter) {
    const SelfPlaySettings settings = tiny();
    for (std::uint32_t game = 0; game < 3; ++game) {
        std::vector<PositionRecord> records;
        int seen = 0;
        const GameOutcome outcome = playSelfPlayGame(
            ctx(), settings, 7, game, records, [&](const Board& b, Move best, const PositionRecord& r) {
                ++seen;
                const RecordPosition p = decodeRecord(r);
                EXPECT_EQ(p.ply, b.ply - 1);
                EXPECT_EQ(p.game, game);
                EXPECT_GE(p.ply, settings.firstKeptPly);
                EXPECT_FALSE(sideToMoveInCheck(b));
                EXPECT_FALSE(isMateScore(p.score));
                EXPECT_FALSE(isCaptureMove(b, best)) << p.ply;
                EXPECT_EQ(movePromotion(best), kEmpty);
                // The text of the record reads back to the same position.
                const auto again = boardOf(recordFen(p).c_str());
                EXPECT_EQ(std::memcmp(again->squares, b.squares, sizeof b.squares), 0) << recordFen(p);
                EXPECT_EQ(again->byColour[kWhite], b.byColour[kWhite]);
                EXPECT_EQ(again->promoted, b.promoted);
                EXPECT_EQ(std::memcmp(again->holdings, b.holdings, sizeof b.holdings), 0) << recordFen(p);
                EXPECT_EQ(again->sideToMove, b.sideToMove);
                EXPECT_EQ(std::memcmp(again->castling, b.castling, sizeof b.castling), 0);
            });
        ASSERT_EQ(int(records.size()), seen);
        EXPECT_GT(seen, 0) << "game " << game << " kept nothing";
        EXPECT_GT(outcome.plies, settings.firstKeptPly);
        EXPECT_LE(outcome.plies, settings.moveCap);
        // Only the end decides: mate and resignation have a winner.
        if (outcome.end == GameEnd::Mate || outcome.end == GameEnd::Resign)
            EXPECT_NE(outcome.whiteResult, 0);
        else
            EXPECT_EQ(outcome.whiteResult, 0);
        for (const PositionRecord& r : records) {
            const RecordPosition p = decodeRecord(r);
            EXPECT_EQ(p.result, p.sideToMove == 0 ? outcome.whiteResult : -outcome.whiteResult);
        }
    }
}

TEST_F(SelfPlay, AGameIsFixedByItsSeedAndIndex) {
    const SelfPlaySettings settings = tiny();
    std::vector<PositionRecord> first, again, otherGame, otherSeed;
    playSelfPlayGame(ctx(), settings, 3, 5, first);
    playSelfPlayGame(ctx(), settings, 3, 6, otherGame);  // between the two, to leave its tables behind
    playSelfPlayGame(ctx(), settings, 3, 5, again);
    playSelfPlayGame(ctx(), settings, 4, 5, otherSeed);
    ASSERT_EQ(first.size(), again.size());
    EXPECT_EQ(std::memcmp(first.data(), again.data(), first.size() * sizeof(PositionRecord)), 0);
    const auto differs = [&](const std::vector<PositionRecord>& other) {
        return other.size() != first.size() ||
               std::memcmp(first.data(), other.data(), first.size() * sizeof(PositionRecord)) != 0;
    };
    EXPECT_TRUE(differs(otherGame));
    EXPECT_TRUE(differs(otherSeed));
}

struct FilterCase {
    const char* fen;
    const char* move;  // the search's answer, in coordinates
    int ply, score;
    bool kept;
};

TEST_F(SelfPlay, TheFilterKeepsOnlyQuietScoredPositions) {
    const char* quiet = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[] w KQkq - 2 3";
    const FilterCase cases[] = {
        {quiet, "f1c4", 20, 35, true},
        {quiet, "f1c4", 15, 35, false},                      // too early
        {quiet, "f3e5", 20, 35, false},                      // a capture
        {quiet, "f1c4", 20, mateScore(3), false},            // a mate found
        {quiet, "f1c4", 20, -mateScore(4), false},           // a mate against
        {quiet, "f1c4", 20, kNoScore, false},                // not searched
        {quiet, "f1c4", 20, 1500, true},                     // large but no mate
        {"4k3/8/8/8/8/8/8/r3K3[] w - - 0 1", "e1e2", 20, -300, false},                  // in check
        {"4k3/1P6/8/8/8/8/8/4K3[] w - - 0 1", "b7b8q", 40, 500, false},       // a promotion
        {"4k3/8/8/3pP3/8/8/8/4K3[] w - d6 0 2", "e5d6", 40, 0, false},        // en passant
        {"4k3/8/8/8/8/8/8/4K3[N] w - - 0 1", "N@c6", 40, 100, true},          // a drop is quiet
    };
    for (const FilterCase& c : cases) {
        const auto b = boardOf(c.fen);
        const Move m = qmtest::findLegalMove(*b, c.move);
        ASSERT_TRUE(isRealMove(m)) << c.move << " in " << c.fen;
        EXPECT_EQ(keepsPosition(*b, c.ply, c.score, m, SelfPlaySettings{}), c.kept) << c.fen << " " << c.move;
    }
}

}  // namespace
}  // namespace datagentest
