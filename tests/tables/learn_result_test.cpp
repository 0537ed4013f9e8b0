/*
 * Plays a fixed six-move game on gameBoard, hands the result to learnFromResult and checks what
 * that leaves in the learn tables, the board, learnHorizon and ttAge. playGame notes the key and
 * side to move of each position as it goes, because learnFromResult takes the moves back; entryAt
 * uses those notes to find the slots. Board and tables are globals, so they are reset before a
 * game and slots are seeded before learnFromResult runs.
 */
#include <map>
#include <set>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "notation/game.h"
#include "table_fixture.h"

namespace {

constexpr Square sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }

struct Step {
    const char* from;
    const char* to;
    PieceType piece;
};
const Step kWhiteFirst[] = {{"e2", "e4", kPawn}, {"e7", "e5", kPawn}, {"g1", "f3", kKnight},
                            {"b8", "c6", kKnight}, {"f1", "c4", kBishop}, {"g8", "f6", kKnight}};
// The same moves with each pair swapped, so that the sides still alternate when Black begins.
const Step kBlackFirst[] = {{"e7", "e5", kPawn}, {"e2", "e4", kPawn}, {"b8", "c6", kKnight},
                            {"g1", "f3", kKnight}, {"g8", "f6", kKnight}, {"f1", "c4", kBishop}};

class LearnFromResult : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        initAttackTables();
        ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
        takeOutput();
    }

    // Resets gameBoard, plays the six moves and remembers each position by
    // its ply: key[p], side[p] for p = 1..7.
    void playGame(Colour engine, bool blackFirst) {
        // The side is set after the reset and before the first record(), so key[1] and side[1]
        // describe the position the game really begins with.
        gameBoard.resetBoard();
        useCrazyhouseRules(gameBoard);
        if (blackFirst) gameBoard.setSideToMove(kBlack);
        gameBoard.engineColour = engine;
        const Step* steps = blackFirst ? kBlackFirst : kWhiteFirst;
        record();
        for (int i = 0; i < 6; ++i) {
            const Move m = makeMoveWord(sq(steps[i].from), sq(steps[i].to), steps[i].piece);
            ASSERT_EQ(playMove(m, 0), 0) << i;
            record();
        }
        ASSERT_EQ(gameBoard.ply, 7);
        std::set<std::uint64_t> slots;
        // Each side has its own learn table, so the side goes in above bit 32 and equal indexes
        // for different sides count as two slots. A real clash would let one position overwrite
        // another's expected value.
        for (int p = 1; p <= 7; ++p) slots.insert(std::uint64_t(side[p]) << 32 | (key[p] & kLearnMask));
        ASSERT_EQ(slots.size(), 7u) << "two positions of the game share a learn slot";
    }

    void record() {
        key[gameBoard.ply] = gameBoard.hashKey;
        side[gameBoard.ply] = gameBoard.sideToMove;
    }

    LearnEntry& entryAt(int ply) { return learnTables[side[ply]][key[ply] & kLearnMask]; }

    std::uint64_t key[8] = {};
    Colour side[8] = {};
};

// A positive horizon is a win seen at that ply, a negative one a loss, 0 nothing seen; a positive
// adjustment is a won game.
struct ResultCase {
    const char* name;
    Colour engine;
    bool blackFirst;
    int horizon;
    int adjustment;
    int horizonAfter;
    std::map<int, int> values;  // ply -> learned value after aging; other plies untouched
};

TEST_F(LearnFromResult, WalksTheGameBackWithHorizonAndShrinkingStep) {
    // Plies that learn have the engine's opponent to move and lie no later than the horizon, where
    // 0 acts as 7; ply 7 itself does not learn. The expected steps shrink by step / (horizon / 2):
    // 220 at horizon 7 gives 220, 147, 98, aged to 218, 146, 98. When the result contradicts the
    // horizon the first step is a third, so 160 at -5 gives 53, 27, 14. At horizon 3 the divisor
    // is 1, and ply 1 gets 0 but still its key.
    const ResultCase cases[] = {
        {"engine Black wins, nothing seen", kBlack, false, 0, 120, 7, {{5, 119}, {3, 80}, {1, 54}}},
        {"engine White wins, nothing seen", kWhite, false, 0, 120, 7, {{6, 119}, {4, 80}, {2, 54}}},
        {"seen won at ply 4 but lost", kWhite, false, 4, -120, 4, {{4, -40}, {2, -20}}},
        {"seen lost at ply 5 but won", kBlack, false, -5, 160, 5, {{5, 53}, {3, 27}, {1, 14}}},
        {"seen lost at ply 6 and lost", kBlack, false, -6, -120, 6, {{5, -119}, {3, -80}, {1, -54}}},
        {"seen won at ply 7 and won", kWhite, false, 7, 220, 7, {{6, 218}, {4, 146}, {2, 98}}},
        {"horizon at ply 1", kBlack, false, 1, 120, 1, {{1, 119}}},
        {"horizon at ply -1", kBlack, false, -1, -120, 1, {{1, -119}}},
        {"horizon at ply 3", kBlack, false, 3, 120, 3, {{3, 119}, {1, 0}}},
        {"game begun by Black, engine White", kWhite, true, 0, 120, 7, {{5, 119}, {3, 80}, {1, 54}}},
        {"game begun by Black, engine Black", kBlack, true, 0, -120, 7, {{6, -119}, {4, -80}, {2, -54}}},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
        playGame(c.engine, c.blackFirst);
        learnHorizon = c.horizon;
        const int ageBefore = ttAge;
        learnFromResult(c.adjustment);

        EXPECT_EQ(learnHorizon, c.horizonAfter);
        // The game stands at its first position again.
        EXPECT_EQ(gameBoard.ply, 1);
        EXPECT_EQ(gameBoard.hashKey, key[1]);
        EXPECT_EQ(gameBoard.sideToMove, side[1]);
        // Six takebacks move the age back by six, modulo 8; adding 8 first keeps the left operand
        // from going negative.
        EXPECT_EQ(ttAge, (ageBefore + 8 - 6) % 8);
        for (int p = 1; p <= 7; ++p) {
            SCOPED_TRACE(p);
            const LearnEntry& e = entryAt(p);
            auto found = c.values.find(p);
            if (found != c.values.end()) {
                EXPECT_EQ(e.keyLow, std::uint32_t(key[p] >> 16));
                EXPECT_EQ(e.keyHigh, std::uint16_t(key[p] >> 48));
                EXPECT_EQ(e.value, found->second);
            } else {
                EXPECT_EQ(e.keyLow, 0u);
                EXPECT_EQ(e.keyHigh, 0u);
                EXPECT_EQ(e.value, 0);
            }
        }
    }
}

TEST_F(LearnFromResult, LearnedPositionsAreFoundByTheProbe) {
    playGame(kBlack, false);
    learnFromResult(120);
    editMode().learning = true;
    useCrazyhouseRules(gameBoard);
    // Replay: after each of the engine's moves the probe gives a tenth.
    const int expected[8] = {0, 5, 0, 8, 0, 11, 0, 0};
    // Seven probes but six moves, hence the exit in the middle. The aged values 54, 80 and 119 at
    // plies 1, 3 and 5 give 5, 8 and 11, fractions dropped.
    for (int i = 0;; ++i) {
        EXPECT_EQ(learnProbe(gameBoard), expected[gameBoard.ply]) << gameBoard.ply;
        if (i == 6) break;
        const Move m = makeMoveWord(sq(kWhiteFirst[i].from), sq(kWhiteFirst[i].to), kWhiteFirst[i].piece);
        ASSERT_EQ(playMove(m, 0), 0);
    }
    useBughouseRules(gameBoard);
    EXPECT_EQ(learnProbe(gameBoard), 0);
}

TEST_F(LearnFromResult, AddsToWhateverTheSlotHeldWithWrapAround) {
    struct Case {
        int before;
        std::uint64_t otherKey;  // a different position held the slot
        int after;
    };
    // Ply 5 gets the full step of 120, added to the old value even when the key was another
    // position's. Aging takes off value / 100 rounded toward zero: 620 loses 6, -32716 gains 327,
    // -80 does not change.
    const Case cases[] = {
        {500, 0x0000ABCD12340000ull, 614},    // 620 aged
        {32700, 0, -32389},                   // 32820 wraps to -32716, then aged
        {-200, 0x7000000000000000ull, -80},   // -80 stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ASSERT_EQ(ttAllocate(kDefaultTableBytes), 0);
        playGame(kBlack, false);
        LearnEntry& e = entryAt(5);
        e.value = std::int16_t(c.before);
        e.keyLow = std::uint32_t(c.otherKey >> 16);
        e.keyHigh = std::uint16_t(c.otherKey >> 48);
        e.reserved1[0] = 0x5A;
        learnFromResult(120);
        EXPECT_EQ(e.value, c.after);
        EXPECT_EQ(e.keyLow, std::uint32_t(key[5] >> 16));
        EXPECT_EQ(e.keyHigh, std::uint16_t(key[5] >> 48));
        EXPECT_EQ(e.reserved1[0], 0x5A);
    }
}

TEST_F(LearnFromResult, AgesTheWholeTableByOnePercent) {
    playGame(kBlack, false);
    std::set<std::uint64_t> used;
    for (int p = 1; p <= 7; ++p) used.insert(key[p] & kLearnMask);
    struct Pair {
        int white, black;
        int whiteAfter, blackAfter;
    };
    const Pair pairs[] = {
        {150, 50, 149, 50},  {-150, 0, -149, 0},      {0, 99, 0, 99},   {0, -1000, 0, -990},
        {32767, -32768, 32440, -32441}, {100, 100, 99, 99}, {-99, 1, -99, 1}, {0, 0, 0, 0},
    };
    std::vector<std::uint64_t> at;
    // Slots the game uses for either side are skipped, because learning there would alter the
    // value under test.
    for (std::uint64_t i = 17; at.size() < std::size(pairs); i += 4099)
        if (!used.count(i & kLearnMask)) at.push_back(i & kLearnMask);
    for (std::size_t k = 0; k < std::size(pairs); ++k) {
        learnTables[kWhite][at[k]].value = std::int16_t(pairs[k].white);
        learnTables[kBlack][at[k]].value = std::int16_t(pairs[k].black);
    }
    learnFromResult(120);
    for (std::size_t k = 0; k < std::size(pairs); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(learnTables[kWhite][at[k]].value, pairs[k].whiteAfter);
        EXPECT_EQ(learnTables[kBlack][at[k]].value, pairs[k].blackAfter);
    }
}

TEST_F(LearnFromResult, GameWithoutMovesOnlyAges) {
    gameBoard.resetBoard();
    useCrazyhouseRules(gameBoard);
    // Without a move there is nothing to take back, yet the horizon still becomes the current ply
    // and this value still loses its one percent, 10.
    learnTables[kBlack][12].value = 1000;
    const std::uint64_t startKey = gameBoard.hashKey;
    learnFromResult(120);
    EXPECT_EQ(learnHorizon, 1);
    EXPECT_EQ(gameBoard.ply, 1);
    EXPECT_EQ(gameBoard.hashKey, startKey);
    EXPECT_EQ(learnTables[kBlack][12].value, 990);
    // Only positions reached by a takeback learn, so the start position does not.
    EXPECT_EQ(learnTables[kWhite][startKey & kLearnMask].value, 0);
}

}  // namespace
