#include "engine_fixture.h"

namespace qmtest {
namespace {

struct HoldingCase {
    const char* text;
    bool accepted;
    int white[6];  // pawn, rook, knight, bishop, queen (index by PieceType)
    int black[6];
};

// Counts before each case: White one rook, Black one bishop, so a refused
// text shows as these counts left alone.
TEST_F(EngineTest, ParseHoldingTable) {
    const HoldingCase cases[] = {
        {"[PPN][q]", true, {0, 2, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1}},
        {"[][]", true, {}, {}},
        {"[pnbrq][PNBRQ]", true, {0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}},
        {"x[Q]y[R]z", true, {0, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0}},
        {"[PPK][]", false, {}, {}},
        {"[P][k]", false, {}, {}},
        {"[P X][]", false, {}, {}},
        {"[PP]", false, {}, {}},
        {"[PP", false, {}, {}},
        {"", false, {}, {}},
        {"PP][q]", false, {}, {}},  // only one bracketed group
        // Sixteen of a type is the most a hand can hold (every key term exists).
        {"[PPPPPPPPPPPPPPPP][]", true, {0, 16, 0, 0, 0, 0}, {}},
        {"[PPPPPPPPPPPPPPPPP][]", false, {}, {}},
    };
    for (const HoldingCase& c : cases) {
        SCOPED_TRACE(c.text);
        resetEngine();
        useBughouseRules(gameBoard);
        gameBoard.setHolding(kWhite, kRook, 1);
        gameBoard.setHolding(kBlack, kBishop, 1);
        parseHolding(c.text);
        for (PieceType t = kPawn; t <= kQueen; ++t) {
            const int w = c.accepted ? c.white[t] : (t == kRook ? 1 : 0);
            const int b = c.accepted ? c.black[t] : (t == kBishop ? 1 : 0);
            EXPECT_EQ(gameBoard.holdings[kWhite][t], w) << "white piece " << t;
            EXPECT_EQ(gameBoard.holdings[kBlack][t], b) << "black piece " << t;
        }
    }
}

// The hands count in the material balance and the hash key as pieces do, so
// setting hands and clearing them again restores both.
TEST_F(EngineTest, ParseHoldingKeepsMaterialAndKeyInStep) {
    useBughouseRules(gameBoard);
    const std::uint64_t key = gameBoard.hashKey;
    parseHolding("[PPN][q]");
    const int* value = params().pieceValue;
    EXPECT_EQ(gameBoard.material, 2 * value[kPawn] + value[kKnight] - value[kQueen]);
    EXPECT_NE(gameBoard.hashKey, key);
    parseHolding("[][]");
    EXPECT_EQ(gameBoard.material, 0);
    EXPECT_EQ(gameBoard.hashKey, key);
}

}  // namespace
}  // namespace qmtest
