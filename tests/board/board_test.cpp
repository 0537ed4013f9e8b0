// The Board record: reset state, initial attack counts, copy, null move and
// the small accessors.
#include <cstring>

#include "board/hashkeys.h"
#include "board/psq.h"
#include "helpers.h"
#include "core/clock.h"
#include "core/settings.h"

namespace {

// board() hands out one static record for the whole program, so whatever an earlier test left is
// still there. Each test therefore resets or sets up the position before relying on it.
class ResetTest : public BoardTest {};

TEST_F(ResetTest, InitialStateFields) {
    Board& b = board();
    // Leave garbage behind so the reset has to write everything it owns.
    std::memset(&b, 0x5A, sizeof b);
    // Goes after the fill, which overwrote the hook pointers too, and before the reset, so that
    // the checks at the end can show the pair surviving it.
    useCrazyhouseRules(b);
    // With the clock frozen, the stamp taken by the reset can be compared with an exact value.
    freezeClock(12345);
    b.resetBoard();
    unfreezeClock();

    EXPECT_EQ(b.ply, 1);
    EXPECT_EQ(b.sideToMove, kWhite);
    EXPECT_EQ(b.otherSide(), kBlack);
    EXPECT_EQ(b.engineColour, kBlack);
    EXPECT_EQ(b.clockMs[kWhite], 60000);
    EXPECT_EQ(b.clockMs[kBlack], 60000);
    EXPECT_EQ(b.clockStamp, 12345.0);
    for (Colour c : {kWhite, kBlack})
        for (int side : {0, 1}) EXPECT_EQ(b.castling[c][side], 1);
    EXPECT_EQ(b.epSquare, kNoEpSquare);
    for (Colour c : {kWhite, kBlack})
        for (PieceType t = kEmpty; t <= kKing; ++t) EXPECT_EQ(b.holdings[c][t], 0);
    // The balance counts White as positive and Black as negative, so two equal armies give 0.
    EXPECT_EQ(b.material, 0);
    EXPECT_EQ(b.pieceSquare, 0);
    // A square is file * 8 + rank, both counted from 0: e1 is 4 * 8 + 0 = 32 and e8 is 4 * 8 + 7 =
    // 39.
    EXPECT_EQ(b.kingSquare[kWhite], 32);
    EXPECT_EQ(b.kingSquare[kBlack], 39);
    EXPECT_EQ(b.promoted, 0u);
    // Each byte of a set is one file, the a-file lowest, and each bit in it a rank. 0x03 is
    // therefore ranks 1 and 2 on every file, 0xC0 ranks 7 and 8, and the pawns' 0x42 ranks 2 and
    // 7.
    EXPECT_EQ(b.byColour[kWhite], 0x0303030303030303ull);
    EXPECT_EQ(b.byColour[kBlack], 0xC0C0C0C0C0C0C0C0ull);
    EXPECT_EQ(b.byType[kPawn], 0x4242424242424242ull);
    EXPECT_EQ(b.byType[kRook], 0x8100000000000081ull);
    EXPECT_EQ(b.byType[kKnight], 0x0081000000008100ull);
    EXPECT_EQ(b.byType[kBishop], 0x0000810000810000ull);
    EXPECT_EQ(b.byType[kQueen], 0x0000000081000000ull);
    EXPECT_EQ(b.byType[kKing], 0x0000008100000000ull);
    // The hooks are the caller's: reset leaves the installed pair alone.
    EXPECT_EQ(b.makeHook, &makeCrazyhouse);
    EXPECT_EQ(b.unmakeHook, &unmakeCrazyhouse);
    expectConsistent(b);
}

// squares holds the piece type without its colour, so both back ranks are compared with the same
// array; the colour is found in byColour.
TEST_F(ResetTest, SquaresHoldTheInitialPosition) {
    Board& b = board();
    b.resetBoard();
    const PieceType backRank[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(b.squares[makeSquare(f, 0)], backRank[f]);
        EXPECT_EQ(b.squares[makeSquare(f, 7)], backRank[f]);
        EXPECT_EQ(b.squares[makeSquare(f, 1)], kPawn);
        EXPECT_EQ(b.squares[makeSquare(f, 6)], kPawn);
        for (int r = 2; r < 6; ++r) EXPECT_EQ(b.squares[makeSquare(f, r)], kEmpty);
    }
}

TEST_F(ResetTest, InitialAttackCounts) {
    Board& b = board();
    b.resetBoard();
    // White's counts by rank, files a..h; Black's are the mirror image.
    const int rank1[8] = {0, 1, 1, 1, 1, 1, 1, 0};
    // Squares held by a side's own men count as attacked, and a line piece counts up to and
    // including the first man it meets. d2 gets 4 from king, queen, bishop c1 and knight b1, while
    // a1 gets 0 because nothing defends the rook.
    const int rank2[8] = {1, 1, 1, 4, 4, 1, 1, 1};
    // Pawns count for their diagonal captures and not for their pushes: c3 gets 3 from the pawns
    // b2 and d2 and the knight b1, with nothing added for the pawn on c2.
    const int rank3[8] = {2, 2, 3, 2, 2, 3, 2, 2};
    const int* byRank[3] = {rank1, rank2, rank3};
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r) {
            // From the fourth rank on nothing is attacked yet, as the pawns block every line piece
            // and the knights reach only the third.
            int expected = r < 3 ? byRank[r][f] : 0;
            EXPECT_EQ(b.attackCount[kWhite][makeSquare(f, r)], expected) << "file " << f << " rank " << r;
            EXPECT_EQ(b.attackCount[kBlack][makeSquare(f, 7 - r)], expected) << "file " << f << " rank " << 7 - r;
        }
    EXPECT_EQ(b.attackCount[kWhite][33], 4);  // e2: king, queen, bishop f1, knight g1
    EXPECT_EQ(b.attackCount[kWhite][2], 2);   // a3: pawn b2, knight b1
    EXPECT_EQ(b.attackCount[kWhite][0], 0);   // a1
}

TEST_F(ResetTest, ResetAfterMovesGivesTheSameKeyAndState) {
    static Board fresh;
    Board& b = board();
    b.resetBoard();
    useCrazyhouseRules(b);
    std::memcpy(&fresh, &b, sizeof b);
    // The line touches captures, hands and a drop: e4d5 puts a pawn in White's hand and P@e4
    // spends it. The queens added next leave a hand count that only the reset can clear.
    play(b, {"e2e4", "d7d5", "e4d5", "d8d5", "P@e4"});
    b.setHolding(kBlack, kQueen, 3);
    b.resetBoard();
    char why[kVerifyTextSize] = "";
    EXPECT_TRUE(sameBoard(fresh, b, why)) << why;
}

TEST_F(BoardTest, CopyIsIndependentOfItsSource) {
    static Board snapshot;
    gameBoard.resetBoard();
    useCrazyhouseRules(gameBoard);
    play(gameBoard, {"e2e4", "e7e5"});
    // Taken before the copy is touched, so that the last comparison shows whether playing on the
    // copy wrote through to its source.
    std::memcpy(&snapshot, &gameBoard, sizeof gameBoard);

    static Board copy;
    gameBoard.copyBoard(copy);
    // Byte for byte, so the move history has to come along and not just the position.
    EXPECT_EQ(std::memcmp(&copy, &gameBoard, sizeof gameBoard), 0);
    EXPECT_EQ(copy.makeHook, &makeCrazyhouse);
    // The copy is usable at once: it can take back the moves it came with.
    copy.unmakeMove();
    play(copy, {"e7e6", "g1f3", "b8c6", "f3e5", "c6e5"});
    copy.setHolding(kWhite, kQueen, 2);
    expectConsistent(copy);
    EXPECT_EQ(std::memcmp(&snapshot, &gameBoard, sizeof gameBoard), 0);
    // Two moves bring the ply from 1 to 3, the takeback makes it 2, and five more moves make it 7.
    EXPECT_EQ(copy.ply, 7);
}

TEST_F(BoardTest, NullMoveChangesOnlyItsOwnSlots) {
    static Board before;
    Board& b = board();
    b.resetBoard();
    useCrazyhouseRules(b);
    play(b, {"e2e4"});  // an en-passant square is set
    // Without an en-passant square to clear and restore, the checks below would prove nothing.
    ASSERT_EQ(b.epSquare, sq("e3"));
    std::memcpy(&before, &b, sizeof b);
    const int ply = b.ply;

    b.makeNullMove();
    EXPECT_EQ(b.ply, ply + 1);
    EXPECT_EQ(b.sideToMove, kWhite);
    EXPECT_EQ(b.epSquare, kNoEpSquare);
    // The key stays the same although the en-passant square is cleared, so during a null move it
    // still carries the term for e3.
    EXPECT_EQ(b.hashKey, before.hashKey);
    // No piece moved, so the new ply has no new attacks to record.
    EXPECT_EQ(b.newAttacks[ply + 1], 0u);
    EXPECT_EQ(b.history[ply].savedEpSquare, sq("e3"));
    EXPECT_EQ(b.history[ply].savedKey, before.hashKey);  // the chain of keys stays whole
    b.unmakeNullMove();

    // Patch the three slots the null move may write; everything else is equal.
    b.newAttacks[ply + 1] = before.newAttacks[ply + 1];
    b.history[ply].savedEpSquare = before.history[ply].savedEpSquare;
    b.history[ply].savedKey = before.history[ply].savedKey;
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
}

// The real move sets its own en-passant square on top of the cleared one. Takebacks go in reverse
// order, and e3 has to come back from the null move's own history slot.
TEST_F(BoardTest, NullMoveNestsWithRealMoves) {
    Board& b = board();
    b.resetBoard();
    useCrazyhouseRules(b);
    play(b, {"e2e4"});
    const std::uint64_t key = b.hashKey;
    b.makeNullMove();
    play(b, {"d2d4"});
    EXPECT_EQ(b.epSquare, sq("d3"));
    b.unmakeMove();
    b.unmakeNullMove();
    EXPECT_EQ(b.epSquare, sq("e3"));
    EXPECT_EQ(b.hashKey, key);
    EXPECT_EQ(b.sideToMove, kBlack);
    expectConsistent(b);
}

// Dropping the oldest plies of the record leaves the position and every move
// still held as they were: takebacks down to the new first ply give the same
// positions as on a record that dropped nothing, and the moves made again
// after them too. The line has captures, drops and an en-passant capture,
// whose history entries the takebacks read.
TEST_F(BoardTest, DroppingTheOldestPliesKeepsTheRestOfTheRecord) {
    static Board whole;
    static Board cut;
    const char* const line[] = {"e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "P@e4", "P@d4",
                                "g1f3", "f7f5", "e4f6", "g8f6", "d2d3", "d4c3", "b2c3", "a5c3"};
    const int moves = int(sizeof line / sizeof line[0]);
    // After 16 moves whole.ply is 17. Dropping 6 leaves cut.ply at 11, so ten takebacks follow.
    // Dropping all 16 leaves it at 1, and neither the takebacks nor the replay below has anything
    // to do.
    for (const int count : {2, 6, moves - 2, moves}) {
        SCOPED_TRACE(count);
        whole.resetBoard();
        useCrazyhouseRules(whole);
        // Each word is read against the position it is played in, so the moves have to be resolved
        // one at a time.
        for (const char* m : line) whole.makeMove(moveOn(whole, m));
        whole.copyBoard(cut);
        cut.dropOldestPlies(count);
        EXPECT_EQ(cut.ply, whole.ply - count);
        // gamePly still counts the dropped plies, while ply only indexes what the record holds.
        EXPECT_EQ(cut.gamePly(), whole.gamePly());
        EXPECT_EQ(cut.sideToMove, whole.sideToMove);
        expectConsistent(cut);
        // sameBoard compares ply too: the cut record is compared at whole's.
        const auto expectSame = [&] {
            char why[kVerifyTextSize] = "";
            cut.ply += count;
            EXPECT_TRUE(sameBoard(whole, cut, why)) << why << " at ply " << whole.ply;
            // Put back at once, because the next unmakeMove or makeMove finds its history entry
            // through ply.
            cut.ply -= count;
        };
        // The shorter record sets the end: both boards then stand after the first count moves,
        // which is why the replay starts at line[count].
        while (cut.ply > 1) {
            whole.unmakeMove();
            cut.unmakeMove();
            expectSame();
        }
        for (int i = count; i < moves; ++i) {
            whole.makeMove(moveOn(whole, line[i]));
            cut.makeMove(moveOn(cut, line[i]));
            expectSame();
        }
        expectConsistent(cut);
    }
}

TEST_F(BoardTest, AccessorsAndSetters) {
    Board& b = board();
    b.resetBoard();
    useCrazyhouseRules(b);
    play(b, {"e2e4"});
    const std::uint64_t key = b.hashKey;
    for (Colour c : {kWhite, kBlack}) {
        // Set again on each pass, since setSideToMove cleared it on the one before.
        b.epSquare = sq("e3");
        b.setSideToMove(c);
        EXPECT_EQ(b.sideToMove, c);
        EXPECT_EQ(b.epSquare, kNoEpSquare);  // always cleared
        b.engineColour = c;
        EXPECT_EQ(b.engineColour, c);
    }
    EXPECT_EQ(b.hashKey, key);  // neither colour setter touches the key
    b.clockMs[kWhite] = 1230;
    b.clockMs[kBlack] = 4560;
    EXPECT_EQ(b.clockMs[kWhite], 1230);
    EXPECT_EQ(b.clockMs[kBlack], 4560);
    freezeClock(777);
    b.stampClock();
    unfreezeClock();
    EXPECT_EQ(b.clockStamp, 777.0);
    b.inCheck[b.ply] = 1;
    EXPECT_EQ(b.inCheck[b.ply], 1);
    EXPECT_EQ(b.occupied(), b.byColour[0] | b.byColour[1]);
}

TEST_F(BoardTest, PieceSquareIsKeptByDifference) {
    // Fill the tables with distinct values so that every term shows.
    static int saved[2][7][64];
    // The tables are global, so they are saved here and put back at the end for the tests that
    // follow. The filling values do not collide: types lie 64 apart and squares 3 apart, and the
    // first common multiple, 192, would need squares 64 apart. A White pawn on e4 gets 64 + 35 * 3
    // + 1 = 170.
    std::memcpy(saved, pieceSquareTable, sizeof saved);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 7; ++t)
            for (int s = 0; s < 64; ++s) pieceSquareTable[c][t][s] = (c * 7 + t) * 64 + s * 3 + 1;
    Board& b = board();
    b.resetBoard();
    useCrazyhouseRules(b);
    // The reset starts the sum at 0 instead of adding up the tables, so the field holds the change
    // since the initial position.
    EXPECT_EQ(b.pieceSquare, 0);
    // Covers a double step, a capture, a quiet move and the drop of the captured pawn, each of
    // which adds or removes different terms.
    play(b, {"e2e4", "d7d5", "e4d5", "g8f6", "P@e6"});
    const int expected = pieceSquareFromScratch(b);
    // Guards against a comparison of 0 with 0, which would pass even if no move updated the sum.
    EXPECT_NE(expected, 0);
    EXPECT_EQ(b.pieceSquare, expected);
    expectConsistent(b);
    for (int i = 0; i < 5; ++i) b.unmakeMove();
    EXPECT_EQ(b.pieceSquare, 0);
    std::memcpy(pieceSquareTable, saved, sizeof saved);
}

// Each case breaks a single field of a fresh board, so the report has to name that field.
TEST_F(BoardTest, VerifyReportsTheFirstMismatch) {
    struct Case {
        const char* name;
        void (*spoil)(Board&);
        const char* expectedStart;
    };
    // The indices follow from colour and square: e4 is 4 * 8 + 3 = 35, e5 is 36, White is 0 and
    // Black is 1.
    const Case cases[] = {
        {"square", [](Board& b) { b.squares[sq("e4")] = kQueen; }, "squares[35]"},
        {"attack count", [](Board& b) { ++b.attackCount[kBlack][sq("e5")]; }, "attackCount[1][36]"},
        {"rotated", [](Board& b) { b.occupiedA1H8 ^= 1; }, "occupiedA1H8"},
        {"king square", [](Board& b) { b.kingSquare[kWhite] = sq("d1"); }, "kingSquare[0]"},
        {"holding", [](Board& b) { b.holdings[kWhite][kKing] = 1; }, "holdings[0]"},
        {"en passant", [](Board& b) { b.epSquare = sq("e4"); }, "epSquare"},
    };
    for (const Case& c : cases) {
        Board& b = board();
        b.resetBoard();
        useCrazyhouseRules(b);
        c.spoil(b);
        char why[kVerifyTextSize] = "";
        EXPECT_FALSE(verifyBoard(b, why)) << c.name;
        // Only the start of the text is compared, which leaves the wording after the field name
        // free. An empty report fails as well.
        EXPECT_EQ(std::strncmp(why, c.expectedStart, std::strlen(c.expectedStart)), 0) << c.name << ": " << why;
    }
}

TEST_F(BoardTest, SetupPositionBuildsConsistentBoards) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The text gives placement, optional hands in brackets, side to move, castling rights and
    // en-passant square. The last two refusals are for a king in hand and for a side letter other
    // than w or b.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", true},
        {"4k3/8/8/3pP3/8/8/8/4K3[QNpp] w - d6", true},
        {"3rk3/8/8/8/8/8/8/3Q~K3 b - -", true},
        {"4k3/8/8/8/8/8/8/8 w - -", false},   // no White king
        {"4k3/8/8/8/8/8/8/4K4 w - -", false}, // rank too long
        {"4k3/8/8/8/8/8/8/4K3[K] w - -", false},
        {"4k3/8/8/8/8/8/8/4K3 x - -", false},
    };
    for (const Case& c : cases) {
        Board& b = board();
        EXPECT_EQ(setupPosition(b, c.text), c.ok) << c.text;
        // After a refusal the contents of the board are left unchecked, so a caller can't count on
        // them.
        if (c.ok) expectConsistent(b);
    }
    Board& b = board();
    // Set up afresh, because the loop ended on a refused text. In the brackets capitals are
    // White's and small letters Black's, so QNpp is a White queen and knight and two Black pawns.
    ASSERT_TRUE(setupPosition(b, "4k3/8/8/3pP3/8/8/8/4K3[QNpp] w - d6"));
    EXPECT_EQ(b.holdings[kWhite][kQueen], 1);
    EXPECT_EQ(b.holdings[kWhite][kKnight], 1);
    EXPECT_EQ(b.holdings[kBlack][kPawn], 2);
    EXPECT_EQ(b.epSquare, sq("d6"));
    EXPECT_EQ(b.sideToMove, kWhite);
    ASSERT_TRUE(setupPosition(b, "3rk3/8/8/8/8/8/8/3Q~K3 b - -"));
    // The ~ after a piece marks it as promoted, so the queen's square d1 is the one bit set.
    EXPECT_EQ(b.promoted, squaresOf({"d1"}));
    EXPECT_EQ(b.sideToMove, kBlack);
}

}  // namespace
