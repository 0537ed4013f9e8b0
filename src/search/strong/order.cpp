// The strong profile's move picker and its history tables.
#include "search/strong/order.h"

#include <cstring>
#include <initializer_list>

#include "board/attacks.h"
#include "core/settings.h"
#include "eval/shared/tables.h"
#include "movegen/movegen.h"
#include "movegen/tactics.h"

namespace {

// Quiet ordering: the killers and the counter move above every history value.
constexpr int kKillerScore = 1 << 20;
// Two below the first killer leaves a slot for the second between them. next() also uses this
// value as the line between killers and plain quiet moves, so history plus the king bonuses must
// stay under it.
constexpr int kCounterScore = kKillerScore - 2;
// Captures that do not lose sort above this; the losing ones keep their
// exchange score, which is negative.
constexpr int kGoodCaptureBase = 1 << 20;

// A promotion adds the new piece's value to what is taken, so a promoting push counts as a pawn
// plus that piece.
int victimValue(const Board& b, Move m) {
    const PieceType victim = b.squares[moveTo(m)];
    // En passant and promotion pushes land on an empty square.
    const int taken = victim != kEmpty ? params().pieceValue[victim] : params().pieceValue[kPawn];
    const PieceType promotion = movePromotion(m);
    return promotion ? taken + params().pieceValue[promotion] : taken;
}

// Quiet moves and drops whose piece bears on the enemy king's zone first:
// in drop chess the attack on the king decides most games.
constexpr int kKingZoneBonus = 1024;
// A check weighs as much as two attacked zone squares: a knight that hits three of them and checks
// earns 3 * 1024 + 2048 = 5120.
constexpr int kCheckBonus = 2048;

// Attacks are read from the target square on the board as it stands, without making the move, so
// the moving piece still blocks lines from its old square.
int kingZoneBonus(const Board& b, Move m) {
    const Colour side = b.sideToMove;
    const Square to = moveTo(m);
    const PieceType piece = movePieceType(m);
    Bitboard attacks;
    switch (piece) {
        case kPawn: attacks = pawnAttacks[side][to]; break;
        case kKnight: attacks = knightSteps[to]; break;
        case kKing: return 0;
        default: attacks = pieceAttacks(b, piece, to); break;
    }
    const Square king = b.kingSquare[opposite(side)];
    const int checks = (attacks & bitOf[king]) != 0 ? kCheckBonus : 0;
    return kKingZoneBonus * popCount(attacks & kingZone[king][opposite(side)]) + checks;
}

// The slider of `kind` (rook, bishop or queen) on `to` sees the square
// `target` along an empty line, `from` counted as empty.
bool sliderSees(const Board& b, PieceType kind, Square to, Square target, Square from) {
    // lineKind is compared with the piece type itself: 0 means no shared line, and a queen accepts
    // either kind.
    const int line = lineKind[to][target];
    if (line == 0 || (kind != kQueen && kind != line)) return false;
    Bitboard blockers = between[to][target] & ~bitOf[to] & ~bitOf[target] & b.occupied();
    // A drop's origin lies outside 0 to 63 and has no square to lift; a board move's own piece
    // must not block the line it leaves.
    if (from < 64) blockers &= ~bitOf[from];
    return blockers == 0;
}

}  // namespace

// Looks for a direct check from the target square, then for a line opened by leaving the origin.
// It is a cheap filter that can say yes too often: castling passes untested, and a pawn stepping
// from e4 to e5 between its rook on e1 and a king on e8 passes although the file stays blocked.
bool mayGiveCheck(const Board& b, Move m) {
    const Colour side = b.sideToMove;
    const Square king = b.kingSquare[opposite(side)];
    const Square to = moveTo(m), from = moveFrom(m);
    const PieceType piece = movePieceType(m);
    bool direct = false;
    switch (piece) {
        case kPawn: direct = (pawnAttacks[side][to] & bitOf[king]) != 0; break;
        case kKnight: direct = (knightSteps[to] & bitOf[king]) != 0; break;
        // Squares run along the files, so two files apart is a difference of 16.
        case kKing: direct = from < 64 && (from - to == 16 || to - from == 16); break;  // castling
        default: direct = sliderSees(b, piece, to, king, from); break;
    }
    if (direct || isDrop(m)) return direct;
    // Only a piece on a line with the enemy king can uncover a check. It must see the king along
    // that line and have a friendly slider of the matching kind behind it, also in plain sight.
    const int line = lineKind[from][king];
    if (line == 0) return false;
    const Bitboard seen = pieceAttacks(b, line, from);
    const Bitboard sliders = (b.byType[line] | b.byType[kQueen]) & b.byColour[side];
    return (seen & bitOf[king]) != 0 && (seen & beyond[king][from] & sliders) != 0;
}

// Promotions count as captures even when nothing is taken, in step with the capture scoring, which
// gives them a victim value. A drop never does.
bool isCaptureMove(const Board& b, Move m) {
    if (isDrop(m)) return false;
    if (b.squares[moveTo(m)] != kEmpty || movePromotion(m) != 0) return true;
    return movePieceType(m) == kPawn && moveTo(m) == b.epSquare;
}

namespace {

// A pawn's board move from `from` to `to`: a step or first double step onto
// empty squares, or a capture (en passant included); a move onto the last
// rank promotes, no other does.
bool pawnMoveFits(const Board& b, Move m, Square from, Square to) {
    const Colour side = b.sideToMove;
    const int forward = side == kWhite ? 1 : -1;
    const bool lastRank = rankOf(to) == (side == kWhite ? 7 : 0);
    const PieceType promotion = movePromotion(m);
    // The range test relies on the promotion pieces lying between kRook and kQueen in the type
    // order.
    if (lastRank != (promotion != 0) || (promotion != 0 && (promotion < kRook || promotion > kQueen))) return false;
    // A diagonal target is settled here either way, so what follows deals with straight pushes
    // alone.
    if (pawnAttacks[side][from] & bitOf[to]) return b.squares[to] != kEmpty || to == b.epSquare;
    if (b.squares[to] != kEmpty || fileOf(to) != fileOf(from)) return false;
    // One rank is a step of 1 in the square numbering, hence forward is +1 for White and -1 for
    // Black.
    if (to == from + forward) return true;
    const int startRank = side == kWhite ? 1 : 6;
    return to == from + 2 * forward && rankOf(from) == startRank && b.squares[from + forward] == kEmpty;
}

// A castling as the generator makes it, its rook at home besides (a table
// move may come from another position with the same slot).
bool castlingFits(const Board& b, Square from, Square to) {
    const Colour side = b.sideToMove;
    for (int wing : {kKingSide, kQueenSide}) {
        const CastlingSquares& c = kCastlingSquares[side][wing];
        if (from != c.kingFrom || to != c.kingTo) continue;
        // squares holds piece types without a colour, so the rook's owner is checked through
        // byColour.
        return castlingOpen(b, wing) && b.squares[c.rookFrom] == kRook && (b.byColour[side] & bitOf[c.rookFrom]);
    }
    return false;
}

}  // namespace

// The picker hands out the hash move before generating anything, so a move stored for another
// position has to be checked against this board here. The test covers how pieces move and what
// stands in the way; whether an ordinary move leaves its own king attacked is not asked.
bool hashMoveFits(const Board& b, Move m) {
    if (!isRealMove(m)) return false;
    const Colour side = b.sideToMove;
    const Square to = moveTo(m);
    const PieceType piece = movePieceType(m);
    // Range checks come before the table lookups that use these values as indices.
    if (to > 63 || piece < kPawn || piece > kKing) return false;
    const PieceType target = b.squares[to];
    if (target == kKing || (target != kEmpty && (b.byColour[side] & bitOf[to]))) return false;
    if (isDrop(m)) {
        // A drop needs the piece in hand and an empty square; kings are refused, and so is a
        // promotion flag.
        if (piece == kKing || target != kEmpty || b.holdings[side][piece] <= 0 || movePromotion(m) != 0) return false;
        return piece != kPawn || (bitOf[to] & kPawnDropSquares) != 0;
    }
    const Square from = moveFrom(m);
    if (from > 63 || b.squares[from] != piece || (b.byColour[side] & bitOf[from]) == 0) return false;
    if (piece == kPawn) return pawnMoveFits(b, m, from, to);
    if (movePromotion(m) != 0) return false;
    switch (piece) {
        case kKnight: return (knightSteps[from] & bitOf[to]) != 0;
        case kKing: return (kingSteps[from] & bitOf[to]) != 0 || castlingFits(b, from, to);
        default: return (pieceAttacks(b, piece, from) & bitOf[to]) != 0;
    }
}

// Depth is in quarter plies and any remainder is dropped: 16 gives 4 plies and 32 * 16 + 64 * 4 =
// 768, while less than 4 gives 0. The ceiling takes hold at 7 plies, where the formula reaches
// 2016.
int historyBonus(int depth) {
    const int plies = depth / 4;
    const int bonus = 32 * plies * plies + 64 * plies;
    return bonus < 2000 ? bonus : 2000;
}

namespace {

// The counter moves towards the limit by less the closer it is to it.
void nudge(std::int16_t& v, int bonus) {
    const int magnitude = bonus < 0 ? -bonus : bonus;
    // From 0 the full bonus applies. Halfway to the limit, a bonus of 1000 adds only 500 but one
    // of -1000 takes off 1500, so old scores fade quickly when contradicted. The clamp then comes
    // before the narrowing to 16 bits.
    const int next = v + bonus - v * magnitude / kQuietHistoryLimit;
    v = std::int16_t(next > kQuietHistoryLimit ? kQuietHistoryLimit : next < -kQuietHistoryLimit ? -kQuietHistoryLimit : next);
}

// The continuation row of the move `back` plies before the node at `ply`,
// nullptr where there is no real move.
template <typename State>
auto continuationRow(State& state, int ply, int back) -> decltype(&state.continuation[0][0]) {
    // Near the root there is no such earlier ply, and the index would go negative.
    if (ply < back) return nullptr;
    const Move m = state.plies[ply - back].move;
    return isRealMove(m) ? state.continuation[pieceTargetOf(m)] : nullptr;
}

}  // namespace

// Sums the side's own counter for the move with its counters as a reply to the last move and as a
// follow-up to the one before. rewardQuiet trains the same three, so the two must change together.
int quietHistoryOf(const SearchContext& ctx, int ply, Move m) {
    int v = ctx.history.quiet[ctx.board.sideToMove][historyOriginOf(m)][moveTo(m)];
    for (int back = 1; back <= 2; ++back)
        if (const std::int16_t* row = continuationRow(ctx.strong, ply, back)) v += row[pieceTargetOf(m)];
    return v;
}

// A negative bonus marks a move down. The side is read from ctx.board, so the call belongs at the
// node where m is to be played, with m not on the board.
void rewardQuiet(SearchContext& ctx, int ply, Move m, int bonus) {
    nudge(ctx.history.quiet[ctx.board.sideToMove][historyOriginOf(m)][moveTo(m)], bonus);
    for (int back = 1; back <= 2; ++back)
        if (std::int16_t* row = continuationRow(ctx.strong, ply, back)) nudge(row[pieceTargetOf(m)], bonus);
}

// The score arrays are left alone, because the picker writes each score before reading it.
void resetStrongState(StrongSearchState& s) {
    for (StrongPly& p : s.plies) p = StrongPly{};
    std::memset(s.continuation, 0, sizeof s.continuation);
}

// The move list and scores are this ply's slices of shared storage, so two live pickers at one ply
// would overwrite each other. The killers and the counter move are copied, which keeps the
// ordering steady while the subtree updates the tables.
MovePicker::MovePicker(SearchContext& ctx, int ply, Move hashMove, bool evasions, Move previous)
    : ctx(ctx),
      board(ctx.board),
      ply(ply),
      list(ctx.stack.moves[ply]),
      scores(ctx.strong.scores[ply]),
      hashMove(hashMoveFits(ctx.board, hashMove) ? hashMove : kNoMove),
      killers{ctx.strong.plies[ply].killers[0], ctx.strong.plies[ply].killers[1]},
      counter(isRealMove(previous) ? ctx.history.counterMoves[pieceKeyOf(previous)][moveTo(previous)] : kNoMove),
      evasions(evasions) {}

// Captures with an exchange of 0 or more land above kGoodCaptureBase, and next() splits the list
// on that. En passant, promoting pushes and king captures skip the exchange and count their victim
// value.
void MovePicker::scoreCaptures() {
    const Colour side = board.sideToMove;
    for (int i = 0; i < captureEnd; ++i) {
        const Move m = list[i];
        const int victim = victimValue(board, m);
        const PieceType attacker = movePieceType(m);
        // A capture by a piece worth no more than its victim cannot lose.
        const int exchange = board.squares[moveTo(m)] == kEmpty || attacker == kKing ||
                                     params().pieceValue[attacker] <= params().pieceValue[board.squares[moveTo(m)]]
                                 ? victim
                                 : exchangeScore(board, side, m);
        // The victim dominates through the factor 16; the attacker's type number separates
        // captures of equal victims, pawns ahead of kings.
        scores[i] = exchange >= 0 ? kGoodCaptureBase + 16 * victim - attacker : exchange;
    }
}

// Killers and the counter move only raise the score of a move the generator produced, so a stale
// one that does not fit this position is simply never met.
void MovePicker::scoreQuiets() {
    for (int i = captureEnd; i < quietEnd; ++i) {
        const Move m = list[i];
        if (m == killers[0])
            scores[i] = kKillerScore;
        else if (m == killers[1])
            scores[i] = kKillerScore - 1;
        else if (m == counter)
            scores[i] = kCounterScore;
        else
            scores[i] = quietHistoryOf(ctx, ply, m) + kingZoneBonus(board, m);
    }
}

// One step of a selection sort: the best remaining move is swapped to the front together with its
// score. A cutoff after a few moves thus avoids sorting the rest.
int MovePicker::selectBest(int from, int end) {
    int best = from;
    for (int i = from + 1; i < end; ++i)
        if (scores[i] > scores[best]) best = i;
    if (best != from) {
        const Move m = list[best];
        const int s = scores[best];
        list[best] = list[from];
        scores[best] = scores[from];
        list[from] = m;
        scores[from] = s;
    }
    return from;
}

// A state machine that resumes where the last call left off and generates each group only when
// reached, so the board must be back at the node's position on every call. Captures fill the list
// up to captureEnd, quiet moves follow up to quietEnd, and underpromotions up to underEnd.
Move MovePicker::next() {
    for (;;) {
        switch (stage) {
            case Stage::Hash:
                // The stage moves on before the return, or the next call would give the hash move
                // again.
                stage = Stage::MakeCaptures;
                if (isRealMove(hashMove)) {
                    lastKind = PickKind::Hash;
                    lastExchange = 0;
                    return hashMove;
                }
                break;
            case Stage::MakeCaptures:
                captureEnd = evasions ? generateEvasionCaptures(board, list) : generateCaptures(board, list);
                scoreCaptures();
                cursor = badCursor = 0;
                stage = Stage::GoodCaptures;
                break;
            case Stage::GoodCaptures:
                while (cursor < captureEnd) {
                    const int i = selectBest(cursor, captureEnd);
                    // The best one left already loses, so all the rest do. It stays at the cursor
                    // unconsumed: with three good captures out of five, badCursor becomes 3 and
                    // the last two wait there.
                    if (scores[i] < kGoodCaptureBase) break;
                    ++cursor;
                    // Already handed out in the first stage; the later stages pass over it
                    // likewise.
                    if (list[i] == hashMove) continue;
                    lastKind = PickKind::GoodCapture;
                    lastExchange = 0;
                    return list[i];
                }
                badCursor = cursor;
                stage = Stage::MakeQuiets;
                break;
            case Stage::MakeQuiets:
                // Written behind the captures, since the losing ones are still to be played.
                quietEnd = captureEnd + (evasions ? generateEvasionNonCaptures(board, list + captureEnd)
                                                  : generateNonCaptures(board, list + captureEnd));
                scoreQuiets();
                cursor = captureEnd;
                stage = Stage::Quiets;
                break;
            case Stage::Quiets:
                while (cursor < quietEnd) {
                    // Once quietsSkipped is set, only moves that may check get through, killers
                    // included, and order no longer matters, so the search for the best is saved.
                    const int i = quietsSkipped ? cursor : selectBest(cursor, quietEnd);
                    ++cursor;
                    if (list[i] == hashMove || (quietsSkipped && !mayGiveCheck(board, list[i]))) continue;
                    lastKind = scores[i] >= kCounterScore ? PickKind::Killer : PickKind::Quiet;
                    lastExchange = 0;
                    return list[i];
                }
                // Back to the captures set aside earlier.
                cursor = badCursor;
                stage = Stage::BadCaptures;
                break;
            case Stage::BadCaptures:
                while (cursor < captureEnd) {
                    const int i = selectBest(cursor, captureEnd);
                    ++cursor;
                    if (list[i] == hashMove) continue;
                    lastKind = PickKind::BadCapture;
                    // The negative exchange score, handed to the caller with the move; for other
                    // kinds lastExchange is 0.
                    lastExchange = scores[i];
                    return list[i];
                }
                // When evading check the picker ends here and generates no separate
                // underpromotions.
                stage = evasions ? Stage::Done : Stage::MakeUnder;
                break;
            case Stage::MakeUnder:
                underEnd = quietEnd + generateUnderpromotions(board, list + quietEnd);
                cursor = quietEnd;
                stage = Stage::Under;
                break;
            case Stage::Under:
                while (cursor < underEnd) {
                    // Underpromotions have no scores and go out in generated order.
                    const Move m = list[cursor++];
                    if (m == hashMove) continue;
                    lastKind = PickKind::Underpromotion;
                    lastExchange = 0;
                    return m;
                }
                stage = Stage::Done;
                break;
            case Stage::Done:
                // The stage stays at Done, so further calls keep returning kNoMove.
                return kNoMove;
        }
    }
}
