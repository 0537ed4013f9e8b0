// The partner's piece requests in the root move choice, and the tells that
// say which piece the engine needs or must not see given away.
#include "search/teamplay.h"
#include "search/classic/clock.h"

#include "notation/notation.h"
#include "search_fixture.h"
#include "support/coords.h"

namespace searchtest {
namespace {

using qmtest::sq;

class TeamPlayTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        // The move choices below are the classic profile's.
        chooseProfile(Profile::Classic);
        resetTeamPlay(ctx().teamPlay);
    }

    // A bughouse position searched as the move decision searches it: with
    // the rook, knight and pawn each side expects from the partners.
    Move searchBughouse(const char* fen, int depth, int& score, bool assumePieces = true) {
        // This must come before the hands are filled, because it copies gameBoard over
        // ctx().board. For the same reason searchToDepth can't be used here: its fresh copy would
        // drop the assumed pieces.
        setPosition(fen, "", false);
        resetCounters();
        editParams().sd = depth;
        ctx().signals.stopSearch = ctx().signals.searchAgain = ctx().signals.moveNow = false;
        // The assumed pieces go to both sides, on the search's board only. gameBoard keeps the
        // hands given in the FEN, so a line found by the search can drop a piece that nobody
        // really holds.
        if (assumePieces)
            for (Colour c : {kWhite, kBlack})
                for (PieceType t : {kRook, kKnight, kPawn}) ctx().board.addToHand(c, t);
        Move best = kNoMove;
        rootSearch(ctx(), 32, best, score);
        return best;
    }

    std::string moveText(Move m) {
        char text[kMoveTextSize];
        moveToText(m, text);
        return text;
    }
};

// White mates with N@f7 only with a knight it does not hold.
const char* const kKnightWouldMate = "6rk/6pp/8/8/8/8/8/1K6[] w - -";
// White, in double check, has Kf2 (mated by Black's rook in hand) and Kh2,
// after which only a knight Black does not hold mates (N@f3).
const char* const kKnightMatesUs = "k7/8/8/8/8/3pN1PP/4n3/r5Kb[r] w - -";

TEST_F(TeamPlayTest, AsksOnceForThePieceThatWouldMate) {
    int score = 0;
    // The FEN gives White an empty hand; the mating knight is one of the pieces searchBughouse
    // assumes.
    EXPECT_EQ(moveText(searchBughouse(kKnightWouldMate, 3, score)), "N@f7");
    EXPECT_GE(score, kDecisiveScore);
    EXPECT_EQ(qmtest::countOf(captured, "tellics ptell ++n\n"), 1) << captured;
    EXPECT_EQ(qmtest::countOf(captured, "tellics ptell I need a knight: with it I mate.\n"), 1);
    // "---" opens the tell about a piece to withhold, which has no place when White is the one who
    // mates.
    EXPECT_EQ(captured.find("---"), std::string::npos);

    // Told once a game, however often the decision searches again.
    advanceClock(kTellRepeatMs);
    captured.clear();
    // The clock has moved on by kTellRepeatMs and the output is empty again, so the silence comes
    // from what teamPlay remembers, not from the frozen clock.
    searchBughouse(kKnightWouldMate, 3, score);
    EXPECT_EQ(captured.find("ptell"), std::string::npos) << captured;

    resetTeamPlay(ctx().teamPlay);  // a new game
    captured.clear();
    searchBughouse(kKnightWouldMate, 3, score);
    EXPECT_EQ(qmtest::countOf(captured, "tellics ptell ++n\n"), 1) << captured;
}

// The mirror case. Both king moves lose, but after Kf2 Black mates with a rook it already holds,
// so no request could help. Kh2 loses only to the knight assumed for Black, and that is the piece
// to warn about.
TEST_F(TeamPlayTest, TellsWhichPieceNotToGiveAway) {
    int score = 0;
    EXPECT_EQ(moveText(searchBughouse(kKnightMatesUs, 5, score)), "g1h2");
    EXPECT_LE(score, -kDecisiveScore);
    EXPECT_EQ(qmtest::countOf(captured, "tellics ptell ---n\n"), 1) << captured;
    EXPECT_EQ(qmtest::countOf(captured, "tellics ptell No knights to my opponent please: a knight mates me.\n"), 1);
    EXPECT_EQ(captured.find("++"), std::string::npos);
}

TEST_F(TeamPlayTest, NoTellWithoutAMissingPiece) {
    struct Case {
        const char* name;
        const char* fen;
        bool bughouse;
    };
    const Case cases[] = {
        // The mate drops the knight White holds.
        {"knight in hand", "6rk/6pp/8/8/8/8/8/1K6[N] w - -", true},
        {"nothing decisive", "6k1/5ppp/8/8/8/8/5PPP/6K1[] w - -", true},
        {"crazyhouse", kKnightWouldMate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captured.clear();
        // Forgets earlier tells, so that a silent case is silent on its own account.
        resetTeamPlay(ctx().teamPlay);
        int score = 0;
        if (c.bughouse) {
            searchBughouse(c.fen, 3, score);
        } else {
            // searchBughouse would set bughouse rules and add pieces; this path keeps crazyhouse
            // rules and the hands of the FEN.
            setPosition(c.fen);
            searchToDepth(3, score);
        }
        EXPECT_EQ(captured.find("ptell"), std::string::npos) << captured;
    }
}

// onlyMissingDrop gets no board, just hands and a line, so the moves need not be playable in any
// position. kEmpty is the answer unless exactly one dropped piece is missing from the hand of the
// side asked about.
TEST_F(TeamPlayTest, OnlyMissingDropCountsTheRealHand) {
    const Move nf7 = makeDropWord(kKnight, sq("f7"));
    const Move nf3 = makeDropWord(kKnight, sq("f3"));
    const Move rg8 = makeDropWord(kRook, sq("g8"));
    const Move kh2 = makeMoveWord(sq("g1"), sq("h2"), kKing);
    const Move kg8 = makeMoveWord(sq("h8"), sq("g8"), kKing);
    struct Case {
        const char* name;
        int knightsHeld, rooksHeld;
        Colour side;
        std::vector<Move> line;
        PieceType expected;
    };
    // With White moving first, {nf7, kg8, rg8} has White dropping a knight and a rook. With an
    // empty hand both are missing, giving kEmpty; with a rook held only the knight is missing,
    // giving kKnight. For Black, {kh2, nf3} counts because the second move is Black's.
    const std::vector<Case> cases = {
        {"one knight missing", 0, 0, kWhite, {nf7}, kKnight},
        {"the knight is held", 1, 0, kWhite, {nf7}, kEmpty},
        {"two pieces missing", 0, 0, kWhite, {nf7, kg8, rg8}, kEmpty},
        {"one of two held", 0, 1, kWhite, {nf7, kg8, rg8}, kKnight},
        {"the opponent's drop", 0, 0, kBlack, {kh2, nf3}, kKnight},
        {"only the other side drops", 0, 0, kBlack, {nf7}, kEmpty},
        {"no line", 0, 0, kWhite, {}, kEmpty},
        {"a line cut by an end mark", 0, 0, kWhite, {kNoMove, nf7}, kEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Holdings hand = {};
        hand[c.side][kKnight] = c.knightsHeld;
        hand[c.side][kRook] = c.rooksHeld;
        // The kWhite argument is the side that makes the first move of the line; the moves
        // alternate from there.
        EXPECT_EQ(onlyMissingDrop(hand, c.side, kWhite, c.line.data(), int(c.line.size())), c.expected);
    }
}

TEST_F(TeamPlayTest, MovesThatHandAPieceOver) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        unsigned types;
        bool handsOver;
    };
    // The types form a bit mask, one bit per piece type; 0x3E sets bits 1 to 5.
    const unsigned knight = 1u << kKnight, all = 0x3Eu;
    // What counts is the piece the mover may lose, not the one it takes: Nxe5 dxe5 hands over a
    // knight, so a mask holding just the queen gives false. A king counts as a taker only if the
    // square is unguarded: with a pawn on d2 the rook on e3 is out of its reach.
    const Case cases[] = {
        {"capture into a recapture", "6k1/5ppp/3p4/4q3/8/5N2/5PPP/6K1[] w - -", "f3e5", knight, true},
        {"only other types forbidden", "6k1/5ppp/3p4/4q3/8/5N2/5PPP/6K1[] w - -", "f3e5", 1u << kQueen, false},
        {"capture of an unguarded piece", "6k1/5ppp/8/4q3/8/5N2/5PPP/6K1[] w - -", "f3e5", knight, false},
        {"quiet move onto an attacked square", "6k1/5ppp/3p4/8/8/5N2/5PPP/6K1[] w - -", "f3e5", knight, true},
        {"drop onto an attacked square", "6k1/5ppp/3p4/8/8/8/5PPP/6K1[N] w - -", "N@e5", knight, true},
        {"only the king attacks a guarded square", "8/8/8/8/8/5k2/3P4/4R1K1[] w - -", "e1e3", all, false},
        {"the king takes an unguarded piece", "8/8/8/8/8/5k2/8/4R2K[] w - -", "e1e3", 1u << kRook, true},
        {"a promoted pawn goes as a pawn", "1r4k1/P7/8/8/8/8/8/6K1[] w - -", "a7a8q", 1u << kPawn, true},
        {"a promoted pawn is no queen", "1r4k1/P7/8/8/8/8/8/6K1[] w - -", "a7a8q", 1u << kQueen, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPosition(c.fen, "", false);
        const Move m = findLegalMove(ctx().board, c.move);
        ASSERT_TRUE(isRealMove(m));
        // The key is compared before and after the call in place of the whole board.
        const std::uint64_t key = ctx().board.hashKey;
        EXPECT_EQ(moveHandsOver(ctx().board, m, c.types), c.handsOver);
        EXPECT_EQ(ctx().board.hashKey, key);  // the board is left as it was
    }
}

// The trade Nxe5 dxe5 wins a queen and gives up a knight, so one move can meet a wish and break a
// ban. The bias is the bonus for the first less the penalty for the second, each looked up by the
// strength of its request.
TEST_F(TeamPlayTest, RequestBiasByStrength) {
    setPosition("6k1/5ppp/3p4/4q3/8/5N2/5PPP/6K1[] w - -", "", false);
    const Move trade = findLegalMove(ctx().board, "f3e5");
    const Move quiet = findLegalMove(ctx().board, "h2h3");
    EXPECT_EQ(partnerRequestBias(ctx().board, trade), 0);  // nothing asked
    for (int strength = 1; strength <= 3; ++strength) {
        editPartner().told.forbids[kKnight] = strength;
        EXPECT_EQ(partnerRequestBias(ctx().board, trade), -kForbiddenPiecePenalty[strength]);
        EXPECT_EQ(partnerRequestBias(ctx().board, quiet), 0);
    }
    // Lifting the ban leaves the queen's bonus to be seen alone before the two are combined.
    editPartner().told.forbids[kKnight] = 0;
    editPartner().told.wants[kQueen] = 2;
    EXPECT_EQ(partnerRequestBias(ctx().board, trade), kWantedPieceBonus[2]);
    editPartner().told.forbids[kKnight] = 3;
    EXPECT_EQ(partnerRequestBias(ctx().board, trade), kWantedPieceBonus[2] - kForbiddenPiecePenalty[3]);
    // Both requests still stand here, so the zero comes from the rules.
    useCrazyhouseRules(ctx().board);  // no partner
    EXPECT_EQ(partnerRequestBias(ctx().board, trade), 0);
}

// The root search plays what the partner asked for when an alternative exists.
TEST_F(TeamPlayTest, RootChoiceFollowsTheRequests) {
    struct Case {
        const char* name;
        const char* fen;
        PieceType forbidden, wanted;
        const char* expected;
    };
    const char* const queenForKnight = "6k1/5ppp/3p4/4q3/8/5N2/5PPP/6K1[] w - -";
    // Either rook can win a piece: Rxe5 takes the bishop, Rxd5 the knight. Unasked, the search
    // prefers the bishop; the wish for a knight has to outweigh that preference.
    const char* const knightOrBishop = "6k1/5ppp/8/3nb3/8/8/5PPP/3RR1K1[] w - -";
    const Case cases[] = {
        {"a queen for a knight", queenForKnight, kEmpty, kEmpty, "f3e5"},
        {"not while a knight mates the partner", queenForKnight, kKnight, kEmpty, nullptr},
        {"the bishop by choice", knightOrBishop, kEmpty, kEmpty, "e1e5"},
        {"the knight the partner needs", knightOrBishop, kEmpty, kKnight, "d1d5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the requests of the case before, which would otherwise still steer this one.
        resetAllSettings();
        ctx().signals = SearchSignals{};
        if (c.forbidden != kEmpty) editPartner().told.forbids[c.forbidden] = 3;
        if (c.wanted != kEmpty) editPartner().told.wants[c.wanted] = 3;
        int score = 0;
        // No assumed pieces: both hands are empty, so drops can't blur the choice between the
        // captures.
        const std::string best = moveText(searchBughouse(c.fen, 5, score, false));
        // A null `expected` accepts any move but the knight trade, as several replies may do.
        if (c.expected)
            EXPECT_EQ(best, c.expected);
        else
            EXPECT_NE(best, "f3e5");
    }
}

TEST_F(TeamPlayTest, FastMovesTakeAThirdOfTheTime) {
    setPosition("6k1/5ppp/8/8/8/8/5PPP/6K1[] w - -", "", false);
    for (int i = 0; i < 20; ++i) {
        editPartner().told.wantsFast = 0;
        classic::allocateTime(ctx());
        const double usual = ctx().times.allotted;
        editPartner().told.wantsFast = 1;
        classic::allocateTime(ctx());
        EXPECT_LE(ctx().times.allotted, (350 + 299) * kFastMoveShare + 1);
        EXPECT_GE(usual, 350);
    }
}

// Whether the opponent to move waits for a piece its partner's captures
// would bring: none of its moves, or a mate by a drop of a piece it lacks.
TEST_F(TeamPlayTest, OpponentWaitsForAPiece) {
    const struct {
        const char* fen;
        bool waits;
    } cases[] = {
        {"6k1/8/8/8/8/8/6PP/6RK b - -", true},       // N@f2 smothers the king: a knight is all it lacks
        {"6k1/8/8/8/8/8/6PP/6RK[n] b - -", false},   // it holds the knight: nothing to wait for
        {"6k1/8/8/8/8/8/5NPP/6RK b - -", false},     // f2 taken: no drop mates
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", false},
        {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq -", false},  // Q@h4+ a drop could block: no mate in bughouse
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", true},  // no legal move at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        setPosition(c.fen, "", false);
        gameBoard.copyBoard(ctx().board);
        const std::uint64_t key = ctx().board.hashKey;
        EXPECT_EQ(opponentWaitsForPiece(ctx().board), c.waits);
        EXPECT_EQ(ctx().board.hashKey, key);  // left as it was
    }
}

}  // namespace
}  // namespace searchtest
