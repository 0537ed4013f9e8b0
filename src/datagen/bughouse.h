// One self-play bughouse game: two boards played in one process by the
// strong profile at the fixed node count (as the crazyhouse games,
// datagen/selfplay.h), and the positions of both boards a learner should
// see, as training records with the bughouse flag (datagen/record.h).
//
// Teams: team 1 plays White on board A and Black on board B, team 2 Black on
// A and White on B. A piece captured on one board goes into the hand of the
// capturer's partner on the other board, as a piece of the captured colour
// (a capture by White on A feeds Black on B); a promoted piece goes over as
// a pawn. The bughouse rules of a Board leave the captured piece out of
// every hand, and keep no promoted marks: the game keeps those itself.
//
// Which board moves: each step board A or B with probability 1/2, drawn from
// the game's own random numbers, so pieces arrive at varied moments as they
// do under real clocks. Both boards start with the crazyhouse games' random
// start, one after the other from the same generator: the game is fixed by
// (seed, index) alone.
//
// Ends, each a team result:
// - mate: no legal move in a check no dropped piece could mend (isMate under
//   the bughouse rules: a double, knight or contact check): that side's team
//   loses;
// - stuck: a side without a legal move otherwise (a check a dropped piece
//   could block, or no move without check) waits while only the other board
//   moves. It loses once it has waited waitPlies plies of the other board,
//   or when the other board's side to move has no move either: then the side
//   that has waited longer loses (under a clock its time runs out first); the
//   two never start waiting at the same step, since a move on one board only
//   adds to the other's hands;
// - resignation per board: a side the searches of resignPlies plies of its
//   board in a row see resignScore or more behind loses;
// - a threefold repetition on either board, or plyCap plies of both boards
//   together: a draw.
//
// Kept positions: the crazyhouse filter (keepsPosition), on a board whose
// men fit a record (fitsRecord: at most 32; the others are counted). A
// record's result is the result of the team of its side to move.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "datagen/gameplay.h"
#include "datagen/record.h"
#include "datagen/selfplay.h"
#include "search/context.h"

struct BughouseSettings {
    int waitPlies = 30;  // plies of the other board a side without a move may wait
    int plyCap = 800;    // plies of both boards together; a game that reaches it is a draw
};

constexpr int kBoardA = 0;
constexpr int kBoardB = 1;

// The team (1 or 2) of a board's side.
constexpr int teamOf(int board, Colour side) { return 1 + (board ^ side); }

// The two boards of one game (large: keep them on the heap).
struct BughouseBoards {
    Board board[2];
};

// Makes m on board `moved` and passes what it captures to the capturer's
// partner on the other board; keeps the moved board's promoted marks.
void makeBughouseMove(BughouseBoards& boards, int moved, Move m);

// What a board's side to move can do.
enum class BoardTurn { Moves, Mated, Waits };
BoardTurn boardTurn(Board& b);

// What the two boards allow before a step: the game's end, or the board that
// must move (the other one waits), or either.
struct BughouseStep {
    bool over = false;
    GameEnd end = GameEnd::MoveCap;  // when over
    int team1Result = 0;             // when over: 1 team 1 won, 0 drawn, -1 team 2 won
    int board = -1;                  // when not over: the board that must move, -1 for either
};
// waited[x]: the plies the other board has played since board x's side to
// move last had a legal move. The mate, stuck and wait rules above.
BughouseStep judgeBoards(BughouseBoards& boards, const int waited[2], int waitPlies);

struct BughouseOutcome {
    int team1Result = 0;  // 1 team 1 won, 0 draw, -1 team 2 won
    int plies[2] = {0, 0};  // half-moves played on each board, the random start included
    GameEnd end = GameEnd::MoveCap;
    int tooManyMen = 0;  // positions the filter kept on boards of more than 32 men, not recorded
};

struct BughouseObservers {
    // Every position the filter keeps (the board before the move) with its
    // board, the move and its record, whose result is still 0, or nullptr
    // when the board holds more men than a record.
    std::function<void(int board, const Board&, Move, const PositionRecord*)> kept;
    // After every move of the game, the piece passed over.
    std::function<void(const BughouseBoards&, int board, Move)> moved;
};

// The crazyhouse filter, and no score beyond every evaluation: a side
// without a move until a piece comes (the search's stuck score) is a line's
// end the search knows, not a judgement a learner can make.
bool keepsBughousePosition(const Board& b, int ply, int score, Move best, const SelfPlaySettings& play);

// Plays bughouse game `game` of the run seeded `seed` in ctx (its Board,
// tables and history are overwritten) and appends its kept positions,
// results filled in, to `out`.
BughouseOutcome playBughouseGame(SearchContext& ctx, const SelfPlaySettings& play, const BughouseSettings& rules,
                                 std::uint64_t seed, std::uint32_t game, std::vector<PositionRecord>& out,
                                 const BughouseObservers& observers = {});

// The game from `boards` on, the board to move drawn from `random`: the part
// of playBughouseGame after the random start (which tests replace by
// positions of their own). ctx's tables are left as they are.
BughouseOutcome playBughouseBoards(SearchContext& ctx, const SelfPlaySettings& play, const BughouseSettings& rules,
                                   BughouseBoards& boards, GameRandom& random, std::uint32_t game,
                                   std::vector<PositionRecord>& out, const BughouseObservers& observers = {});
