// Move ordering of the strong profile's node search: a picker that hands out
// the moves of a node one at a time, generating each group only when the
// ones before it did not cut off:
//   the hash move; captures whose exchange does not lose, most valuable
//   victim first; the quiet moves and drops (killers, then the counter move,
//   then by history); the losing captures, least losing first; the rook and
//   bishop promotions.
// In check the groups are the evasion captures and the other evasions.
// The lists live in the context's per-ply records; the picker allocates
// nothing.
#pragma once

#include "search/context.h"

// What a picked move is, for the node's pruning and reductions.
enum class PickKind : std::uint8_t { Hash, GoodCapture, Killer, Quiet, BadCapture, Underpromotion };

// The piece key of a move for the counter-move table: the piece type, plus 7
// for a drop.
constexpr int pieceKeyOf(Move m) { return int(movePieceType(m)) + (isDrop(m) ? 7 : 0); }
// The origin index of a move in the quiet history: its from-square, or 64 +
// the dropped piece.
constexpr int historyOriginOf(Move m) { return isDrop(m) ? 64 + int(movePieceType(m)) : int(moveFrom(m)); }

// A move that takes something (or promotes to queen or knight): what the
// capture generator lists.
bool isCaptureMove(const Board& b, Move m);
// Whether the quiet move may check the enemy king: exact for drops, and for
// board moves true for every direct check and every move off a line between
// the king and a slider of the mover.
bool mayGiveCheck(const Board& b, Move m);
// The hash move is a move of this position that only its king's safety may
// still make illegal (the search finds that out when it makes the move): its
// piece stands on its from-square and moves as it may (a slider along an
// empty line, a pawn's steps, captures and promotions, castling as the
// generator allows it), or a drop of a piece in hand onto an empty square
// (a pawn not onto the first or last rank); the target holds no piece of the
// mover and no king. The table is shared by threads and its key check is
// not a proof, so a move from another position must not get on the board.
bool hashMoveFits(const Board& b, Move m);

class MovePicker {
public:
    // `ply` chooses the per-ply list; `previous` is the move that led to the
    // node (for the counter move), kNoMove or kNullMoveWord if none.
    MovePicker(SearchContext& ctx, int ply, Move hashMove, bool evasions, Move previous);

    // The next move, or kNoMove when none is left.
    Move next();
    // The kind of the move next() returned last, and its exchange score
    // (captures only).
    PickKind kind() const { return lastKind; }
    int exchange() const { return lastExchange; }
    // Of the quiet moves left only those that may give check, in the order
    // they stand; then the losing captures.
    void skipQuiets() { quietsSkipped = true; }

private:
    enum class Stage : std::uint8_t {
        Hash, MakeCaptures, GoodCaptures, MakeQuiets, Quiets, BadCaptures, MakeUnder, Under, Done
    };
    void scoreCaptures();
    void scoreQuiets();
    // Index of the best-scored move in [from, end), swapped to `from`.
    int selectBest(int from, int end);

    SearchContext& ctx;
    Board& board;
    int ply;
    Move* list;
    int* scores;
    Move hashMove;
    Move killers[2];
    Move counter;
    bool evasions;
    bool quietsSkipped = false;
    Stage stage = Stage::Hash;
    int captureEnd = 0, quietEnd = 0, underEnd = 0;
    int cursor = 0;       // next move of the running group
    int badCursor = 0;    // first capture not yet handed out
    PickKind lastKind = PickKind::Hash;
    int lastExchange = 0;
};

// The index of a move in the continuation history.
constexpr int pieceTargetOf(Move m) { return pieceKeyOf(m) * 64 + int(moveTo(m)); }

// The history bonus of a cut-off at `depth` quarter plies.
int historyBonus(int depth);
// What the histories say of the quiet move m of the node at `ply`: the
// history by origin and target and the continuation history after the moves
// one and two plies before.
int quietHistoryOf(const SearchContext& ctx, int ply, Move m);
// Moves all three counters of m towards +-kQuietHistoryLimit by `bonus`.
void rewardQuiet(SearchContext& ctx, int ply, Move m, int bonus);
// The strong profile's records back to their start (a new game, the bench).
void resetStrongState(StrongSearchState& s);
