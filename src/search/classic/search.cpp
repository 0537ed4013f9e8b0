// The node search: fail-soft negamax on ctx.board with the transposition
// table, a null move, check/single-reply/recapture extensions, a reduction of
// quiet moves that neither check nor threaten, and a selective zone near the
// horizon where only good captures and quiet checks are searched.
#include "search/classic/search.h"

#include "board/board.h"
#include "eval/classic/eval.h"
#include "eval/classic/movetests.h"
#include "eval/shared/terms.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "movegen/tactics.h"
#include "core/console.h"
#include "core/settings.h"
#include "tables/tt.h"

namespace classic {

namespace {

// Once a move is made the other side is the mover, so a hit here means that the move was illegal.
inline bool otherSideInCheck(const Board& b) { return kingAttackers(b, b.otherSide()) != 0; }
inline bool sideInCheck(const Board& b) { return kingAttackers(b, b.sideToMove) != 0; }

// One searched move's result folded into the node; true on a cut-off.
inline bool takeScore(SearchStack& stack, int v, Move m, int ply, int& alpha, int beta, int& best, Move& bestMove) {
    // Strictly greater: a later move with an equal score replaces neither bestMove nor the line.
    // The line has to be adopted now, because the next child searched overwrites the row at ply +
    // 1.
    if (v > best) {
        best = v;
        bestMove = m;
        stack.adoptLine(ply, m);
    }
    if (best > alpha) alpha = best;
    return best >= beta;
}

// The depth passed here is the child's own, with the step already added by the caller.
inline int searchChild(SearchContext& ctx, Move m, int alpha, int beta, int depth, int ply) {
    ctx.board.makeMove(m);
    int v = -alphaBeta(ctx, -beta, -alpha, depth, ply + 1, 0);
    ctx.board.unmakeMove();
    return v;
}

// A quiet move keeps the full depth when it checks, threatens or answers a
// threat; otherwise it loses half a ply. The move has been made.
inline bool quietMoveKeepsDepth(const Board& b, Move m) {
    return sideInCheck(b) || moveThreatens(b, moveTo(m)) || moveAnswersThreat(b, moveFrom(m), moveTo(m));
}

}  // namespace

// Returns true on a cut-off, which tells alphaBeta to generate no further group. The generated
// moves overwrite the node's list for this ply, so the groups must run one after the other.
bool searchPhase(SearchContext& ctx, int& alpha, int& beta, int& best, Move& bestMove, PhaseKind kind, int depth,
                 int searchPly, Move hashMove) {
    Move* list = ctx.stack.moves[searchPly];
    int n;
    if (kind == PhaseKind::QuietChecks) {
        n = generateQuietChecks(ctx.board, list);
    } else {
        n = generateCaptures(ctx.board, list);
        Move* goodEnd = orderCaptures(ctx.board, list);
        // Good captures stand in front of goodEnd: with 7 captures and goodEnd at list + 3, only 3
        // are searched. AllCaptures keeps n at 7 and uses the call for its ordering alone.
        if (kind == PhaseKind::GoodCaptures) n = int(goodEnd - list);
    }
    bool realHash = isRealMove(hashMove);
    for (int i = 0; i < n; ++i) {
        Move m = list[i];
        if (realHash && m == hashMove) continue;
        int v = searchChild(ctx, m, alpha, beta, depth, searchPly);
        if (takeScore(ctx.stack, v, m, searchPly, alpha, beta, best, bestMove)) return true;
    }
    return false;
}

// A nullChild of 1 marks a node reached by a null move: it gets no recapture extension, makes no
// second null move and may stand pat without asking standPatAllowed.
int alphaBeta(SearchContext& ctx, int alpha, int beta, int depth, int searchPly, int nullChild) {
    pollInputThrottled();
    ++ctx.counters.searches;
    if (ctx.skill.nodeBudget != 0 && ctx.counters.searches + ctx.counters.quiesces >= ctx.skill.nodeBudget)
        ctx.signals.stopSearch = true;
    // Cleared before any return, so a parent that adopts a line through a leaf or a table hit does
    // not copy moves left by an earlier sibling.
    ctx.stack.pvLength[searchPly] = 0;
    if (searchPly > ctx.root.selDepth) ctx.root.selDepth = searchPly;
    if (ctx.signals.stopSearch) return 0;
    // The mover left its king en prise: the move into this node was illegal.
    if (otherSideInCheck(ctx.board)) return kIllegalScore;

    // The table and the moves narrow alpha and beta below; ttStore is given the window the node
    // was entered with.
    const int alpha0 = alpha;
    const int beta0 = beta;
    int best = kNoScore;
    Move bestMove = kNoMove;

    Move hashMove = kNoMove;
    if (const std::optional<TTEntry> e = ttProbe(ctx.board)) {
        ++ctx.counters.ttHits;
        hashMove = e->move;
        if (e->depth >= depth) {
            int score = e->score;
            switch (e->bound()) {
                case kBoundExact:
                    return score;
                case kBoundLower:
                    if (score >= beta) return score;
                    // The bound also becomes best, so a move has to exceed it to be adopted. In a
                    // window of (10, 50), a lower bound of 30 leaves (30, 50), while an upper
                    // bound of 35 leaves (10, 35).
                    if (score > alpha) alpha = best = score;
                    break;
                case kBoundUpper:
                    if (score <= alpha) return score;
                    if (score < beta) beta = score;
                    break;
                default:
                    break;
            }
        }
    }
    const bool realHash = isRealMove(hashMove);

    // Depth counts four units to the ply, and step is what a move costs. A capext of 3 would make
    // a recapture cost 1 instead of 4.
    int step = -4;
    if (nullChild == 0 && recaptureExtends(ctx.board)) step = params().capext - 4;

    if (sideInCheck(ctx.board)) {
        ctx.board.inCheck[ctx.board.ply] = 1;
        // The last per-ply list, or a Board with no slot left, ends a chain of
        // checks as a leaf.
        if (searchPly >= kSearchPlies - 1 || !boardHasRoom(ctx.board)) return quiesce(ctx, alpha, beta, searchPly);
        // The ply limit keeps check extensions from feeding themselves: at iteration depth 5 they
        // stop from ply 10 on.
        if (searchPly < 2 * ctx.root.iterationDepth) step += params().checkext;
        int newDepth = depth + step;

        Move* list = ctx.stack.moves[searchPly];
        int n = 0;
        if (realHash) list[n++] = hashMove;
        n += generateEvasionCaptures(ctx.board, list + n);
        n += generateEvasionNonCaptures(ctx.board, list + n);
        // The generators produce the hash move again, so two entries with a hash move are still a
        // single reply. The loop below skips that second copy.
        if (n == 1 || (n == 2 && realHash)) newDepth += params().forceext;

        for (int i = 0; i < n; ++i) {
            Move m = list[i];
            if (i > 0 && realHash && m == hashMove) continue;
            int v = searchChild(ctx, m, alpha, beta, newDepth, searchPly);
            if (takeScore(ctx.stack, v, m, searchPly, alpha, beta, best, bestMove)) break;
        }
    } else {
        ctx.board.inCheck[ctx.board.ply] = 0;
        // Less than one ply is left, or the line is already very long. The result is stored at
        // depth 3, the highest that the first test lets through, so the entry can answer later
        // probes at any depth up to 3.
        if (depth < 4 || searchPly > 32 || !boardHasRoom(ctx.board)) {
            int v = quiesce(ctx, alpha, beta, searchPly);
            ttStore(ctx.board, 3, kNoMove, v, alpha0, beta0);
            return v;
        }
        if (depth > 4 * params().selectiveDepth) {
            // Full-width node.
            if (nullChild == 0 && params().nullreduct != 0) {
                ctx.board.makeNullMove();
                // The window is one point wide, since only v >= beta matters. With nullreduct 2, a
                // node at depth 20 searches the reply at 20 - 8 - 4 = 8. Passing is legal here
                // because the side to move is not in check.
                int v = -alphaBeta(ctx, -beta, 1 - beta, depth - 4 * params().nullreduct - 4, searchPly + 1, 1);
                ctx.board.unmakeNullMove();
                if (v >= beta) {
                    ttStore(ctx.board, depth, kNoMove, v, alpha0, beta0);
                    return v;
                }
            }
            bool cut = false;
            // Tried before anything is generated, so a cut-off saves the generators' work.
            if (realHash) {
                int v = searchChild(ctx, hashMove, alpha, beta, depth + step, searchPly);
                cut = takeScore(ctx.stack, v, hashMove, searchPly, alpha, beta, best, bestMove);
            }
            if (!cut && best < beta &&
                !searchPhase(ctx, alpha, beta, best, bestMove, PhaseKind::AllCaptures, depth + step, searchPly,
                             hashMove)) {
                Move* list = ctx.stack.moves[searchPly];
                // Reuses the list that held the captures, which have all been searched by now.
                int n = generateNonCaptures(ctx.board, list, ctx.history.targets);
                for (int i = 0; i < n; ++i) {
                    Move m = list[i];
                    if (realHash && m == hashMove) continue;
                    ctx.board.makeMove(m);
                    // The test needs the move on the board, which is why searchChild is not used
                    // here. At depth 16 with a step of -4, the child gets 12, or 10 when reduced.
                    int childDepth = quietMoveKeepsDepth(ctx.board, m) ? depth + step : depth + step - 2;
                    int v = -alphaBeta(ctx, -beta, -alpha, childDepth, searchPly + 1, 0);
                    ctx.board.unmakeMove();
                    if (takeScore(ctx.stack, v, m, searchPly, alpha, beta, best, bestMove)) break;
                }
            }
        } else {
            // Selective node: stand pat, then the hash move, good captures and
            // quiet checks.
            if (nullChild == 1 || standPatAllowed(ctx.board)) {
                // The evaluation replaces any bound the table put in best and serves as a floor:
                // the side to move may decline every capture and check.
                best = eval(ctx.board);
                if (best > alpha) alpha = best;
                if (best >= beta) {
                    ttStore(ctx.board, depth, kNoMove, best, alpha0, beta0);
                    return best;
                }
            } else {
                // A floor of its own instead of kNoScore, which the end of the node takes to mean
                // that no move was found. This node leaves some moves untried, so it cannot
                // conclude that.
                best = kNoStandPat;
            }
            bool cut = false;
            if (realHash) {
                int v = searchChild(ctx, hashMove, alpha, beta, depth + step, searchPly);
                cut = takeScore(ctx.stack, v, hashMove, searchPly, alpha, beta, best, bestMove);
            }
            if (!cut && best < beta &&
                !searchPhase(ctx, alpha, beta, best, bestMove, PhaseKind::GoodCaptures, depth + step, searchPly,
                             hashMove)) {
                // The result is ignored because no group follows; best and bestMove are already
                // updated in place.
                searchPhase(ctx, alpha, beta, best, bestMove, PhaseKind::QuietChecks, depth + step, searchPly,
                            hashMove);
            }
        }
    }

    // End of the node.
    if (best == kNoScore) {
        // No move scored above kNoScore. In bughouse the partner may still supply a piece to drop
        // in between, so only a check that cannot be blocked counts as mate there; anything else
        // gets kBughouseStuck.
        if (ctx.board.isCrazyhouse() || isUnblockableCheck(ctx.board)) {
            best = shared::missingInHand(ctx.board, ctx.board.otherSide()) + kMatedScore;
        } else {
            best = kBughouseStuck;
        }
    }
    // Applied at each node of the losing side as the score travels up, so mates of different
    // lengths get different scores.
    if (best <= -kMateScoreBound) best += kMateStep;
    // After a stop, best may rest on children that returned 0 without searching, so it must reach
    // neither the table nor the history.
    if (ctx.signals.stopSearch) return best;
    // Extensions and reductions can bring a node in check below zero depth, so the stored depth is
    // clamped to 0.
    ttStore(ctx.board, depth > 0 ? depth : 0, bestMove, best, alpha0, beta0);
    // All moves are unmade here, so an empty target square marks a move that takes nothing there,
    // and sideToMove, which historyAdd reads for the colour, is again the side that played it.
    if (isRealMove(bestMove) && ctx.board.squares[moveTo(bestMove)] == kEmpty)
        historyAdd(ctx, bestMove, depth > 0 ? depth : 0);
    return best;
}

}  // namespace classic
