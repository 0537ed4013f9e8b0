// Self-play bughouse games: the pieces a capture passes to the other board,
// the end rules on small positions, and played games at a tiny node count
// (fixed by seed and index, every man of the two sets kept between the two
// boards and four hands, records flagged, filtered and scored for the team of
// their side to move).
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/score.h"
#include "board/verify.h"
#include "eval/strong/eval.h"
#include "search/search.h"
#include "datagen/bughouse.h"
#include "datagen/record.h"
#include "datagen_fixture.h"
#include "movegen/legality.h"
#include "notation/fen.h"
#include "search/strong/order.h"
#include "support/coords.h"
#include "support/legal.h"

namespace datagentest {
namespace {

class Bughouse : public DatagenTest {
protected:
    static SelfPlaySettings tiny() {
        SelfPlaySettings s;
        s.nodes = 300;
        return s;
    }

    static std::unique_ptr<BughouseBoards> boardsOf(const char* a, const char* b) {
        auto boards = std::make_unique<BughouseBoards>();
        const char* fens[2] = {a, b};
        for (int x : {kBoardA, kBoardB}) {
            Board& board = boards->board[x];
            useBughouseRules(board);
            board.resetBoard();
            EXPECT_EQ(readFen(board, fens[x]), FenResult::Ok) << fens[x];
        }
        return boards;
    }

    // A board's hands as letters, White's (QRBNP) then Black's (qrbnp).
    static std::string handText(const Board& b) {
        static constexpr PieceType kOrder[5] = {kQueen, kRook, kBishop, kKnight, kPawn};
        std::string text;
        for (Colour c : {kWhite, kBlack})
            for (int i = 0; i < 5; ++i) text.append(std::size_t(b.holdings[c][kOrder[i]]), "QRBNPqrbnp"[c * 5 + i]);
        return text;
    }
};

struct PassCase {
    const char* a;
    const char* b;
    const char* moves;  // "A:e4d5 B:d5e3 ...", each legal on its board
    const char* handsA;
    const char* handsB;
    const char* promotedA;  // squares marked promoted on A afterwards
};

TEST_F(Bughouse, ACaptureGoesToThePartnerOnTheOtherBoard) {
    const char* quietA = "4k3/8/8/8/8/8/8/4K3[] w - - 0 1";
    const char* quietB = "4k3/8/8/8/8/8/8/4K3[] b - - 0 1";
    const PassCase cases[] = {
        // White on A takes a knight: Black on B gets it.
        {"4k3/8/8/3n4/4P3/8/8/4K3[] w - - 0 1", quietB, "A:e4d5", "", "n", ""},
        // Black on A takes a rook: White on B gets it.
        {"4k3/8/8/3b4/8/8/6R1/4K3[] b - - 0 1", quietB, "A:d5g2", "", "R", ""},
        // White on B takes a bishop: Black on A; Black on B takes a queen: White on A.
        {quietA, "4k3/8/8/3b4/4P3/8/8/4K3[] w - - 0 1", "B:e4d5", "b", "", ""},
        {quietA, "4k3/8/8/3n4/8/4Q3/8/4K3[] b - - 0 1", "B:d5e3", "Q", "", ""},
        // A promoted queen goes over as a pawn, and its mark is gone.
        {"4k3/8/8/3q~4/4P3/8/8/4K3[] w - - 0 1", quietB, "A:e4d5", "", "p", ""},
        // The pawn taken en passant.
        {"4k3/8/8/3pP3/8/8/8/4K3[] w - d6 0 1", quietB, "A:e5d6", "", "p", ""},
        // A capture that promotes passes the rook; the new queen is marked,
        // and taken back it passes a pawn.
        {"rk6/1P6/8/8/8/8/8/4K3[] w - - 0 1", quietB, "A:b7a8q", "", "r", "a8"},
        {"rk6/1P6/8/8/8/8/8/4K3[] w - - 0 1", quietB, "A:b7a8q A:b8a8", "", "Pr", ""},
        // The mark follows a promoted piece's moves.
        {"4k3/8/8/1r6/8/8/8/Q~3K3[] w - - 0 1", quietB, "A:a1a5", "", "", "a5"},
        {"4k3/8/8/1r6/8/8/8/Q~3K3[] w - - 0 1", quietB, "A:a1a5 A:b5a5", "", "P", ""},
        // A drop or a quiet move passes nothing.
        {"4k3/8/8/8/8/8/8/4K3[N] w - - 0 1", quietB, "A:N@c6 A:e8d7", "", "", ""},
    };
    for (const PassCase& c : cases) {
        const auto boards = boardsOf(c.a, c.b);
        std::istringstream moves(c.moves);
        std::string word;
        while (moves >> word) {
            const int x = word[0] == 'A' ? kBoardA : kBoardB;
            const Move m = qmtest::findLegalMove(boards->board[x], word.substr(2));
            ASSERT_TRUE(isRealMove(m)) << word << " in " << c.a << " / " << c.b;
            makeBughouseMove(*boards, x, m);
        }
        EXPECT_EQ(handText(boards->board[kBoardA]), c.handsA) << c.moves << " in " << c.a;
        EXPECT_EQ(handText(boards->board[kBoardB]), c.handsB) << c.moves << " in " << c.a;
        EXPECT_EQ(boards->board[kBoardA].promoted, qmtest::squareSet(c.promotedA)) << c.moves << " in " << c.a;
        char why[kVerifyTextSize];
        for (const Board& b : boards->board) EXPECT_TRUE(verifyBoard(b, why)) << why << ": " << c.moves;
    }
}

struct EndCase {
    const char* name;
    const char* a;
    const char* b;
    int waitedA, waitedB;
    bool over;
    GameEnd end;      // when over
    int team1Result;  // when over
    int board;        // when not over: the board that must move, -1 either
};

TEST_F(Bughouse, TheEndRulesTellAMateFromAWait) {
    const char* quietW = "4k3/8/8/8/8/8/8/4K3[] w - - 0 1";
    const char* quietB = "4k3/8/8/8/8/8/8/4K3[] b - - 0 1";
    // White mated by a queen at the king's side: no drop could come between.
    const char* contactMate = "4k3/8/8/8/8/7p/6q1/7K[QRN] w - - 0 1";
    // Smothered by a knight, White and Black.
    const char* knightMateW = "4k3/8/8/8/8/8/5nPP/6RK[P] w - - 0 1";
    const char* knightMateB = "6rk/5Npp/8/8/8/8/8/4K3[] b - - 0 1";
    // A back-rank check a dropped piece could block: with nothing in hand
    // White waits, with a knight in hand it drops.
    const char* blockableW = "4k3/8/8/8/8/8/6PP/r6K[] w - - 0 1";
    const char* blockableWithKnight = "4k3/8/8/8/8/8/6PP/r6K[N] w - - 0 1";
    // No move and no check.
    const char* boxedW = "4k3/8/8/8/8/1q6/8/K7[] w - - 0 1";
    const char* boxedB = "k7/8/1Q6/8/8/8/8/4K3[] b - - 0 1";
    const EndCase cases[] = {
        {"both move", quietW, quietB, 0, 0, false, GameEnd::MoveCap, 0, -1},
        {"White on A mated: team 1 loses", contactMate, quietB, 0, 0, true, GameEnd::Mate, -1, 0},
        {"White on B mated: team 2 loses", quietW, knightMateW, 0, 0, true, GameEnd::Mate, 1, 0},
        {"Black on B mated: team 1 loses", quietW, knightMateB, 0, 0, true, GameEnd::Mate, -1, 0},
        {"Black on A mated: team 2 loses", knightMateB, quietW, 0, 0, true, GameEnd::Mate, 1, 0},
        {"a blockable check waits", blockableW, quietB, 0, 0, false, GameEnd::MoveCap, 0, kBoardB},
        {"a piece in hand blocks it", blockableWithKnight, quietB, 0, 0, false, GameEnd::MoveCap, 0, -1},
        {"no move without check waits", quietW, boxedB, 0, 0, false, GameEnd::MoveCap, 0, kBoardA},
        {"a wait within the bound", boxedW, quietB, 29, 0, false, GameEnd::MoveCap, 0, kBoardB},
        {"a wait at the bound loses", boxedW, quietB, 30, 0, true, GameEnd::Stuck, -1, 0},
        {"a wait on B at the bound loses", quietW, boxedB, 0, 30, true, GameEnd::Stuck, -1, 0},
        {"both stuck: A waited longer", blockableW, boxedW, 5, 0, true, GameEnd::Stuck, -1, 0},
        {"both stuck: B waited longer", blockableW, boxedW, 0, 3, true, GameEnd::Stuck, 1, 0},
        {"both stuck at once, two teams: a draw", boxedW, blockableW, 2, 2, true, GameEnd::Stuck, 0, 0},
        {"both stuck at once, one team: it loses", boxedW, boxedB, 2, 2, true, GameEnd::Stuck, -1, 0},
    };
    for (const EndCase& c : cases) {
        const auto boards = boardsOf(c.a, c.b);
        const int waited[2] = {c.waitedA, c.waitedB};
        const BughouseStep step = judgeBoards(*boards, waited, 30);
        EXPECT_EQ(step.over, c.over) << c.name;
        if (c.over) {
            EXPECT_EQ(step.end, c.end) << c.name;
            EXPECT_EQ(step.team1Result, c.team1Result) << c.name;
        } else {
            EXPECT_EQ(step.board, c.board) << c.name;
        }
    }
}

// A side without a move that a piece could help waits while only the other
// board moves, and loses at the bound unless a piece comes (the bound is
// short here: 4 plies).
TEST_F(Bughouse, AWaitEndsWithAPieceOrALossAtTheBound) {
    // White on A, in a back-rank check, can block with any piece but a pawn.
    const char* waiting = "4k3/8/8/8/8/8/6PP/r6K[] w - - 0 1";
    const struct {
        const char* b;
        bool helped;
    } cases[] = {
        // Kings and pawns on B: nothing but pawns can come over, and no
        // pawn drops onto the first rank.
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3[] w - - 0 1", false},
        // Black on B takes the knight that attacks its own: White on A gets it.
        {"4k3/8/8/3n4/8/4N3/8/4K3[] b - - 0 1", true},
    };
    BughouseSettings rules;
    rules.waitPlies = 4;
    for (const auto& c : cases) {
        const auto boards = boardsOf(waiting, c.b);
        std::vector<int> movedBoards;
        BughouseObservers observers;
        observers.moved = [&](const BughouseBoards&, int x, Move) { movedBoards.push_back(x); };
        GameRandom random(1, 0);
        std::vector<PositionRecord> records;
        const BughouseOutcome o = playBughouseBoards(ctx(), tiny(), rules, *boards, random, 0, records, observers);
        ASSERT_FALSE(movedBoards.empty()) << c.b;
        EXPECT_EQ(movedBoards[0], kBoardB) << c.b;
        if (c.helped) {
            EXPECT_NE(std::find(movedBoards.begin(), movedBoards.end(), kBoardA), movedBoards.end()) << c.b;
        } else {
            EXPECT_EQ(movedBoards, std::vector<int>(4, kBoardB)) << c.b;
            EXPECT_EQ(o.end, GameEnd::Stuck);
            EXPECT_EQ(o.team1Result, -1);
        }
    }
}

// The men of the two sets, by type (pawn .. king), over both boards and the
// four hands, a promoted piece counted as the pawn it was.
std::array<int, 7> menOfBothSets(const BughouseBoards& boards) {
    std::array<int, 7> men{};
    for (const Board& b : boards.board) {
        for (Square s = 0; s < 64; ++s)
            if (b.squares[s] != kEmpty) ++men[(b.promoted & squareBit(s)) ? kPawn : b.squares[s]];
        for (Colour c : {kWhite, kBlack})
            for (PieceType t = kPawn; t <= kQueen; ++t) men[t] += b.holdings[c][t];
    }
    return men;
}

// Played games: every man of the two sets stays on a board or in a hand, and
// the boards move in a drawn order, neither in turn nor one alone.
TEST_F(Bughouse, EveryManStaysInPlayAfterEveryMove) {
    const std::array<int, 7> sets = {0, 32, 8, 8, 8, 4, 4};
    for (std::uint32_t game = 0; game < 2; ++game) {
        std::vector<PositionRecord> records;
        int moves[2] = {0, 0};
        int passed = 0;  // moves after which a hand held a piece
        int last = -1, repeats = 0, switches = 0;
        BughouseObservers observers;
        observers.moved = [&](const BughouseBoards& boards, int x, Move) {
            ++moves[x];
            if (last >= 0) (x == last ? repeats : switches) += 1;
            last = x;
            ASSERT_EQ(menOfBothSets(boards), sets) << "game " << game << " after move " << moves[0] + moves[1];
            char why[kVerifyTextSize];
            for (const Board& b : boards.board) ASSERT_TRUE(verifyBoard(b, why)) << why;
            passed += handText(boards.board[kBoardA]) != "" || handText(boards.board[kBoardB]) != "";
        };
        const BughouseOutcome o = playBughouseGame(ctx(), tiny(), BughouseSettings{}, 5, game, records, observers);
        EXPECT_GT(moves[kBoardA], 0) << game;
        EXPECT_GT(moves[kBoardB], 0) << game;
        EXPECT_GT(passed, 0) << "game " << game << " passed no piece";
        EXPECT_GT(repeats, 0) << game;
        EXPECT_GT(switches, 0) << game;
        // The outcome's plies are the boards' own, the random start included.
        EXPECT_GE(o.plies[kBoardA], moves[kBoardA]);
        EXPECT_GE(o.plies[kBoardB], moves[kBoardB]);
        EXPECT_LE(o.plies[kBoardA] - moves[kBoardA], tiny().maxRandomPlies);
        EXPECT_LE(o.plies[kBoardB] - moves[kBoardB], tiny().maxRandomPlies);
    }
}

TEST_F(Bughouse, AGameIsFixedByItsSeedAndIndex) {
    const SelfPlaySettings settings = tiny();
    std::vector<PositionRecord> first, again, otherGame;
    const BughouseOutcome a = playBughouseGame(ctx(), settings, BughouseSettings{}, 3, 5, first);
    playBughouseGame(ctx(), settings, BughouseSettings{}, 3, 6, otherGame);  // leaves its tables behind
    const BughouseOutcome b = playBughouseGame(ctx(), settings, BughouseSettings{}, 3, 5, again);
    ASSERT_GT(first.size(), 0u);
    ASSERT_EQ(first.size(), again.size());
    EXPECT_EQ(std::memcmp(first.data(), again.data(), first.size() * sizeof(PositionRecord)), 0);
    EXPECT_EQ(a.plies[kBoardA], b.plies[kBoardA]);
    EXPECT_EQ(a.plies[kBoardB], b.plies[kBoardB]);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.team1Result, b.team1Result);
    EXPECT_TRUE(otherGame.size() != first.size() ||
                std::memcmp(first.data(), otherGame.data(), first.size() * sizeof(PositionRecord)) != 0);
}

TEST_F(Bughouse, TheFilterLeavesOutAStuckSidesScore) {
    // White to move; a stuck score is the search's knowledge that a side has
    // no move until a piece comes.
    const char* quiet = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R[] w KQkq - 2 3";
    const struct {
        int score;
        bool kept;
    } cases[] = {
        {35, true},
        {kStrongEvalBound, true},           // the evaluation's own bound is still a judgement
        {-kStrongEvalBound, true},
        {-kBughouseStuck - 10, false},      // the opponent stuck after the line
        {kBughouseStuck + 10, false},       // this side stuck
        {mateScore(3), false},              // and the crazyhouse filter still holds
    };
    auto b = boardsOf(quiet, quiet);
    const Move m = qmtest::findLegalMove(b->board[kBoardA], "f1c4");
    ASSERT_TRUE(isRealMove(m));
    for (const auto& c : cases)
        EXPECT_EQ(keepsBughousePosition(b->board[kBoardA], 20, c.score, m, tiny()), c.kept) << c.score;
}

TEST_F(Bughouse, KeptRecordsAreFlaggedFilteredAndScoredForTheTeam) {
    const SelfPlaySettings settings = tiny();
    int overfullGames = 0;
    for (std::uint32_t game = 0; game < 3; ++game) {
        std::vector<PositionRecord> records;
        std::vector<int> teams;
        int overfull = 0;
        BughouseObservers observers;
        observers.kept = [&](int x, const Board& b, Move best, const PositionRecord* r) {
            EXPECT_GE(b.ply - 1, settings.firstKeptPly);
            EXPECT_FALSE(sideToMoveInCheck(b));
            EXPECT_FALSE(isCaptureMove(b, best));
            EXPECT_EQ(movePromotion(best), kEmpty);
            if (r == nullptr) {
                ++overfull;
                EXPECT_GT(popCount(b.occupied()), kRecordMen);
                return;
            }
            teams.push_back(teamOf(x, b.sideToMove));
            const RecordPosition p = decodeRecord(*r);
            EXPECT_TRUE(p.bughouse);
            EXPECT_EQ(p.ply, b.ply - 1);
            EXPECT_EQ(p.game, game);
            EXPECT_FALSE(isMateScore(p.score));
            const auto again = boardOf(recordFen(p).c_str(), Rules::Bughouse);
            EXPECT_EQ(std::memcmp(again->squares, b.squares, sizeof b.squares), 0) << recordFen(p);
            EXPECT_EQ(again->byColour[kWhite], b.byColour[kWhite]) << recordFen(p);
            EXPECT_EQ(again->promoted, b.promoted) << recordFen(p);
            EXPECT_EQ(std::memcmp(again->holdings, b.holdings, sizeof b.holdings), 0) << recordFen(p);
            EXPECT_EQ(again->sideToMove, b.sideToMove);
        };
        const BughouseOutcome o = playBughouseGame(ctx(), settings, BughouseSettings{}, 7, game, records, observers);
        ASSERT_EQ(records.size(), teams.size());
        EXPECT_GT(records.size(), 0u) << "game " << game << " kept nothing";
        EXPECT_EQ(o.tooManyMen, overfull);
        overfullGames += overfull > 0;
        // Only a draw's ends have no winner (a stuck end may be one only
        // when two waits begin together, which no game reaches).
        if (o.end == GameEnd::Repetition || o.end == GameEnd::MoveCap)
            EXPECT_EQ(o.team1Result, 0);
        else
            EXPECT_NE(o.team1Result, 0);
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].bytes[38] & kRecordBughouseFlag, kRecordBughouseFlag);
            EXPECT_EQ(decodeRecord(records[i]).result, teams[i] == 1 ? o.team1Result : -o.team1Result) << i;
        }
    }
    // These games reach boards the record cannot hold (game 2 of seed 7 does
    // three times), so the count above was put to the test.
    EXPECT_GT(overfullGames, 0);
}

}  // namespace
}  // namespace datagentest
