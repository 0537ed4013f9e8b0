/*
 * Plays a bughouse game on two boards until a team loses or the game is drawn, and turns the
 * positions worth keeping into training records. Each round of the loop asks judgeBoards whether
 * the game is over or one board must move, searches the chosen board, perhaps records it, and
 * makes the move through makeBughouseMove, which feeds the hand on the other board. The waited
 * counts link the rounds: the loop updates them after a move and judgeBoards reads them before the
 * next. Records are stored with result 0 and get the real one when the game has ended.
 */
#include "datagen/bughouse.h"

#include <memory>

#include "board/score.h"
#include "eval/strong/eval.h"
#include "movegen/legality.h"

namespace {

// The result for team 1 when `team` loses.
int lossFor(int team) { return team == 1 ? -1 : 1; }

BughouseStep endsWith(GameEnd end, int team1Result) {
    BughouseStep step;
    step.over = true;
    step.end = end;
    step.team1Result = team1Result;
    return step;
}

}  // namespace

void makeBughouseMove(BughouseBoards& boards, int moved, Move m) {
    Board& b = boards.board[moved];
    // The mover and the promoted mark on the target are read first, since the steps below change
    // both the side to move and the marks.
    const Colour mover = b.sideToMove;
    const Square to = moveTo(m);
    const bool takesPromoted = (b.promoted & squareBit(to)) != 0;
    // The promoted marks follow the move; the bughouse make leaves them alone.
    if (!isDrop(m)) {
        const Square from = moveFrom(m);
        b.promoted &= ~squareBit(to);
        // The target's bit was cleared above, so the xor takes the mark off the origin square and
        // sets it on the target; with that bit still set it would clear both.
        if (b.promoted & squareBit(from)) b.promoted ^= squareBit(from) | squareBit(to);
        if (movePromotion(m) != kEmpty) b.promoted |= squareBit(to);
    }
    b.makeMove(m);
    const PieceType captured = b.history[b.ply - 1].captured;  // the pawn of an en-passant capture too
    if (captured != kEmpty)
        boards.board[1 - moved].addToHand(opposite(mover), takesPromoted ? kPawn : captured);
}

BoardTurn boardTurn(Board& b) {
    Move list[kMaxMoves];
    if (generateLegalMoves(b, list) != 0) return BoardTurn::Moves;
    return isMate(b) ? BoardTurn::Mated : BoardTurn::Waits;
}

BughouseStep judgeBoards(BughouseBoards& boards, const int waited[2], int waitPlies) {
    const BoardTurn turn[2] = {boardTurn(boards.board[kBoardA]), boardTurn(boards.board[kBoardB])};
    const auto loserOn = [&](int x) { return teamOf(x, boards.board[x].sideToMove); };
    // Mate is judged before waiting, and board A before B, so if both are mated A decides the
    // result.
    for (int x : {kBoardA, kBoardB})
        if (turn[x] == BoardTurn::Mated) return endsWith(GameEnd::Mate, lossFor(loserOn(x)));
    if (turn[kBoardA] == BoardTurn::Waits && turn[kBoardB] == BoardTurn::Waits) {
        if (waited[kBoardA] != waited[kBoardB])
            return endsWith(GameEnd::Stuck, lossFor(loserOn(waited[kBoardA] > waited[kBoardB] ? kBoardA : kBoardB)));
        // Waits that began together (no game reaches this): both waiting sides lose.
        const int a = loserOn(kBoardA), b = loserOn(kBoardB);
        // With a == b one team waits on both boards and loses. Otherwise each team has a waiting
        // side and the game is drawn, as when White waits on A (team 1) and White on B (team 2).
        return endsWith(GameEnd::Stuck, a == b ? lossFor(a) : 0);
    }
    for (int x : {kBoardA, kBoardB})
        if (turn[x] == BoardTurn::Waits && waited[x] >= waitPlies) return endsWith(GameEnd::Stuck, lossFor(loserOn(x)));
    BughouseStep step;
    // At most one side waits here, since two waits ended the game above, and the other board then
    // has a move. With neither waiting, board stays -1.
    if (turn[kBoardA] == BoardTurn::Waits) step.board = kBoardB;
    if (turn[kBoardB] == BoardTurn::Waits) step.board = kBoardA;
    return step;
}

bool keepsBughousePosition(const Board& b, int ply, int score, Move best, const SelfPlaySettings& play) {
    return score <= kStrongEvalBound && score >= -kStrongEvalBound && keepsPosition(b, ply, score, best, play);
}

BughouseOutcome playBughouseGame(SearchContext& ctx, const SelfPlaySettings& play, const BughouseSettings& rules,
                                 std::uint64_t seed, std::uint32_t gameIndex, std::vector<PositionRecord>& out,
                                 const BughouseObservers& observers) {
    // Cleared before the random starts, because their searches use the same context.
    forgetEarlierGames(ctx);
    GameRandom random(seed, gameIndex);
    const auto boards = std::make_unique<BughouseBoards>();
    for (Board& b : boards->board) playRandomStart(ctx, play, random, b, Rules::Bughouse);
    return playBughouseBoards(ctx, play, rules, *boards, random, gameIndex, out, observers);
}

BughouseOutcome playBughouseBoards(SearchContext& ctx, const SelfPlaySettings& play, const BughouseSettings& rules,
                                   BughouseBoards& boards, GameRandom& random, std::uint32_t gameIndex,
                                   std::vector<PositionRecord>& out, const BughouseObservers& observers) {
    // out may already hold records of other games; only those from here on get this game's result.
    const std::size_t first = out.size();
    std::vector<int> recordTeams;  // the team of each kept record's side to move
    PositionsSeen seen[2];
    int waited[2] = {0, 0};
    int whiteAhead[2] = {0, 0}, blackAhead[2] = {0, 0};  // per board, as in crazyhouse
    BughouseOutcome outcome;
    for (;;) {
        for (int x : {kBoardA, kBoardB}) outcome.plies[x] = boards.board[x].ply - 1;
        const BughouseStep step = judgeBoards(boards, waited, rules.waitPlies);
        if (step.over) {
            outcome.end = step.end;
            outcome.team1Result = step.team1Result;
            break;
        }
        // A random number is drawn only when both boards may move; a forced step takes none from
        // the generator.
        const int x = step.board >= 0 ? step.board : random.below(2);
        Board& game = boards.board[x];
        const int ply = game.ply - 1;
        seen[x].add(game);
        // The position was added just before, so the count includes it and 3 means its third time
        // on this board.
        if (seen[x].occurrences(game) >= 3) {
            outcome.end = GameEnd::Repetition;
            break;
        }
        if (outcome.plies[kBoardA] + outcome.plies[kBoardB] >= rules.plyCap || !boardHasRoom(game)) {
            outcome.end = GameEnd::MoveCap;
            break;
        }
        const Searched s = searchPosition(ctx, game, play.nodes);
        if (s.score == kNoScore) {
            whiteAhead[x] = blackAhead[x] = 0;
        } else {
            const int white = game.sideToMove == kWhite ? s.score : -s.score;
            whiteAhead[x] = white >= play.resignScore ? whiteAhead[x] + 1 : 0;
            blackAhead[x] = white <= -play.resignScore ? blackAhead[x] + 1 : 0;
        }
        if (whiteAhead[x] >= play.resignPlies || blackAhead[x] >= play.resignPlies) {
            outcome.end = GameEnd::Resign;
            outcome.team1Result = lossFor(teamOf(x, whiteAhead[x] > 0 ? kBlack : kWhite));
            break;
        }
        if (keepsBughousePosition(game, ply, s.score, s.best, play)) {
            const bool fits = fitsRecord(game);
            if (fits) {
                out.push_back(encodeRecord(game, s.score, 0, ply, gameIndex));
                recordTeams.push_back(teamOf(x, game.sideToMove));
            } else {
                ++outcome.tooManyMen;
            }
            // The record pointer holds only during the call, as a later push_back may move the
            // vector's storage.
            if (observers.kept) observers.kept(x, game, s.best, fits ? &out.back() : nullptr);
        }
        makeBughouseMove(boards, x, s.best);
        // The other board waited through this ply if it had to.
        waited[1 - x] = step.board == x ? waited[1 - x] + 1 : 0;
        // Three forced moves on B leave waited[kBoardA] at 3; the first step at which A has a move
        // again sets it to 0, whichever board is drawn.
        waited[x] = 0;
        if (observers.moved) observers.moved(boards, x, s.best);
    }
    for (std::size_t i = first; i < out.size(); ++i) {
        const int team1 = recordTeams[i - first] == 1;
        // Records of team 2 get the sign turned; -1 is stored as the byte 255.
        out[i].bytes[39] = std::uint8_t(std::int8_t(team1 ? outcome.team1Result : -outcome.team1Result));
    }
    return outcome;
}
