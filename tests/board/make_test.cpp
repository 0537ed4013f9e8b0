// Making and unmaking moves in both rule sets.
#include <cstring>

#include "board/hashkeys.h"
#include "helpers.h"
#include "core/settings.h"

namespace {

// A fixture for tests that make a move, undo it and make it again. The start functions return the
// one shared static board, so a second start within a test overwrites the first position.
class MakeTest : public BoardTest {
protected:
    // A null position means the initial one. The rule hooks are installed after the position is in
    // place and before any move is made.
    Board& startCrazyhouse(const char* position = nullptr) {
        Board& b = board();
        if (position)
            EXPECT_TRUE(setupPosition(b, position)) << position;
        else
            b.resetBoard();
        useCrazyhouseRules(b);
        return b;
    }
    Board& startBughouse(const char* position = nullptr) {
        Board& b = startCrazyhouse(position);
        // The crazyhouse hooks set a moment ago are replaced here, so the two starts differ in
        // their rules and not in the position.
        useBughouseRules(b);
        return b;
    }
    // Makes m, checks the Board, takes m back and checks that everything is
    // restored exactly; leaves the move made.
    void makeChecked(Board& b, Move m) {
        // Static because the record is large. Fields that copyPosition does not write keep old
        // contents here, which is harmless as long as sameBoard does not read them.
        static Board before;
        copyPosition(b, before);
        b.makeMove(m);
        // Checked while the move is still on the board, because a fault in the incremental updates
        // could cancel out once the move is undone.
        expectConsistent(b);
        b.unmakeMove();
        char why[kVerifyTextSize] = "";
        EXPECT_TRUE(sameBoard(before, b, why)) << std::hex << m << ": " << why;
        // Making the move a second time also shows that the undo left a board on which play can go
        // on.
        b.makeMove(m);
    }

public:
    // The fields sameBoard compares, without the large per-ply arrays.
    static void copyPosition(const Board& from, Board& to) {
        // This list must match what sameBoard compares. A field added there and left out here
        // would be compared with a stale value from an earlier call.
        std::memcpy(to.squares, from.squares, sizeof to.squares);
        std::memcpy(to.byColour, from.byColour, sizeof to.byColour);
        std::memcpy(to.byType, from.byType, sizeof to.byType);
        to.occupiedR90 = from.occupiedR90;
        to.occupiedA1H8 = from.occupiedA1H8;
        to.occupiedH1A8 = from.occupiedH1A8;
        std::memcpy(to.kingSquare, from.kingSquare, sizeof to.kingSquare);
        std::memcpy(to.attackCount, from.attackCount, sizeof to.attackCount);
        std::memcpy(to.holdings, from.holdings, sizeof to.holdings);
        std::memcpy(to.castling, from.castling, sizeof to.castling);
        to.epSquare = from.epSquare;
        to.promoted = from.promoted;
        to.sideToMove = from.sideToMove;
        to.ply = from.ply;
        to.hashKey = from.hashKey;
        to.material = from.material;
        to.pieceSquare = from.pieceSquare;
    }
};

TEST_F(MakeTest, PawnDoublePushFromTheInitialPosition) {
    static Board before;
    Board& b = startCrazyhouse();
    std::memcpy(&before, &b, sizeof b);
    // The returned 2 is the ply the move leads to, as the game starts at ply 1.
    EXPECT_EQ(b.makeMove(moveOn(b, "e2e4")), 2);

    EXPECT_EQ(b.epSquare, 34);  // e3, although no Black pawn can take
    EXPECT_EQ(b.hashKey, before.hashKey ^ pieceKey[kWhite][kPawn][sq("e2")] ^ pieceKey[kWhite][kPawn][sq("e4")] ^
                             epKey[kNoEpSquare] ^ epKey[34]);
    // The bishop on f1 gains c4, b5 and a6, the queen g4 and h5, and the pawn on e4 gains d5 and
    // f5. On d3 and f3 the count stays level, because the pawn's old attack is replaced by the
    // bishop's and the queen's.
    const Bitboard gained = squaresOf({"a6", "b5", "c4", "g4", "h5", "d5", "f5"});
    for (Square s = 0; s < 64; ++s) {
        EXPECT_EQ(b.attackCount[kWhite][s], before.attackCount[kWhite][s] + ((gained >> s) & 1)) << s;
        EXPECT_EQ(b.attackCount[kBlack][s], before.attackCount[kBlack][s]) << s;
    }
    // newAttacks is indexed by the ply after the move and holds what the moved pawn itself now
    // attacks. The lines opened for bishop and queen are left out.
    EXPECT_EQ(b.newAttacks[2], squaresOf({"d5", "f5"}));
    // The move word and the history entry are filed under the ply before the move, here 1, unlike
    // newAttacks.
    EXPECT_EQ(b.moves[1], makeMoveWord(sq("e2"), sq("e4"), kPawn));
    EXPECT_EQ(b.sideToMove, kBlack);
    EXPECT_EQ(b.history[1].captured, kEmpty);
    EXPECT_EQ(b.history[1].savedKey, before.hashKey);
    EXPECT_EQ(b.history[1].savedEpSquare, kNoEpSquare);
    EXPECT_EQ(b.material, 0);
    expectConsistent(b);

    b.unmakeMove();
    EXPECT_EQ(std::memcmp(b.squares, before.squares, sizeof b.squares), 0);
    EXPECT_EQ(std::memcmp(b.attackCount, before.attackCount, sizeof b.attackCount), 0);
    EXPECT_EQ(b.hashKey, before.hashKey);
    EXPECT_EQ(b.epSquare, kNoEpSquare);
    EXPECT_EQ(b.ply, 1);
    EXPECT_EQ(b.sideToMove, kWhite);
}

TEST_F(MakeTest, EnPassantCaptureAndItsUndo) {
    // Both rule sets must move the pieces alike and differ in the hand alone.
    for (bool bughouse : {false, true}) {
        Board& b = bughouse ? startBughouse() : startCrazyhouse();
        // a7a6 is a waiting move that lets White's pawn reach e5 before d7d5 passes it.
        play(b, {"e2e4", "a7a6", "e4e5", "d7d5"});
        ASSERT_EQ(b.epSquare, sq("d6"));
        const std::uint64_t key = b.hashKey;
        makeChecked(b, moveOn(b, "e5d6"));
        // The victim stands on d5, not on the destination d6, so the capture has to empty a third
        // square.
        EXPECT_EQ(b.squares[sq("d5")], kEmpty);
        EXPECT_EQ(b.squares[sq("d6")], kPawn);
        EXPECT_TRUE(b.byColour[kWhite] & bitOf[sq("d6")]);
        // Four moves bring the game to ply 5, where the capture is filed. The type has to be
        // recorded although d6 itself was empty.
        EXPECT_EQ(b.history[5].captured, kPawn);
        EXPECT_EQ(b.holdings[kWhite][kPawn], bughouse ? 0 : 1);
        // The captured pawn is worth 100 under both rule sets, whether or not it goes into the
        // hand.
        EXPECT_EQ(b.material, 100);
        EXPECT_EQ(b.epSquare, kNoEpSquare);
        // makeChecked left the capture on the board, so this undo returns to the position just
        // after d7d5.
        b.unmakeMove();
        EXPECT_EQ(b.squares[sq("d5")], kPawn);
        EXPECT_TRUE(b.byColour[kBlack] & bitOf[sq("d5")]);
        EXPECT_EQ(b.squares[sq("d6")], kEmpty);
        EXPECT_EQ(b.squares[sq("e5")], kPawn);
        EXPECT_EQ(b.epSquare, sq("d6"));
        EXPECT_EQ(b.hashKey, key);
        EXPECT_EQ(b.holdings[kWhite][kPawn], 0);
        expectConsistent(b);
    }
    // Black takes en passant as well.
    Board& b = startCrazyhouse();
    // For Black the victim lies one rank above the destination: after e4d3 the pawn to remove is
    // on d4.
    play(b, {"a2a3", "e7e5", "a3a4", "e5e4", "d2d4"});
    ASSERT_EQ(b.epSquare, sq("d3"));
    makeChecked(b, moveOn(b, "e4d3"));
    EXPECT_EQ(b.squares[sq("d4")], kEmpty);
    EXPECT_EQ(b.holdings[kBlack][kPawn], 1);
    b.unmakeMove();
    EXPECT_EQ(b.squares[sq("d4")], kPawn);
    EXPECT_EQ(b.squares[sq("e4")], kPawn);
}

TEST_F(MakeTest, CastlingMovesTheRookAndClearsRights) {
    struct Case {
        const char* move;
        Colour side;
        const char* rookFrom;
        const char* rookTo;
    };
    const Case cases[] = {
        {"e1g1", kWhite, "h1", "f1"},
        {"e1c1", kWhite, "a1", "d1"},
        {"e8g8", kBlack, "h8", "f8"},
        {"e8c8", kBlack, "a8", "d8"},
    };
    // The word has the origin in its low byte, the destination in the next and the piece type
    // above them. For e1g1 that is 0x20 = 32, 0x30 = 48 and 6 for the king; for e8c8 it is 0x27 =
    // 39 and 0x17 = 23.
    EXPECT_EQ(makeMoveWord(sq("e1"), sq("g1"), kKing), 0x00063020u);
    EXPECT_EQ(makeMoveWord(sq("e8"), sq("c8"), kKing), 0x00061727u);
    for (const Case& c : cases) {
        Board& b = startCrazyhouse(c.side == kWhite ? "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"
                                                    : "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
        const std::uint64_t key = b.hashKey;
        makeChecked(b, moveOn(b, c.move));
        // Adding 2 to the move text skips the origin, so "e1g1" + 2 reads as g1, while sq on the
        // whole text reads e1.
        EXPECT_EQ(b.squares[sq(c.move + 2)], kKing) << c.move;
        EXPECT_EQ(b.kingSquare[c.side], sq(c.move + 2));
        EXPECT_EQ(b.squares[sq(c.rookFrom)], kEmpty) << c.move;
        EXPECT_EQ(b.squares[sq(c.rookTo)], kRook) << c.move;
        EXPECT_EQ(b.castling[c.side][0] | b.castling[c.side][1], 0);
        // The side that did not castle must keep both rights; the bitwise AND is 1 only when both
        // flags are set.
        EXPECT_EQ(b.castling[1 - c.side][0] & b.castling[1 - c.side][1], 1);
        // The rook's new attacks less its old ones.
        Bitboard rookNow = pieceAttacks(b, kRook, sq(c.rookTo));
        // No bit may lie outside the rook's attacks, so squares newly next to the king are not
        // reported.
        EXPECT_EQ(b.newAttacks[2] & ~rookNow, 0u) << c.move;
        const std::uint64_t placement = pieceKey[c.side][kKing][sq(c.move)] ^ pieceKey[c.side][kKing][sq(c.move + 2)] ^
                                        pieceKey[c.side][kRook][sq(c.rookFrom)] ^
                                        pieceKey[c.side][kRook][sq(c.rookTo)];
        // Both of the mover's castling terms leave the key at once. No en-passant square exists
        // before or after, so no such term appears.
        EXPECT_EQ(b.hashKey, key ^ placement ^ castleKey[c.side][0] ^ castleKey[c.side][1]) << c.move;
        b.unmakeMove();
        EXPECT_EQ(b.squares[sq(c.move)], kKing);
        EXPECT_EQ(b.squares[sq(c.rookFrom)], kRook);
        EXPECT_EQ(b.castling[c.side][0] & b.castling[c.side][1], 1);
        EXPECT_EQ(b.hashKey, key);
    }
    // A right already lost toggles nothing when the king moves.
    Board& b = startCrazyhouse("r3k2r/8/8/8/8/8/8/R3K2R w Q -");
    const std::uint64_t key = b.hashKey;
    makeChecked(b, moveOn(b, "e1c1"));
    // Index 0 is the queen side. Toggling the king-side term as well would bring in a key for a
    // right this position does not have.
    EXPECT_EQ(b.hashKey ^ key,
              pieceKey[kWhite][kKing][sq("e1")] ^ pieceKey[kWhite][kKing][sq("c1")] ^
                  pieceKey[kWhite][kRook][sq("a1")] ^ pieceKey[kWhite][kRook][sq("d1")] ^ castleKey[kWhite][0]);
}

TEST_F(MakeTest, RookMovesAndRookCapturesClearRights) {
    struct Case {
        const char* position;
        const char* move;
        int rights[2][2];  // after the move, [colour][queen, king side]
    };
    // Expected rights list White first, each as queen side then king side. For a1b1 White's {0, 1}
    // means that the queen side is lost and the king side kept, while Black's {1, 1} is untouched.
    const Case cases[] = {
        // Captured on h8 with the king on e8: Black loses the king side; the
        // White rook left h1, so White loses its king side too.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "h1h8", {{1, 0}, {1, 0}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8", {{0, 1}, {0, 1}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h1", {{1, 0}, {1, 0}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "a8a1", {{0, 1}, {0, 1}}},
        // King already on f8, rights gone: the capture on h8 changes nothing.
        {"r4k1r/8/8/8/8/8/8/R3K2R w KQ -", "h1h8", {{1, 0}, {0, 0}}},
        // A rook leaving its corner without capturing.
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h5", {{1, 1}, {1, 0}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1b1", {{0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        Board& b = startCrazyhouse(c.position);
        const std::uint64_t key = b.hashKey;
        int lost[2][2];
        // Worked out before the move, while the old rights are still on the board: a right counts
        // as lost if it was held and the case expects it to be gone.
        for (int col = 0; col < 2; ++col)
            for (int side = 0; side < 2; ++side) lost[col][side] = b.castling[col][side] && !c.rights[col][side];
        const Move m = moveOn(b, c.move);
        // Read before the move as well, since afterwards the destination holds the capturing rook.
        const PieceType captured = b.squares[moveTo(m)];
        makeChecked(b, m);
        // After the move the turn has passed, so otherSide() is the player who moved and
        // sideToMove is the owner of any captured piece.
        std::uint64_t expected = key ^ pieceKey[b.otherSide()][kRook][moveFrom(m)] ^
                                 pieceKey[b.otherSide()][kRook][moveTo(m)];
        // The hand grows from 0 to 1, which toggles entry 1 alone; a count of 0 adds no term to
        // the key.
        if (captured) expected ^= pieceKey[b.sideToMove][captured][moveTo(m)] ^
                                  holdingKey[b.otherSide()][captured][1];
        for (int col = 0; col < 2; ++col)
            for (int side = 0; side < 2; ++side) {
                EXPECT_EQ(b.castling[col][side], c.rights[col][side]) << c.position << " " << c.move;
                if (lost[col][side]) expected ^= castleKey[col][side];
            }
        EXPECT_EQ(b.hashKey, expected) << c.position << " " << c.move;
    }
}

TEST_F(MakeTest, PromotionMarksThePieceAndItsCaptureGivesAPawn) {
    Board& b = startCrazyhouse("1r2k3/P7/8/8/8/8/8/4K3 w - -");
    const int material = b.material;
    makeChecked(b, moveOn(b, "a7b8q"));  // capture-promotion
    EXPECT_EQ(b.squares[sq("b8")], kQueen);
    EXPECT_EQ(b.promoted, squaresOf({"b8"}));
    EXPECT_EQ(b.holdings[kWhite][kRook], 1);
    // The rook brings 200, the pawn leaves with 100 and the queen arrives with 390, a gain of 490
    // in all.
    EXPECT_EQ(b.material, material + 200 - 100 + 390);
    // The new piece's attacks less a pawn's on b8 (a pawn on b8 attacks nothing).
    EXPECT_EQ(b.newAttacks[2], pieceAttacks(b, kQueen, sq("b8")));
    makeChecked(b, moveOn(b, "e8d7"));
    // The mark moves with the piece.
    makeChecked(b, moveOn(b, "b8b5"));
    EXPECT_EQ(b.promoted, squaresOf({"b5"}));
    // Capturing the promoted queen gives a pawn, not a queen.
    makeChecked(b, moveOn(b, "d7c6"));
    // A waiting move for White. Black's king stands on c6 beside the queen, which the board
    // accepts because makeMove does not test whether a king is attacked.
    makeChecked(b, moveOn(b, "e1e2"));
    makeChecked(b, moveOn(b, "c6b5"));
    EXPECT_EQ(b.holdings[kBlack][kPawn], 1);
    EXPECT_EQ(b.holdings[kBlack][kQueen], 0);
    EXPECT_EQ(b.promoted, 0u);
    // The last move is filed under ply - 1. Once the mark is off the board, this flag records that
    // the captured queen had been a pawn.
    EXPECT_TRUE(b.history[b.ply - 1].capturedPromoted);
    b.unmakeMove();
    EXPECT_EQ(b.holdings[kBlack][kPawn], 0);
    // The undo must bring back the queen with its mark. Without the mark, a later capture would
    // hand over a queen instead of a pawn.
    EXPECT_EQ(b.promoted, squaresOf({"b5"}));
    EXPECT_EQ(b.squares[sq("b5")], kQueen);
    while (b.ply > 1) b.unmakeMove();
    // Unwinding to ply 1 also undoes the promotion, so a pawn and not a queen must return to a7,
    // and the rook to b8.
    EXPECT_EQ(b.promoted, 0u);
    EXPECT_EQ(b.squares[sq("a7")], kPawn);
    EXPECT_EQ(b.squares[sq("b8")], kRook);
    EXPECT_EQ(b.material, material);
}

TEST_F(MakeTest, PromotedPieceCapturingKeepsItsMarkAndTheVictimsMarkIsTaken) {
    Board& b = startCrazyhouse("4k3/8/8/8/8/1q~6/8/Q~3K3 w - -");
    makeChecked(b, moveOn(b, "a1b2"));  // a quiet move of a promoted queen
    makeChecked(b, moveOn(b, "b3b2"));  // promoted takes promoted
    // The arriving mark lands on a square that is already marked. Toggling that bit once would
    // clear it, so the victim's mark has to go before the mover's is set.
    EXPECT_EQ(b.promoted, squaresOf({"b2"}));
    EXPECT_EQ(b.holdings[kBlack][kPawn], 1);
    b.unmakeMove();
    // Both marks return to their own squares although a single bit stood for them after the
    // capture.
    EXPECT_EQ(b.promoted, squaresOf({"b2", "b3"}));
    EXPECT_EQ(b.holdings[kBlack][kPawn], 0);
}

TEST_F(MakeTest, CrazyhouseCaptureAndDropKeepTheBalance) {
    Board& b = startCrazyhouse("4k3/8/8/3n4/4P3/8/8/4K3 w - -");
    const int material = b.material;
    makeChecked(b, moveOn(b, "e4d5"));
    EXPECT_EQ(b.holdings[kWhite][kKnight], 1);
    EXPECT_EQ(b.material, material + 192);  // the knight's value, once
    makeChecked(b, moveOn(b, "e8e7"));
    // Taken after Black's reply, so the difference checked below belongs to the drop alone.
    const std::uint64_t key = b.hashKey;
    const Move drop = makeDropWord(kKnight, sq("c3"));
    makeChecked(b, drop);
    EXPECT_EQ(b.holdings[kWhite][kKnight], 0);
    EXPECT_EQ(b.material, material + 192);  // dropping changes nothing
    // A dropped piece has no origin whose attacks could be subtracted, so its full set of knight
    // steps is new.
    EXPECT_EQ(b.newAttacks[b.ply], knightSteps[sq("c3")]);
    // The hand falls from 1 to 0, so entry 1 is toggled out. The two equal en-passant terms
    // cancel, which says that the square was unset before and after.
    EXPECT_EQ(b.hashKey, key ^ pieceKey[kWhite][kKnight][sq("c3")] ^ holdingKey[kWhite][kKnight][1] ^
                             epKey[kNoEpSquare] ^ epKey[kNoEpSquare]);
    b.unmakeMove();
    EXPECT_EQ(b.holdings[kWhite][kKnight], 1);
    EXPECT_EQ(b.hashKey, key);
}

TEST_F(MakeTest, BughouseCapturesLeaveHandsAlone) {
    Board& b = startBughouse("4k3/8/8/3n4/4P3/8/8/4K3[Nq] w - -");
    const int material = b.material;
    makeChecked(b, moveOn(b, "e4d5"));
    // White began with one knight in hand and has just taken another on d5. The count stays at 1,
    // where crazyhouse rules would make it 2.
    EXPECT_EQ(b.holdings[kWhite][kKnight], 1);
    EXPECT_EQ(b.holdings[kWhite][kPawn], 0);
    EXPECT_EQ(b.holdings[kBlack][kQueen], 1);
    EXPECT_EQ(b.material, material + 192);
    // Adding 1 to a square number goes up one rank on the same file, so e1 + 1 = 33 is e2.
    makeChecked(b, makeDropWord(kQueen, sq("e1") + 1));  // Q@e2
    EXPECT_EQ(b.holdings[kBlack][kQueen], 0);
    // A piece in hand already counts for its owner, so putting it on the board leaves the balance
    // alone.
    EXPECT_EQ(b.material, material + 192);
    makeChecked(b, moveOn(b, "e1e2"));  // king takes the dropped queen
    EXPECT_EQ(b.holdings[kWhite][kQueen], 0);
    // The balance moves by 390 for the lost queen, although White's hand receives nothing.
    EXPECT_EQ(b.material, material + 192 + 390);
    expectConsistent(b);  // under bughouse rules the material is checked too
}

TEST_F(MakeTest, DropsNeverTouchRightsOrPromotedMarks) {
    // The promoted rook on a1 stands on a castling corner, so one position tests the rights and
    // the marks together.
    Board& b = startCrazyhouse("r3k2r/8/8/8/8/8/8/R~3K2R[Pn] w KQkq -");
    const Bitboard promoted = b.promoted;
    ASSERT_EQ(promoted, squaresOf({"a1"}));
    makeChecked(b, makeDropWord(kPawn, sq("e4")));
    makeChecked(b, makeDropWord(kKnight, sq("f3")));  // gives check; the board does not care
    EXPECT_EQ(b.promoted, promoted);
    // The AND is 1 only if both flags are still set, so this covers all four rights after a drop
    // by each side.
    for (int c = 0; c < 2; ++c) EXPECT_EQ(b.castling[c][0] & b.castling[c][1], 1);
    EXPECT_EQ(b.holdings[kWhite][kPawn], 0);
    EXPECT_EQ(b.holdings[kBlack][kKnight], 0);
    // The knight drop is undone first and the pawn drop second, and each piece must return to its
    // own side's hand.
    b.unmakeMove();
    b.unmakeMove();
    EXPECT_EQ(b.holdings[kWhite][kPawn], 1);
    EXPECT_EQ(b.holdings[kBlack][kKnight], 1);
    EXPECT_EQ(b.epSquare, kNoEpSquare);
}

}  // namespace
