// The training record: positions packed and unpacked in the record's own
// square and piece numbering, promoted pieces and hands kept, the score held
// to its limit and the fields at the offsets the trainer reads.
#include <cstring>
#include <string>

#include "datagen/record.h"
#include "datagen_fixture.h"

namespace datagentest {
namespace {

class Record : public DatagenTest {};

struct RoundTrip {
    const char* fen;       // as read
    const char* expected;  // recordFen of the decoded record
};

TEST_F(Record, PositionsComeBackAsTheyWere) {
    const RoundTrip cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq -"},
        // Black to move, hands on both sides, castling rights partly gone.
        {"r3k2r/pppb1ppp/2n1p3/8/8/4PN2/PPPB1PPP/R3K2R[QNPbnp] b Kq - 0 12",
         "r3k2r/pppb1ppp/2n1p3/8/8/4PN2/PPPB1PPP/R3K2R[QNPbnp] b Kq -"},
        // Promoted pieces of both colours on the corner squares, Black in check.
        {"Q~3k2q~/8/8/8/8/8/8/N~3K2n~[PPPPPPPPPPPP] b - - 0 40",
         "Q~3k2q~/8/8/8/8/8/8/N~3K2n~[PPPPPPPPPPPP] b - -"},
        // Every man on the board: all 32 nibbles used.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] b - - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] b - -"},
    };
    for (const RoundTrip& c : cases) {
        const auto b = boardOf(c.fen);
        const RecordPosition p = decodeRecord(encodeRecord(*b, 37, 1, 23, 9));
        EXPECT_EQ(recordFen(p), c.expected) << c.fen;
        EXPECT_EQ(p.sideToMove, b->sideToMove) << c.fen;
        // And the text reads back to the same men, hands and promotions.
        const auto again = boardOf(recordFen(p).c_str());
        EXPECT_EQ(std::memcmp(again->squares, b->squares, sizeof b->squares), 0) << c.fen;
        EXPECT_EQ(again->byColour[kBlack], b->byColour[kBlack]) << c.fen;
        EXPECT_EQ(again->promoted, b->promoted) << c.fen;
        EXPECT_EQ(std::memcmp(again->holdings, b->holdings, sizeof b->holdings), 0) << c.fen;
    }
}

// The layout the trainer reads byte by byte: squares a1 = 0, b1 = 1 (rank
// major, unlike the engine's file-major numbering), types P N B R Q K.
TEST_F(Record, FieldsSitAtTheirOffsets) {
    const auto b = boardOf("4k3/8/8/8/8/8/8/1N~2K3[QPPb] b - - 0 30");
    const PositionRecord r = encodeRecord(*b, -250, -1, 517, 0x01020304);
    std::uint64_t occupied = 0;
    std::memcpy(&occupied, r.bytes, 8);
    // The knight on b1 (1), the king on e1 (4), the king on e8 (60).
    EXPECT_EQ(occupied, (1ull << 1) | (1ull << 4) | (1ull << 60));
    EXPECT_EQ(r.bytes[8], 0x5 << 4 | 0x1);  // b1 White knight (1), e1 White king (5)
    EXPECT_EQ(r.bytes[9], 8 + 5);           // e8 Black king
    EXPECT_EQ(r.bytes[24], 1);              // the first man (b1) is promoted
    const std::uint8_t hands[10] = {2, 0, 0, 0, 1, 0, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(r.bytes + 28, hands, 10), 0);
    EXPECT_EQ(r.bytes[38], 1);  // Black to move, no castling
    EXPECT_EQ(std::int8_t(r.bytes[39]), -1);
    std::int16_t score = 0;
    std::memcpy(&score, r.bytes + 40, 2);
    EXPECT_EQ(score, -250);
    EXPECT_EQ(r.bytes[42] | r.bytes[43] << 8, 517);
    EXPECT_EQ(r.bytes[44], 4);
    EXPECT_EQ(r.bytes[47], 1);
}

// A bughouse board's record carries the flag and nothing else changes; a
// bughouse board with more men than the record holds is not packed at all.
TEST_F(Record, TheBughouseFlagFollowsTheBoardsRules) {
    const struct {
        const char* fen;
        Rules rules;
        bool fits;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1", Rules::Crazyhouse, true},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1", Rules::Bughouse, true},
        // 32 men and full hands: a bughouse board the record still holds.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[QRRBBNNPPPPPPPPqrrbbnnpppppppp] b Kq - 0 9", Rules::Bughouse,
         true},
        // A 33rd man, a knight from the partner's board.
        {"rnbqkbnr/pppppppp/8/8/4N3/8/PPPPPPPP/RNBQKBNR[] b KQkq - 0 9", Rules::Bughouse, false},
    };
    for (const auto& c : cases) {
        const auto b = boardOf(c.fen, c.rules);
        EXPECT_EQ(fitsRecord(*b), c.fits) << c.fen;
        if (!c.fits) continue;
        const bool bughouse = c.rules == Rules::Bughouse;
        const PositionRecord r = encodeRecord(*b, 10, 0, 30, 1);
        EXPECT_EQ(r.bytes[38] & kRecordBughouseFlag, bughouse ? kRecordBughouseFlag : 0) << c.fen;
        EXPECT_EQ(r.bytes[38] & 0xC0, 0) << c.fen;
        const RecordPosition p = decodeRecord(r);
        EXPECT_EQ(p.bughouse, bughouse) << c.fen;
        EXPECT_EQ(p.sideToMove, b->sideToMove) << c.fen;
        const auto again = boardOf(recordFen(p).c_str(), c.rules);
        EXPECT_EQ(std::memcmp(again->squares, b->squares, sizeof b->squares), 0) << c.fen;
        EXPECT_EQ(std::memcmp(again->holdings, b->holdings, sizeof b->holdings), 0) << recordFen(p);
        EXPECT_EQ(std::memcmp(again->castling, b->castling, sizeof b->castling), 0) << recordFen(p);
    }
}

TEST_F(Record, ScoresAreHeldToTheLimitAndResultsToTheirSign) {
    const auto b = boardOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1");
    const struct {
        int score, result, storedScore, storedResult;
    } cases[] = {
        {0, 0, 0, 0},
        {kRecordScoreLimit, 1, kRecordScoreLimit, 1},
        {kRecordScoreLimit + 1, 2, kRecordScoreLimit, 1},
        {-29990, -3, -kRecordScoreLimit, -1},
        {-kRecordScoreLimit + 1, -1, -kRecordScoreLimit + 1, -1},
    };
    for (const auto& c : cases) {
        const RecordPosition p = decodeRecord(encodeRecord(*b, c.score, c.result, 0, 0));
        EXPECT_EQ(p.score, c.storedScore) << c.score;
        EXPECT_EQ(p.result, c.storedResult) << c.result;
    }
}

}  // namespace
}  // namespace datagentest
