// Pseudo-legal generators: order, coverage of the rules, end marks and list
// capacity.
#include <algorithm>
#include <random>

#include "helpers.h"

namespace mgtest {
namespace {

using Texts = std::vector<std::string>;

// Each helper refills the list, runs one generator on the shared board and returns the moves as
// text, leaving their count in n. A test can index from the end of the latest list, but the next
// helper call overwrites both list and n.
class Generators : public BoardTest {
protected:
    // Fills the list with a recognisable pattern so that the end mark and any
    // stray writes show.
    static constexpr Move kFiller = 0x00654321;
    // Covers the spare slots too, so nothing from an earlier call can pass for a fresh result.
    void fill() { std::fill(std::begin(list), std::end(list), kFiller); }
    Texts captures() {
        fill();
        n = generateCaptures(board, list);
        return texts(list, n);
    }
    Texts quiet() {
        fill();
        // A test that changes targets beforehand gets its list ordered by the changed table.
        n = generateNonCaptures(board, list, targets);
        return texts(list, n);
    }
    Texts under() {
        fill();
        n = generateUnderpromotions(board, list);
        return texts(list, n);
    }
    bool contains(const Texts& t, const std::string& m) { return std::find(t.begin(), t.end(), m) != t.end(); }
    // The eight slots beyond kMaxMoves let a small overrun show as changed filler instead of
    // damaging the members behind the array.
    Move list[kMaxMoves + 8];
    int n = 0;
};

TEST_F(Generators, InitialPositionOrder) {
    EXPECT_EQ(captures(), Texts{});
    EXPECT_EQ(under(), Texts{});
    // The d and e pawns lead, single steps before double steps. The knights follow, and the other
    // six pawns close the list in the same pattern.
    EXPECT_EQ(quiet(), (Texts{"d2d3", "e2e3", "d2d4", "e2e4", "b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3",
                              "c2c3", "f2f3", "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "f2f4", "g2g4", "h2h4"}));
}

TEST_F(Generators, BlackInitialPositionOrder) {
    setup("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    // White's list mirrored by rank with the files in the same order: d2d3 becomes d7d6 and b1a3
    // becomes b8a6.
    EXPECT_EQ(quiet(), (Texts{"d7d6", "e7e6", "d7d5", "e7e5", "b8a6", "b8c6", "g8f6", "g8h6", "a7a6", "b7b6",
                              "c7c6", "f7f6", "g7g6", "h7h6", "a7a5", "b7b5", "c7c5", "f7f5", "g7g5", "h7h5"}));
}

TEST_F(Generators, PromotionSplit) {
    setup("7r/6P1/8/8/8/8/8/K6k w - -");
    // Queen and knight promotions belong to the capture list even when the pawn only steps
    // forward, as in g7g8q. They are grouped by promotion piece, so both queen promotions come
    // before the first knight.
    EXPECT_EQ(captures(), (Texts{"g7g8q", "g7h8q", "g7g8n", "g7h8n"}));
    EXPECT_EQ(under(), (Texts{"g7g8r", "g7h8r", "g7g8b", "g7h8b"}));
    // The other two generators already list all four promotions on g8, so a g7 move here would be
    // a duplicate.
    for (const std::string& m : quiet()) EXPECT_NE(m.substr(0, 2), "g7") << m;
    // Black promotes onto rank 1 the same way, capturing towards the a-file first.
    setup("K6k/8/8/8/8/8/1p6/R1R5 b - -");
    EXPECT_EQ(captures(), (Texts{"b2b1q", "b2a1q", "b2c1q", "b2b1n", "b2a1n", "b2c1n"}));
    EXPECT_EQ(under(), (Texts{"b2b1r", "b2a1r", "b2c1r", "b2b1b", "b2a1b", "b2c1b"}));
}

TEST_F(Generators, CaptureOrderByPieceKind) {
    // Bishops, rooks, queens, knights, pawns, king; each kind by from-square.
    setup("k7/8/8/2p1p3/1n1Pn3/2QK4/6B1/8 w - -");
    // Squares are numbered file * 8 + rank, so the queen takes on b4 (11) before c5 (20). The pawn
    // takes towards the a-file first.
    EXPECT_EQ(captures(), (Texts{"g2e4", "c3b4", "c3c5", "d4c5", "d4e5", "d3e4"}));
}

// The flags say whether the quiet list must hold each castling move. That list is only
// pseudo-legal, so the generator itself has to reject attacked squares.
struct CastlingCase {
    const char* position;
    bool kingSide;
    bool queenSide;
};

TEST_F(Generators, Castling) {
    // On the queen side the king crosses d1 and lands on c1, so an attack on b1 does no harm,
    // while a piece on b1 still blocks the rook.
    const CastlingCase cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", true, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq -", true, false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk -", false, true},
        {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq -", false, false},   // in check
        {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQkq -", false, true},    // f1 attacked
        {"r3k2r/8/8/8/6r1/8/8/R3K2R w KQkq -", false, true},    // g1 attacked
        {"r3k2r/8/8/8/1r6/8/8/R3K2R w KQkq -", true, true},     // only b1 attacked
        {"r3k2r/8/8/8/2r5/8/8/R3K2R w KQkq -", true, false},    // c1 attacked
        {"r3k2r/8/8/8/3r4/8/8/R3K2R w KQkq -", true, false},    // d1 attacked
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq -", false, false},   // b1 and g1 occupied
        {"r3k2r/8/8/8/8/8/8/R3KB1R w KQkq -", false, true},     // f1 occupied
        {"r3k2r/8/8/8/8/8/8/R2QK2R w KQkq -", true, false},     // d1 occupied
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", true, true},
        {"r3k2r/8/8/4R3/8/8/8/R3K2R b KQkq -", false, false},   // in check
        {"r3k2r/8/8/1R6/8/8/8/R3K2R b KQkq -", true, true},     // only b8 attacked
        {"r3k2r/8/8/2R5/8/8/8/R3K2R b KQkq -", true, false},    // c8 attacked
        {"r3k2r/8/8/5R2/8/8/8/R3K2R b KQkq -", false, true},    // f8 attacked
        {"r3k2r/8/8/8/8/8/6p1/R3K2R w KQkq -", false, true},    // pawn on g2 attacks f1
        {"rn2k2r/8/8/8/8/8/8/R3K2R b KQkq -", true, false},     // b8 occupied
    };
    for (const CastlingCase& c : cases) {
        setup(c.position);
        const Texts moves = quiet();
        const bool white = board.sideToMove == kWhite;
        EXPECT_EQ(contains(moves, white ? "e1g1" : "e8g8"), c.kingSide) << c.position;
        EXPECT_EQ(contains(moves, white ? "e1c1" : "e8c8"), c.queenSide) << c.position;
        // King side before queen side, both after the other king steps.
        if (c.kingSide && c.queenSide) {
            // n was set by quiet() above, so these are the last two moves of the list.
            EXPECT_EQ(moves[n - 2], white ? "e1g1" : "e8g8");
            EXPECT_EQ(moves[n - 1], white ? "e1c1" : "e8c8");
        }
    }
}

TEST_F(Generators, EnPassantOnlyOntoEpSquare) {
    setup("4k3/8/8/2PpP3/8/8/8/4K3 w - d6");
    // Both pawns reach d6, but e5d6 heads towards the a-file and so comes first.
    EXPECT_EQ(captures(), (Texts{"e5d6", "c5d6"}));
    setup("4k3/8/8/2PpP3/8/8/8/4K3 w - -");
    // The black pawn still stands on d5, but without an ep square d6 is just an empty square.
    EXPECT_EQ(captures(), Texts{});
    // The ep square is the only empty square a pawn may capture onto.
    setup("4k3/8/8/2PpP3/8/8/8/4K3 w - f6");
    // No black pawn stands on f5 here, so the move comes from the ep square alone.
    EXPECT_EQ(captures(), Texts{"e5f6"});
    setup("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
    EXPECT_EQ(captures(), Texts{"d4e3"});
}

TEST_F(Generators, Drops) {
    // Nothing in hand: no drops.
    setup("4k3/8/8/8/8/8/8/4K3 w - -");
    for (const std::string& m : quiet()) EXPECT_EQ(m.find('@'), std::string::npos) << m;

    // Pawns only on ranks 2-7, pieces on every empty square, rook to queen.
    for (const char* pos : {"4k3/8/8/8/8/8/8/4K3[PRNBQ] w - -", "4k3/8/8/8/8/8/8/4K3[prnbq] b - -"}) {
        setup(pos);
        Texts moves = quiet();
        // A letter is added only when it differs from the last one, so a kind whose drops were
        // split by another kind would appear twice and fail the comparison below.
        std::vector<char> dropOrder;
        std::set<std::string> seen;
        for (const std::string& m : moves) {
            // In a drop such as N@a1 the piece letter is upper case for both colours, so the same
            // checks serve White and Black.
            if (m[1] != '@') continue;
            EXPECT_TRUE(seen.insert(m).second) << "duplicate " << m;
            if (dropOrder.empty() || dropOrder.back() != m[0]) dropOrder.push_back(m[0]);
            if (m[0] == 'P') {
                EXPECT_TRUE(m[3] >= '2' && m[3] <= '7') << m;
            }
        }
        // Six ranks of eight squares; the kings stand on the outer ranks and take none of them.
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto& m) { return m[0] == 'P'; }), 48);
        // All 64 squares less the two that hold the kings.
        for (char piece : {'R', 'N', 'B', 'Q'})
            EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [&](auto& m) { return m[0] == piece; }), 62);
        EXPECT_EQ(dropOrder, (std::vector<char>{'P', 'R', 'N', 'B', 'Q'})) << pos;
    }

    // A pawn in hand with only first- and last-rank squares empty: no pawn drop.
    setup("k1n1n1n1/pPpPpPpP/PpPpPpPp/pPpPpPpP/PpPpPpPp/pPpPpPpP/PpPpPpPp/1N1N1N1K[P] w - -");
    for (const std::string& m : quiet()) EXPECT_NE(m[1], '@') << m;
    setup("k1n1n1n1/pPpPpPpP/PpPpPpPp/pPpPpPpP/PpPpPpPp/pPpPpPpP/PpPpPpPp/1N1N1N1K[N] w - -");
    Texts moves = quiet();
    // The empty squares are a1, c1, e1, g1 and b8, d8, f8, h8, and a knight may be dropped on
    // each.
    EXPECT_EQ(std::count_if(moves.begin(), moves.end(), [](auto& m) { return m[1] == '@'; }), 8);
}

TEST_F(Generators, PreferredTargetsComeFirst) {
    setup("4k3/8/8/8/8/8/8/4K3[N] w - -");
    targets.squares[kWhite][kKnight][kHistoryDropKind] = bitOf[makeSquare(7, 7)] | bitOf[makeSquare(0, 0)];
    Texts moves = quiet();
    ASSERT_GE(moves.size(), 2u);
    // Preferred squares come out in square order, a1 (0) before h8 (63), whatever order the mask
    // was written in.
    EXPECT_EQ(moves[0], "N@a1");
    EXPECT_EQ(moves[1], "N@h8");
    // A drop listed early must not come again among the remaining ones.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "N@h8"), 1);
    // The king's steps never depend on the table.
    targets.squares[kWhite][kKing][kHistoryMoveKind] = ~Bitboard(0);
    // The knight preferences are still set, so the whole list must match the earlier one, order
    // included.
    EXPECT_EQ(quiet(), moves);
}

TEST_F(Generators, EndMarkAfterEveryList) {
    const char* positions[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "7r/6P1/8/8/8/8/8/K6k w - -",
        "4k3/8/8/8/8/8/8/4K3[PQ] b - -",
        "k7/P7/K7/8/8/8/8/8 b - -",
    };
    using Generator = int (*)(const Board&, MoveList);
    // The two-argument wrapper gives the quiet generator the same pointer type as the other two; a
    // lambda without captures converts to it.
    const Generator quietMoves = [](const Board& b, MoveList l) { return generateNonCaptures(b, l); };
    for (const char* pos : positions) {
        setup(pos);
        for (Generator g : {&generateCaptures, quietMoves, &generateUnderpromotions}) {
            fill();
            n = g(board, list);
            for (int i = 0; i < n; ++i) EXPECT_TRUE(isRealMove(list[i]));
            // The mark is set on top of whatever the slot held, so the filler's other bits
            // survive. With n at 0, as for captures in the initial position, it sits in list[0].
            EXPECT_EQ(list[n], kFiller | invalidMoveBit) << pos;
            EXPECT_EQ(list[n + 1], kFiller) << pos;
        }
    }
}

TEST_F(Generators, DroppedPawnMayDoublePush) {
    setup("4k3/8/8/8/8/8/8/4K3[P] w - -");
    // The pawn arrives by a drop and the king move hands the turn back, so the double step must
    // depend on the pawn's square, not on its history.
    ASSERT_TRUE(playLegalMoves(board, "P@e2 e8d8"));
    EXPECT_TRUE(contains(quiet(), "e2e4"));
    setup("4k3/8/8/8/8/8/8/4K3[p] b - -");
    ASSERT_TRUE(playLegalMoves(board, "P@c7 e1d1"));
    EXPECT_TRUE(contains(quiet(), "c7c5"));
}

// The three generators never list a move twice, and every move carries the
// fields the rest of the engine relies on.
TEST_F(Generators, ListsAreDisjointAndWellFormed) {
    // The fixed seed repeats the same number sequence in every run, so a failure can be
    // reproduced.
    std::mt19937 rng(7);
    for (int game = 0; game < 40; ++game) {
        placeInitialPosition(board);
        for (int ply = 0; ply < 60; ++ply) {
            std::vector<Move> all = pseudoLegalMoves(board);
            // The three lists are joined, so equal sizes rule out a repeat inside one list as well
            // as between two.
            std::set<Move> unique(all.begin(), all.end());
            ASSERT_EQ(unique.size(), all.size());
            for (Move m : all) {
                ASSERT_TRUE(isRealMove(m));
                ASSERT_NE(movePieceType(m), kEmpty);
                // A drop has no piece on a from-square to compare with.
                if (!isDrop(m)) {
                    ASSERT_EQ(board.squares[moveFrom(m)], movePieceType(m)) << coordinateText(m);
                }
                ASSERT_FALSE(board.byColour[board.sideToMove] & bitOf[moveTo(m)]) << coordinateText(m);
                if (movePromotion(m)) {
                    ASSERT_EQ(movePieceType(m), kPawn);
                }
            }
            std::vector<Move> legal = legalMoves(board);
            // Ends the game at mate or stalemate and keeps the remainder below from dividing by
            // zero.
            if (legal.empty()) break;
            board.makeMove(legal[rng() % legal.size()]);
        }
    }
}

// Many queens and every piece type in hand: the densest positions a search
// for many pseudo-legal moves has found, with nothing written past the mark.
// (The second leaves the enemy king attacked, so only its pseudo-legal moves
// are counted.)
TEST_F(Generators, CrowdedPositionStaysInsideTheBound) {
    struct Crowded {
        const char* position;
        bool enemyKingSafe;
    };
    const Crowded positions[] = {
        {"3Q1QBk/Q5Rp/2Q4Q/4Q3/1Q4Q1/3Q4/Q4Q2/K1Q4Q[PRNBQ] w - -", true},
        {"k1q4q/q4q2/3q4/1q4q1/4q3/2q4q/q5rP/3q1qbK[prnbq] b - -", true},
        {"Q4Q1k/2Q4Q/4Q3/1Q4Q1/3Q4/Q4Q2/2Q4Q/K3Q3[PRNBQ] w - -", false},
    };
    for (const Crowded& c : positions) {
        setup(c.position);
        EXPECT_EQ(kingAttackers(board, opposite(board.sideToMove)) == 0, c.enemyKingSafe) << c.position;
        // The fixture's helpers would refill the list and start at its front each time, but here
        // the three lists must lie end to end.
        std::fill(std::begin(list), std::end(list), kFiller);
        int total = generateCaptures(board, list);
        // Starting at list + total overwrites the previous end mark, so only the one after the
        // last list remains.
        total += generateNonCaptures(board, list + total);
        total += generateUnderpromotions(board, list + total);
        // The lower limit keeps the positions dense enough for the bound check to mean something.
        EXPECT_GT(total, 450) << c.position;
        EXPECT_LE(total, kPseudoLegalBound) << c.position;
        EXPECT_EQ(list[total], kFiller | invalidMoveBit);
        for (int i = total + 1; i < kMaxMoves + 8; ++i) ASSERT_EQ(list[i], kFiller) << c.position;
        if (c.enemyKingSafe) {
            std::vector<Move> legal = legalMoves(board);
            EXPECT_GT(legal.size(), 400u) << c.position;
            EXPECT_LE(int(legal.size()), total);
        }
    }
}

// A random search for crowded positions never exceeds the bound.
TEST_F(Generators, RandomCrowdedPositionsStayInsideTheBound) {
    std::mt19937 rng(11);
    // Four of the twelve letters are queens, so about a third of the draws give the piece with the
    // widest reach.
    const char* letters = "QQQQRRBBNNPP";
    int most = 0;
    for (int trial = 0; trial < 300; ++trial) {
        char grid[64];
        std::fill(grid, grid + 64, '.');
        grid[rng() % 64] = 'K';
        Square bk;
        do bk = rng() % 64; while (grid[bk] != '.');
        grid[bk] = 'k';
        // This is 4 to 19 attempts, not pieces: an occupied square or a pawn on an outer rank is
        // skipped without a new draw.
        int pieces = 4 + rng() % 16;
        for (int i = 0; i < pieces; ++i) {
            Square s = rng() % 64;
            char c = letters[rng() % 12];
            if (grid[s] != '.' || (c == 'P' && (rankOf(s) == 0 || rankOf(s) == 7))) continue;
            // A remainder of 0, about one draw in five, turns the letter to lower case and makes
            // the piece Black's.
            grid[s] = rng() % 5 ? c : char(c - 'A' + 'a');
        }
        std::string fen;
        for (int rank = 7; rank >= 0; --rank) {
            int gap = 0;
            for (int file = 0; file < 8; ++file) {
                char c = grid[makeSquare(file, rank)];
                if (c == '.') {
                    ++gap;
                    continue;
                }
                // Empty squares are written as a count before the next piece: a lone king on the
                // c-file gives 2K5, the 5 being added after the loop.
                if (gap) fen += char('0' + gap);
                gap = 0;
                fen += c;
            }
            if (gap) fen += char('0' + gap);
            if (rank) fen += '/';
        }
        fen += "[PRNBQ] w - -";
        setup(fen.c_str());
        std::fill(std::begin(list), std::end(list), kFiller);
        int total = generateCaptures(board, list);
        total += generateNonCaptures(board, list + total);
        total += generateUnderpromotions(board, list + total);
        ASSERT_LE(total, kPseudoLegalBound) << fen;
        ASSERT_EQ(list[total + 1], kFiller) << fen;
        most = std::max(most, total);
    }
    // Fails if the random positions were too thin to put the bound to any test.
    EXPECT_GT(most, 300);
}

}  // namespace
}  // namespace mgtest
