// The strong profile's node search, quiescence search and root moves.
#include "search/strong/search.h"

#include "board/attacks.h"
#include "board/board.h"
#include "core/console.h"
#include "core/settings.h"
#include "eval/shared/terms.h"
#include "eval/nnue/accumulator.h"
#include "eval/strong/eval.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "movegen/movesort.h"
#include "movegen/tactics.h"
#include "search/search.h"
#include "search/strong/order.h"
#include "tables/learn.h"
#include "tables/tt.h"

namespace {

constexpr int kOnePly = 4;
constexpr int kDrawScore = 0;
// A repetition is looked for this many plies back at most.
constexpr int kRepetitionWindow = 100;
// The quiet moves a node remembers for the history's penalty at a cut-off.
constexpr int kQuietsRemembered = 64;
constexpr int kAspirationWindow = 30;

// --- The reduction table ------------------------------------------------------

// ln x for x >= 1, by halving into [1, 2) and the series of artanh.
constexpr double naturalLog(double x) {
    auto series = [](double v) {
        const double y = (v - 1) / (v + 1);
        double term = y, sum = 0;
        for (int k = 1; k < 60; k += 2) {
            sum += term / k;
            term *= y * y;
        }
        return 2 * sum;
    };
    int halvings = 0;
    while (x >= 2) {
        x /= 2;
        ++halvings;
    }
    return halvings * series(2.0) + series(x);
}

constexpr int kReductionDepths = 64;  // plies
constexpr int kReductionMoves = 256;
struct ReductionTable {
    std::uint8_t quarterPlies[kReductionDepths][kReductionMoves] = {};
};
// 0.75 + ln(depth) ln(move number) / 2 plies, rounded to quarter plies.
constexpr ReductionTable makeReductions() {
    double logs[kReductionMoves] = {};
    for (int i = 1; i < kReductionMoves; ++i) logs[i] = naturalLog(i);
    ReductionTable t;
    for (int d = 1; d < kReductionDepths; ++d)
        for (int m = 1; m < kReductionMoves; ++m)
            t.quarterPlies[d][m] = std::uint8_t(4 * (0.75 + logs[d] * logs[m] / 2.0) + 0.5);
    return t;
}
constexpr ReductionTable kReductions = makeReductions();

// --- Small tests of the position --------------------------------------------

inline bool sideInCheck(const Board& b) { return kingAttackers(b, b.sideToMove) != 0; }
inline bool otherSideInCheck(const Board& b) { return kingAttackers(b, b.otherSide()) != 0; }

// The caller's bound `x` on the node's scale of its best child: the node
// steps a mate score against it 10 towards 0 on the way out, so a bound in
// that range lies 10 further out inside.
constexpr int innerBound(int x) {
    if (x > -kMateScoreBound + kMateStep) return x;
    return x - kMateStep > kNoScore ? x - kMateStep : kNoScore;
}
constexpr int stepMate(int best) { return best <= -kMateScoreBound ? best + kMateStep : best; }

// What a bughouse mate that needs pieces from the partner loses against a
// sure one: more than the mate distance of any line the search can see and
// the pieces missing in hand together, and the pieces' worth beside, since a
// pawn is passed far sooner than a queen.
constexpr int kBorrowedMateMargin = 1000;

// The mate on `b` as the mater's hand shows it: 0 when the mater held every
// piece it dropped, else the margin and the worth of the pieces it dropped
// beyond its own (those `assumed` added to the searched hands).
int borrowedForMate(const Board& b, const Holdings& assumed) {
    const Colour mater = b.otherSide();
    int worth = 0;
    for (PieceType t = kPawn; t <= kQueen; ++t)
        if (b.holdings[mater][t] < assumed[mater][t])
            worth += (assumed[mater][t] - b.holdings[mater][t]) * params().pieceValue[t];
    return worth > 0 ? kBorrowedMateMargin + worth : 0;
}

// No legal move: mate, except in bughouse where a check that a dropped piece
// could block (or no check at all) only waits for the partner's piece. A
// bughouse mate lies nearer 0 by the pieces the mater misses in hand, and
// further by those it dropped without holding them.
int noMoveScore(const SearchContext& ctx) {
    const Board& b = ctx.board;
    if (b.isCrazyhouse()) return kMatedScore;
    if (!isUnblockableCheck(b)) return kBughouseStuck;
    return kMatedScore + shared::missingInHand(b, b.otherSide()) + borrowedForMate(b, ctx.assumedHands);
}

bool hasPieces(const Board& b, Colour c) {
    const Bitboard pieces = b.byType[kRook] | b.byType[kKnight] | b.byType[kBishop] | b.byType[kQueen];
    if (pieces & b.byColour[c]) return true;
    for (PieceType p = kRook; p <= kQueen; ++p)
        if (b.holdings[c][p] > 0) return true;
    return false;
}

// The position stood on the board before, with the same side to move, and
// nothing irreversible (a capture, a pawn move, a drop, a null move) happened
// since.
bool repeats(const SearchContext& ctx, int ply) {
    const Board& b = ctx.board;
    const int rootPly = b.ply - ply;
    for (int j = b.ply - 1; j >= 1 && j >= b.ply - kRepetitionWindow; --j) {
        const int searchPly = j - rootPly;
        if (searchPly >= 0 && ctx.strong.plies[searchPly].move == kNullMoveWord) return false;
        const Move m = b.moves[j];
        if (isDrop(m) || movePieceType(m) == kPawn || b.history[j].captured != kEmpty) return false;
        if (((b.ply - j) & 1) == 0 && b.history[j].savedKey == b.hashKey) return true;
    }
    return false;
}

// The side to move's king is in danger enough, by the evaluation's measure
// scaled by what the opponent holds in hand, that a quiet threat may be mate.
constexpr int kFireLimit = 200;
bool kingUnderFire(const Board& b) {
    return shared::handKingDanger(b, b.sideToMove) >= kFireLimit;
}

int chebyshevDistance(Square a, Square b) {
    const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
    const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
    return df > dr ? df : dr;
}

// The net the strong search evaluates with: the one of the board's slot,
// unless UseNet is off or the search plays below full strength; nullptr for
// the hand-written evaluation. The crazyhouse nets learn from crazyhouse
// games, whose hands stay small, so a bughouse board takes the bughouse
// slot's net, and is evaluated by hand while that slot is empty (the third
// crazyhouse net on bughouse boards: 12-0-17 against the hand-written
// evaluation, pair against pair at 60 s); the levels for people were
// measured with the hand-written evaluation.
const nnue::Network* netInUse(const SearchContext& ctx) {
    if (!mode().useNet || ctx.skill.weakened) return nullptr;
    return nnue::activeNetwork(ctx.board.isCrazyhouse() ? nnue::NetSlot::Crazyhouse : nnue::NetSlot::Bughouse);
}

// The static evaluation of a node `ply` plies from the root.
int staticEvaluation(SearchContext& ctx, int ply) {
    const nnue::Network* net = netInUse(ctx);
    if (!net) return evalStrong(ctx.board);
    const int v = nnue::evaluateNetwork(*net, ctx.board, ctx.strong.accumulators, ctx.board.ply - ply);
    return v > kStrongEvalBound ? kStrongEvalBound : v < -kStrongEvalBound ? -kStrongEvalBound : v;
}

// --- The table ---------------------------------------------------------------

struct TableHit {
    bool found = false;
    Move move = kNoMove;
    int score = 0;
    int depth = 0;
    int bound = kBoundExact;
};

TableHit probeTable(SearchContext& ctx) {
    TableHit hit;
    if (const std::optional<TTEntry> e = ttProbe(ctx.board)) {
        ++ctx.counters.ttHits;
        hit.found = true;
        hit.move = e->move;
        hit.score = e->score;
        hit.depth = e->depth;
        hit.bound = e->bound();
    }
    return hit;
}

// The entry decides the node for the caller's window.
bool tableDecides(const TableHit& hit, int alpha, int beta) {
    switch (hit.bound) {
        case kBoundExact: return true;
        case kBoundLower: return hit.score >= beta;
        case kBoundUpper: return hit.score <= alpha;
        default: return false;
    }
}

int boundOf(int best, int alpha0, int beta0, bool exactPossible) {
    if (best >= beta0) return kBoundLower;
    return exactPossible && best > alpha0 ? kBoundExact : kBoundUpper;
}

// --- Selectivity -----------------------------------------------------------------

int reverseFutilityMargin(int depth, bool improving) { return 20 * depth - (improving ? 50 : 0); }

int lateMoveLimit(int depth, bool improving) {
    const int plies = depth / kOnePly;
    return improving ? 3 + plies * plies : (3 + plies * plies) / 2;
}

struct NodeState {
    int ply;
    int depth;
    int staticEval;
    bool pvNode;
    bool cutNode;
    bool inCheck;
    bool improving;
};

bool nullMoveWorthTrying(const SearchContext& ctx, const NodeState& n, int estimate, int beta) {
    if (n.ply < 1 || ctx.strong.plies[n.ply - 1].move == kNullMoveWord) return false;
    if (n.depth < 2 * kOnePly || estimate < beta || n.staticEval < beta || beta <= -kMateScoreBound) return false;
    return hasPieces(ctx.board, ctx.board.sideToMove);
}

// The null move: the side to move passes, and the opponent's best at a
// reduced depth still fails high.
int nullMoveScore(SearchContext& ctx, const NodeState& n, int estimate, int beta) {
    const int plies = n.depth / kOnePly;
    int margin = (estimate - beta) / 200;
    if (margin > 3) margin = 3;
    const int reduction = kOnePly * (3 + plies / 3 + margin);
    ctx.strong.plies[n.ply].move = kNullMoveWord;
    ctx.board.makeNullMove();
    const int v = -strongSearch(ctx, -beta, 1 - beta, n.depth - reduction, n.ply + 1, !n.cutNode);
    ctx.board.unmakeNullMove();
    return v;
}

// A move to leave out before it is made; the node has a legal move already.
bool prunedBeforeMove(SearchContext& ctx, MovePicker& picker, const NodeState& n, Move m, bool quiet, int legal,
                      int alpha) {
    const PickKind kind = picker.kind();
    const Board& b = ctx.board;
    if (quiet && kind == PickKind::Quiet && !mayGiveCheck(b, m)) {
        if (n.depth <= 8 * kOnePly && legal >= lateMoveLimit(n.depth, n.improving)) {
            picker.skipQuiets();
            return true;
        }
        int lmrDepth = (n.depth - lateMoveReduction(n.depth, legal + 1)) / kOnePly;
        if (lmrDepth < 0) lmrDepth = 0;
        // Not while a shorter mate is looked for: a quiet drop may be the one.
        if (lmrDepth <= 6 && alpha < kMateScoreBound && n.staticEval + 100 + 90 * lmrDepth <= alpha) return true;
        if (lmrDepth <= 7 && moveExchangeScore(b, b.sideToMove, m) < -20 * lmrDepth * lmrDepth) return true;
        return false;
    }
    if (kind == PickKind::BadCapture && n.depth <= 6 * kOnePly) return picker.exchange() < -25 * n.depth;
    return false;
}

// A check whose piece the opponent cannot simply take, within the plies the
// iteration allows. The move has been made.
int checkExtension(const SearchContext& ctx, int ply, Move m, bool capture) {
    if (ply >= 2 * ctx.root.iterationDepth) return 0;
    const Board& b = ctx.board;
    const Square to = moveTo(m);
    const Colour defender = b.sideToMove;
    const bool safe = b.attackCount[defender][to] == 0 || b.attackCount[opposite(defender)][to] > 0;
    return capture || safe ? 3 : 0;
}

int reductionOf(const SearchContext& ctx, const NodeState& n, PickKind kind, Move m, int legal, bool givesCheck,
                int history, int newDepth) {
    if (n.depth < 3 * kOnePly || legal <= 1 + (n.pvNode ? 1 : 0)) return 0;
    if (kind != PickKind::Quiet && kind != PickKind::Killer && kind != PickKind::BadCapture) return 0;
    int r = lateMoveReduction(n.depth, legal);
    if (n.pvNode) r -= kOnePly;
    if (n.cutNode) r += kOnePly;
    if (!n.improving) r += 2;
    if (kind == PickKind::Killer) r -= kOnePly;
    if (givesCheck) r -= kOnePly;
    if (kind != PickKind::BadCapture) {
        r -= history * kOnePly / 16384;
        // A drop away from both kings rarely changes the game at once.
        const Board& b = ctx.board;
        if (isDrop(m) && chebyshevDistance(moveTo(m), b.kingSquare[0]) > 2 &&
            chebyshevDistance(moveTo(m), b.kingSquare[1]) > 2)
            r += 2;
    }
    if (r > newDepth - kOnePly) r = newDepth - kOnePly;
    return r > 0 ? r : 0;
}

// The principal variation search of the move just made: the first move in
// the node's window; a later one in a null window, reduced by `r`, again at
// full depth when the reduced search beats alpha, and in the window when a
// principal variation node finds it inside.
int searchMadeMove(SearchContext& ctx, const NodeState& n, bool first, int r, int alpha, int beta, int newDepth) {
    const int ply = n.ply;
    if (first) return -strongSearch(ctx, -beta, -alpha, newDepth, ply + 1, !n.pvNode && !n.cutNode);
    int v = -strongSearch(ctx, -alpha - 1, -alpha, newDepth - r, ply + 1, true);
    if (v > alpha && r > 0) v = -strongSearch(ctx, -alpha - 1, -alpha, newDepth, ply + 1, !n.cutNode);
    if (n.pvNode && v > alpha && v < beta) v = -strongSearch(ctx, -beta, -alpha, newDepth, ply + 1, false);
    return v;
}

// A quiet move cut off: it becomes a killer and the counter move of the move
// before, and its history rises while the quiet moves tried before it fall.
void rewardCutoff(SearchContext& ctx, int ply, Move m, int depth, const Move* tried, int triedCount) {
    StrongPly& here = ctx.strong.plies[ply];
    if (here.killers[0] != m) {
        here.killers[1] = here.killers[0];
        here.killers[0] = m;
    }
    const Move previous = ply >= 1 ? ctx.strong.plies[ply - 1].move : kNoMove;
    if (isRealMove(previous)) ctx.history.counterMoves[pieceKeyOf(previous)][moveTo(previous)] = m;
    const int bonus = historyBonus(depth);
    rewardQuiet(ctx, ply, m, bonus);
    for (int i = 0; i < triedCount; ++i) rewardQuiet(ctx, ply, tried[i], -bonus);
}

// --- Quiescence ------------------------------------------------------------------

int victimValue(const Board& b, Move m) {
    const PieceType victim = b.squares[moveTo(m)];
    const int taken = victim != kEmpty ? params().pieceValue[victim] : 0;
    const PieceType promotion = movePromotion(m);
    return promotion ? taken + params().pieceValue[promotion] - params().pieceValue[kPawn] : taken;
}

// Captures, most valuable victim first, into the ply's list and scores.
int orderedCaptures(SearchContext& ctx, int ply) {
    Board& b = ctx.board;
    Move* list = ctx.stack.moves[ply];
    int* scores = ctx.strong.scores[ply];
    const int n = generateCaptures(b, list);
    for (int i = 0; i < n; ++i) scores[i] = 16 * victimValue(b, list[i]) - movePieceType(list[i]);
    sortMovesByScore(list, scores, n);
    return n;
}

// A capture worth trying: its exchange does not lose and (with delta
// pruning) what it takes could lift a stand-pat of `standPat` to `alpha`.
bool captureWorthTrying(const Board& b, Move m, int standPat, int alpha, bool deltaPruning) {
    if (deltaPruning && movePromotion(m) == 0 && standPat + victimValue(b, m) + 150 <= alpha) return false;
    const PieceType victim = b.squares[moveTo(m)];
    const PieceType attacker = movePieceType(m);
    if (victim == kEmpty || attacker == kKing || params().pieceValue[attacker] <= params().pieceValue[victim])
        return true;
    return exchangeScore(b, b.sideToMove, m) >= 0;
}

// Makes m and searches it in quiescence; false when m is illegal.
bool quiesceChild(SearchContext& ctx, Move m, int alpha, int beta, int ply, int qply, int& v) {
    Board& b = ctx.board;
    b.makeMove(m);
    ttPrefetch(b);
    if (otherSideInCheck(b)) {
        b.unmakeMove();
        return false;
    }
    ctx.strong.plies[ply].move = m;
    v = -strongQuiesce(ctx, -beta, -alpha, ply + 1, qply + 1);
    b.unmakeMove();
    return true;
}

}  // namespace

int lateMoveReduction(int depth, int moveNumber) {
    int plies = depth / kOnePly;
    if (plies >= kReductionDepths) plies = kReductionDepths - 1;
    if (moveNumber >= kReductionMoves) moveNumber = kReductionMoves - 1;
    if (plies < 1 || moveNumber < 1) return 0;
    return kReductions.quarterPlies[plies][moveNumber];
}

int strongQuiesce(SearchContext& ctx, int alpha, int beta, int ply, int qply) {
    Board& b = ctx.board;
    ++ctx.counters.quiesces;
    ctx.stack.pvLength[ply] = 0;
    if (ply > ctx.root.selDepth) ctx.root.selDepth = ply;
    if (ctx.signals.stopSearch) return 0;
    if (otherSideInCheck(b)) return kIllegalScore;
    if (ply >= kSearchPlies - 1 || !boardHasRoom(b)) return staticEvaluation(ctx, ply);
    const int alpha0 = alpha, beta0 = beta;
    if (alpha0 >= mateScore(1)) return alpha0;
    if (beta0 <= -mateScore(1)) return beta0;
    alpha = innerBound(alpha0);
    beta = innerBound(beta0);
    const bool pvNode = beta0 - alpha0 > 1;
    const bool inCheck = sideInCheck(b);
    b.inCheck[b.ply] = inCheck ? 1 : 0;

    const bool selective = ctx.strong.selective;
    const TableHit hit = probeTable(ctx);
    if (selective && !pvNode && hit.found && tableDecides(hit, alpha0, beta0)) return hit.score;

    int best = kNoScore;
    Move bestMove = kNoMove;
    int v = 0;
    auto take = [&](Move m) {
        if (v <= best) return false;
        best = v;
        if (v <= alpha) return false;
        bestMove = m;
        if (pvNode) ctx.stack.adoptLine(ply, m);
        alpha = v;
        return v >= beta;
    };

    if (inCheck) {
        // Every evasion: a check at the horizon may be mate.
        MovePicker picker(ctx, ply, hit.move, true, kNoMove);
        int legal = 0;
        for (Move m = picker.next(); m != kNoMove; m = picker.next()) {
            if (!quiesceChild(ctx, m, alpha, beta, ply, qply, v)) continue;
            ++legal;
            if (ctx.signals.stopSearch) return 0;
            if (take(m)) break;
        }
        if (legal == 0) best = noMoveScore(ctx);
    } else {
        const int standPat = staticEvaluation(ctx, ply);
        if (standPat >= beta) return standPat;
        best = standPat;
        if (standPat > alpha) alpha = standPat;
        const int n = orderedCaptures(ctx, ply);
        bool cut = false;
        for (int i = 0; i < n && !cut; ++i) {
            const Move m = ctx.stack.moves[ply][i];
            if (!captureWorthTrying(b, m, standPat, alpha, selective)) continue;
            if (!quiesceChild(ctx, m, alpha, beta, ply, qply, v)) continue;
            if (ctx.signals.stopSearch) return 0;
            cut = take(m);
        }
        // Checks the enemy king must answer itself, in the first ply and
        // again two plies on (after an evasion or an exchange).
        if (!cut && (qply == 0 || qply == 2)) {
            Move* list = ctx.stack.moves[ply];
            const int checks = generateQuietChecks(b, list);
            for (int i = 0; i < checks; ++i) {
                const Move m = list[i];
                if (moveExchangeScore(b, b.sideToMove, m) < 0) continue;
                if (!quiesceChild(ctx, m, alpha, beta, ply, qply, v)) continue;
                if (ctx.signals.stopSearch) return 0;
                if (take(m)) break;
            }
        }
    }
    best = stepMate(best);
    ttStoreBound(b, 0, bestMove, best, boundOf(best, alpha0, beta0, pvNode));
    return best;
}

int strongSearch(SearchContext& ctx, int alpha, int beta, int depth, int ply, bool cutNode) {
    if (depth < kOnePly) return strongQuiesce(ctx, alpha, beta, ply, 0);
    Board& b = ctx.board;
    if (ctx.pollsInput) pollInputThrottled(kStrongPollNodes);
    ++ctx.counters.searches;
    if (ctx.skill.nodeBudget != 0 && ctx.counters.searches + ctx.counters.quiesces >= ctx.skill.nodeBudget)
        ctx.signals.stopSearch = true;
    ctx.stack.pvLength[ply] = 0;
    if (ply > ctx.root.selDepth) ctx.root.selDepth = ply;
    if (ctx.standaloneNodeLimit != 0 && ctx.counters.searches + ctx.counters.quiesces >= ctx.standaloneNodeLimit &&
        ctx.root.iterationDepth > 1)
        ctx.signals.stopSearch = true;
    if (ctx.signals.stopSearch) return 0;
    if (otherSideInCheck(b)) return kIllegalScore;
    if (ply > 0 && repeats(ctx, ply)) return kDrawScore;
    if (ply >= kSearchPlies - 2 || !boardHasRoom(b)) return staticEvaluation(ctx, ply);

    // 1. Mate-distance bounds, then the window on the scale of the best child.
    const int alpha0 = alpha, beta0 = beta;
    if (alpha0 >= mateScore(1)) return alpha0;
    if (beta0 <= -mateScore(1)) return beta0;
    alpha = innerBound(alpha0);
    beta = innerBound(beta0);

    NodeState n;
    n.ply = ply;
    n.depth = depth;
    n.pvNode = beta0 - alpha0 > 1;
    n.cutNode = cutNode;
    n.inCheck = sideInCheck(b);
    b.inCheck[b.ply] = n.inCheck ? 1 : 0;
    StrongPly* plies = ctx.strong.plies;
    plies[ply + 2].killers[0] = plies[ply + 2].killers[1] = kNoMove;

    // 2. The table: a cut-off off the principal variation only.
    const bool selective = ctx.strong.selective;
    const TableHit hit = probeTable(ctx);
    if (selective && !n.pvNode && hit.found && hit.depth >= depth && tableDecides(hit, alpha0, beta0))
        return hit.score;

    // 3. The static evaluation, sharpened by the table's bound.
    n.staticEval = n.inCheck ? kNoScore : staticEvaluation(ctx, ply);
    plies[ply].staticEval = n.staticEval;
    n.improving = !n.inCheck && ply >= 2 && n.staticEval > plies[ply - 2].staticEval;
    int estimate = n.staticEval;
    if (!n.inCheck && hit.found && !isMateScore(hit.score) &&
        (hit.bound == kBoundExact || (hit.bound == kBoundLower) == (hit.score > n.staticEval)))
        estimate = hit.score;

    // 4. Off the principal variation and not in check: a static null move,
    //    then the real one.
    if (selective && !n.pvNode && !n.inCheck) {
        // Not against a mate bound, nor with the king under fire: the node
        // has to show it escapes the mate that drops may bring.
        if (depth <= 7 * kOnePly && estimate < kMateScoreBound && !isMateScore(beta) &&
            estimate - reverseFutilityMargin(depth, n.improving) >= beta && !kingUnderFire(b))
            return estimate;
        if (nullMoveWorthTrying(ctx, n, estimate, beta)) {
            const int v = nullMoveScore(ctx, n, estimate, beta);
            if (ctx.signals.stopSearch) return 0;
            if (v >= beta) return v >= kMateScoreBound ? beta0 : v;
        }
    }

    // 5. Without a hash move a deep node expected to matter is searched a ply
    //    shallower: the next iteration finds it with one.
    const bool hashUsable = hit.found && hashMoveFits(b, hit.move);
    if (selective && !hashUsable && depth >= 4 * kOnePly && (n.pvNode || cutNode)) n.depth = depth = depth - kOnePly;

    // 6. The moves.
    const Move previous = ply >= 1 ? plies[ply - 1].move : kNoMove;
    MovePicker picker(ctx, ply, hit.move, n.inCheck, previous);
    Move tried[kQuietsRemembered];
    int triedCount = 0;
    int best = kNoScore;
    Move bestMove = kNoMove;
    int legal = 0;
    for (Move m = picker.next(); m != kNoMove; m = picker.next()) {
        const PickKind kind = picker.kind();
        const bool capture = isCaptureMove(b, m);
        const bool quiet = !capture;
        if (selective && legal > 0 && !n.inCheck && best > -kMateScoreBound &&
            prunedBeforeMove(ctx, picker, n, m, quiet, legal, alpha))
            continue;
        const int history = quiet ? quietHistoryOf(ctx, ply, m) : 0;
        b.makeMove(m);
        ttPrefetch(b);
        if (otherSideInCheck(b)) {
            b.unmakeMove();
            continue;
        }
        ++legal;
        plies[ply].move = m;
        const bool givesCheck = sideInCheck(b);
        const int newDepth = depth - kOnePly + (selective && givesCheck ? checkExtension(ctx, ply, m, capture) : 0);
        const int r = legal > 1 && selective ? reductionOf(ctx, n, kind, m, legal, givesCheck, history, newDepth) : 0;
        const int v = searchMadeMove(ctx, n, legal == 1, r, alpha, beta, newDepth);
        b.unmakeMove();
        if (ctx.signals.stopSearch) return 0;

        if (v > best) {
            best = v;
            if (v > alpha) {
                bestMove = m;
                if (n.pvNode) ctx.stack.adoptLine(ply, m);
                if (v >= beta) {
                    if (quiet) rewardCutoff(ctx, ply, m, depth, tried, triedCount);
                    break;
                }
                alpha = v;
            }
        }
        if (quiet && triedCount < kQuietsRemembered) tried[triedCount++] = m;
    }

    // 7. The end of the node.
    if (legal == 0) {
        best = stepMate(noMoveScore(ctx));
        ttStoreBound(b, depth, kNoMove, best, kBoundExact);
        return best;
    }
    best = stepMate(best);
    // A node that fails low keeps the hash move it tried first: the next
    // visit orders it first again instead of starting without one.
    if (bestMove == kNoMove && hashUsable) bestMove = hit.move;
    ttStoreBound(b, depth, bestMove, best, boundOf(best, alpha0, beta0, n.pvNode));
    return best;
}

namespace {

// The root's per-ply record before a root move is made. With the net the
// root's accumulator is built even in check: the search's evaluations start
// from it.
void prepareRoot(SearchContext& ctx) {
    StrongPly& root = ctx.strong.plies[0];
    const bool inCheck = sideInCheck(ctx.board);
    root.staticEval = inCheck ? kNoScore : staticEvaluation(ctx, 0);
    const nnue::Network* net = netInUse(ctx);
    if (inCheck && net) nnue::currentAccumulator(*net, ctx.board, ctx.strong.accumulators, ctx.board.ply);
    ctx.strong.plies[1].killers[0] = ctx.strong.plies[1].killers[1] = kNoMove;
}

}  // namespace

int strongFirstRootMove(SearchContext& ctx, Move m, int depth, int p) {
    Board& b = ctx.board;
    prepareRoot(ctx);
    b.makeMove(m);
    // The learned value scores the move only: the cap stays as the clock set it.
    const int learned = learnProbe(b);
    ctx.strong.plies[0].move = m;

    int delta = kAspirationWindow;
    const bool narrow = depth >= 4 * kOnePly && !isMateScore(p) && p > kNoScore;
    int alpha = narrow ? p - delta : kNoScore;
    int beta = narrow ? p + delta : -kNoScore;
    int s = 0;
    for (;;) {
        s = learned - strongSearch(ctx, learned - beta, learned - alpha, depth - kOnePly, 1, false);
        if (ctx.signals.stopSearch) break;
        if (s <= alpha && alpha > kNoScore)
            alpha = s - delta > kNoScore && delta < 1000 ? s - delta : kNoScore;
        else if (s >= beta && beta < -kNoScore)
            beta = s + delta < -kNoScore && delta < 1000 ? s + delta : -kNoScore;
        else
            break;
        delta *= 2;
    }
    b.unmakeMove();
    return ctx.signals.stopSearch ? 0 : s;
}

int strongRootMove(SearchContext& ctx, Move m, int depth, int p) {
    Board& b = ctx.board;
    prepareRoot(ctx);
    const bool quiet = !isCaptureMove(b, m);
    b.makeMove(m);
    // The learned value scores the move only: the cap stays as the clock set it.
    const int learned = learnProbe(b);
    ctx.strong.plies[0].move = m;

    int r = 0;
    if (ctx.strong.selective && quiet && depth >= 3 * kOnePly && ctx.root.moveIndex >= 3 && !sideInCheck(b)) {
        r = lateMoveReduction(depth, ctx.root.moveIndex + 1) - kOnePly;
        if (r > depth - 2 * kOnePly) r = depth - 2 * kOnePly;
        if (r < 0) r = 0;
    }
    const int child = depth - kOnePly;
    int s = learned - strongSearch(ctx, learned - p - 1, learned - p, child - r, 1, true);
    if (!ctx.signals.stopSearch && s > p && r > 0)
        s = learned - strongSearch(ctx, learned - p - 1, learned - p, child, 1, true);
    if (!ctx.signals.stopSearch && s > p) s = learned - strongSearch(ctx, kNoScore, learned - p, child, 1, false);
    b.unmakeMove();
    return ctx.signals.stopSearch ? 0 : s;
}
