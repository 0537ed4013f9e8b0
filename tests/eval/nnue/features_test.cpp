// The net's inputs of hand-checked positions, from both sides: the squares in
// the net's numbering and Black's mirrored view, the piece order, the hand's
// thermometer with its caps, and a promoted piece counted as what it is.
#include "eval/nnue/features.h"

#include <algorithm>
#include <vector>

#include "board/setup.h"
#include "nnue_fixture.h"

namespace nnuetest {
namespace {

using Features = NnueTest;

std::vector<int> featuresOf(const Board& b, Colour view) {
    std::uint16_t out[nnue::kMaxActiveFeatures];
    const int n = nnue::activeFeatures(b, view, out);
    std::vector<int> list(out, out + n);
    std::sort(list.begin(), list.end());
    return list;
}

std::vector<int> range(int first, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + i);
    return v;
}

std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    std::sort(all.begin(), all.end());
    return all;
}

TEST_F(Features, HandCheckedPositionsFromBothSides) {
    struct Case {
        const char* position;
        Rules rules;
        std::vector<int> white, black;
    };
    // King e1 = net square 4, pawn e2 = 12, king e8 = 60; Black sees them at
    // 60, 52 and 4. Own pieces from 0, the other side's from 384; piece
    // blocks of 64 in the order P N B R Q K; hands from 768 (own) and 800.
    const Case cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3[NNp] w", Rules::Crazyhouse,
         {12, 5 * 64 + 4, 384 + 5 * 64 + 60, 768 + 16, 768 + 17, 800},
         {384 + 52, 384 + 5 * 64 + 60, 5 * 64 + 4, 800 + 16, 800 + 17, 768}},
        // A rook on h8 for Black is on the net's a1 side mirrored: 63 ^ 56 = 7.
        {"4k2r/8/8/8/8/8/8/R3K3 b", Rules::Crazyhouse,
         {3 * 64 + 0, 5 * 64 + 4, 384 + 3 * 64 + 63, 384 + 5 * 64 + 60},
         {384 + 3 * 64 + 56, 384 + 5 * 64 + 60, 3 * 64 + 7, 5 * 64 + 4}},
        // Knight b1 (1), bishop c1 (2), queen d1 (3).
        {"4k3/8/8/8/8/8/8/1NBQK3 w", Rules::Crazyhouse,
         {64 + 1, 2 * 64 + 2, 4 * 64 + 3, 5 * 64 + 4, 384 + 5 * 64 + 60},
         {384 + 64 + 57, 384 + 2 * 64 + 58, 384 + 4 * 64 + 59, 384 + 5 * 64 + 60, 5 * 64 + 4}},
        // A promoted queen (a8, net square 56) counts as a queen.
        {"Q~3k3/8/8/8/8/8/8/4K3 w", Rules::Crazyhouse,
         {4 * 64 + 56, 5 * 64 + 4, 384 + 5 * 64 + 60},
         {384 + 4 * 64 + 0, 384 + 5 * 64 + 60, 5 * 64 + 4}},
    };
    for (const Case& c : cases) {
        Board& board = b;
        ASSERT_TRUE(setupPosition(board, c.position)) << c.position;
        useRules(board, c.rules);
        std::vector<int> white = c.white, black = c.black;
        std::sort(white.begin(), white.end());
        std::sort(black.begin(), black.end());
        EXPECT_EQ(featuresOf(board, kWhite), white) << c.position;
        EXPECT_EQ(featuresOf(board, kBlack), black) << c.position;
    }
}

// Bughouse hands beyond the caps set the thermometer to its end and no
// further: 20 pawns are 16 features, 6 queens 4, and 3 rooks stay 3.
TEST_F(Features, LargeHandsClampAtTheCaps) {
    ASSERT_TRUE(setupPosition(b, "4k3/8/8/8/8/8/8/4K3 w"));
    useBughouseRules(b);
    b.setHolding(kWhite, kPawn, 20);
    b.setHolding(kWhite, kQueen, 6);
    b.setHolding(kBlack, kRook, 3);
    b.setHolding(kBlack, kKnight, 4);
    const std::vector<int> kings = {5 * 64 + 4, 384 + 5 * 64 + 60};
    EXPECT_EQ(featuresOf(b, kWhite),
              joined({kings, range(768, 16), range(768 + 28, 4), range(800 + 24, 3), range(800 + 16, 4)}));
    const std::vector<int> kingsForBlack = {384 + 5 * 64 + 60, 5 * 64 + 4};
    EXPECT_EQ(featuresOf(b, kBlack), joined({kingsForBlack, range(800, 16), range(800 + 28, 4), range(768 + 24, 3),
                                             range(768 + 16, 4)}));
}

}  // namespace
}  // namespace nnuetest
