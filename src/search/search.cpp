// The node search: fail-soft negamax on searchBoard with the transposition
// table, a null move, check/single-reply/recapture extensions, a reduction of
// quiet moves that neither check nor threaten, and a selective zone near the
// horizon where only good captures and quiet checks are searched.
#include "search/search.h"

#include "board/board.h"
#include "eval/eval.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"
#include "movegen/tactics.h"
#include "shell/console.h"
#include "shell/settings.h"
#include "search/root.h"
#include "tables/tt.h"

Move moveBuffer[kSearchPlies][kMoveListSize];
int pvLength[kSearchPlies];
Move pvTable[kSearchPlies][kSearchPlies];

long long searchCount = 0;
long long quiesceCount = 0;
long long ttHitCount = 0;

namespace {

// A move made at ply p writes the Board's slots p and p + 1, so the last ply
// from which a move may be made is kMaxPly - 2.
inline bool boardHasRoom() { return searchBoard.ply <= kMaxPly - 2; }

inline bool otherSideInCheck() { return kingAttackers(searchBoard, searchBoard.getOtherSide()) != 0; }
inline bool sideInCheck() { return kingAttackers(searchBoard, searchBoard.getSideToMove()) != 0; }

// The node at `ply` adopts m: its line is m followed by the child's line.
inline void adoptLine(int ply, Move m) {
    pvTable[ply][0] = m;
    int n = ply + 1 < kSearchPlies ? pvLength[ply + 1] : 0;
    if (n > kSearchPlies - 1) n = kSearchPlies - 1;
    for (int j = 0; j < n; ++j) pvTable[ply][j + 1] = pvTable[ply + 1][j];
    pvLength[ply] = n + 1;
}

// One searched move's result folded into the node; true on a cut-off.
inline bool takeScore(int v, Move m, int ply, int& alpha, int beta, int& best, Move& bestMove) {
    if (v > best) {
        best = v;
        bestMove = m;
        adoptLine(ply, m);
    }
    if (best > alpha) alpha = best;
    return best >= beta;
}

inline int searchChild(Move m, int alpha, int beta, int depth, int ply) {
    searchBoard.makeMove(m);
    int v = -alphaBeta(-beta, -alpha, depth, ply + 1, 0);
    searchBoard.unmakeMove();
    return v;
}

// A quiet move keeps the full depth when it checks, threatens or answers a
// threat; otherwise it loses half a ply. The move has been made.
inline bool quietMoveKeepsDepth(Move m) {
    return sideInCheck() || moveThreatens(searchBoard, moveTo(m)) ||
           moveAnswersThreat(searchBoard, moveFrom(m), moveTo(m));
}

}  // namespace

bool searchPhase(int& alpha, int& beta, int& best, Move& bestMove, PhaseKind kind, int depth,
                 int searchPly, Move hashMove) {
    Move* list = moveBuffer[searchPly];
    int n;
    if (kind == PhaseKind::QuietChecks) {
        n = generateQuietChecks(searchBoard, list);
    } else {
        n = generateCaptures(searchBoard, list);
        Move* goodEnd = orderCaptures(searchBoard, list);
        if (kind == PhaseKind::GoodCaptures) n = int(goodEnd - list);
    }
    bool realHash = isRealMove(hashMove);
    for (int i = 0; i < n; ++i) {
        Move m = list[i];
        if (realHash && m == hashMove) continue;
        int v = searchChild(m, alpha, beta, depth, searchPly);
        if (takeScore(v, m, searchPly, alpha, beta, best, bestMove)) return true;
    }
    return false;
}

int alphaBeta(int alpha, int beta, int depth, int searchPly, int nullChild) {
    pollInputThrottled();
    ++searchCount;
    pvLength[searchPly] = 0;
    if (stopSearch) return 0;
    // The mover left its king en prise: the move into this node was illegal.
    if (otherSideInCheck()) return kIllegalScore;

    const int alpha0 = alpha;
    const int beta0 = beta;
    int best = kNoScore;
    Move bestMove = kNoMove;

    Move hashMove = kNoMove;
    if (const TTEntry* e = ttProbe(searchBoard)) {
        ++ttHitCount;
        hashMove = e->move;
        if (e->depth >= depth) {
            int score = e->score;
            switch (e->bound()) {
                case kBoundExact:
                    return score;
                case kBoundLower:
                    if (score >= beta) return score;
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

    int step = -4;
    if (nullChild == 0 && recaptureExtends(searchBoard)) step = capext - 4;

    if (sideInCheck()) {
        searchBoard.setInCheck(1);
        // The last per-ply list, or a Board with no slot left, ends a chain of
        // checks as a leaf.
        if (searchPly >= kSearchPlies - 1 || !boardHasRoom()) return quiesce(alpha, beta, searchPly);
        if (searchPly < 2 * iterationDepth) step += checkext;
        int newDepth = depth + step;

        Move* list = moveBuffer[searchPly];
        int n = 0;
        if (realHash) list[n++] = hashMove;
        n += generateEvasionCaptures(searchBoard, list + n);
        n += generateEvasionNonCaptures(searchBoard, list + n);
        if (n == 1 || (n == 2 && realHash)) newDepth += forceext;

        for (int i = 0; i < n; ++i) {
            Move m = list[i];
            if (i > 0 && realHash && m == hashMove) continue;
            int v = searchChild(m, alpha, beta, newDepth, searchPly);
            if (takeScore(v, m, searchPly, alpha, beta, best, bestMove)) break;
        }
    } else {
        searchBoard.setInCheck(0);
        if (depth < 4 || searchPly > 32 || !boardHasRoom()) {
            int v = quiesce(alpha, beta, searchPly);
            ttStore(searchBoard, 3, kNoMove, v, alpha0, beta0);
            return v;
        }
        if (depth > 4 * selectiveDepth) {
            // Full-width node.
            if (nullChild == 0 && nullreduct != 0) {
                searchBoard.makeNullMove();
                int v = -alphaBeta(-beta, 1 - beta, depth - 4 * nullreduct - 4, searchPly + 1, 1);
                searchBoard.unmakeNullMove();
                if (v >= beta) {
                    ttStore(searchBoard, depth, kNoMove, v, alpha0, beta0);
                    return v;
                }
            }
            bool cut = false;
            if (realHash) {
                int v = searchChild(hashMove, alpha, beta, depth + step, searchPly);
                cut = takeScore(v, hashMove, searchPly, alpha, beta, best, bestMove);
            }
            if (!cut && best < beta &&
                !searchPhase(alpha, beta, best, bestMove, PhaseKind::AllCaptures, depth + step, searchPly,
                             hashMove)) {
                Move* list = moveBuffer[searchPly];
                int n = generateNonCaptures(searchBoard, list);
                for (int i = 0; i < n; ++i) {
                    Move m = list[i];
                    if (realHash && m == hashMove) continue;
                    searchBoard.makeMove(m);
                    int childDepth = quietMoveKeepsDepth(m) ? depth + step : depth + step - 2;
                    int v = -alphaBeta(-beta, -alpha, childDepth, searchPly + 1, 0);
                    searchBoard.unmakeMove();
                    if (takeScore(v, m, searchPly, alpha, beta, best, bestMove)) break;
                }
            }
        } else {
            // Selective node: stand pat, then the hash move, good captures and
            // quiet checks.
            if (nullChild == 1 || standPatAllowed(searchBoard)) {
                best = eval(searchBoard);
                if (best > alpha) alpha = best;
                if (best >= beta) {
                    ttStore(searchBoard, depth, kNoMove, best, alpha0, beta0);
                    return best;
                }
            } else {
                best = kNoStandPat;
            }
            bool cut = false;
            if (realHash) {
                int v = searchChild(hashMove, alpha, beta, depth + step, searchPly);
                cut = takeScore(v, hashMove, searchPly, alpha, beta, best, bestMove);
            }
            if (!cut && best < beta &&
                !searchPhase(alpha, beta, best, bestMove, PhaseKind::GoodCaptures, depth + step, searchPly,
                             hashMove)) {
                searchPhase(alpha, beta, best, bestMove, PhaseKind::QuietChecks, depth + step, searchPly,
                            hashMove);
            }
        }
    }

    // End of the node.
    if (best == kNoScore) {
        if (crazyhouse == 1 || isUnblockableCheck(searchBoard)) {
            best = missingInHand(searchBoard, searchBoard.getOtherSide()) + kMatedScore;
        } else {
            best = kBughouseStuck;
        }
    }
    if (best <= -kMateScoreBound) best += kMateStep;
    if (stopSearch) return best;
    ttStore(searchBoard, depth > 0 ? depth : 0, bestMove, best, alpha0, beta0);
    if (isRealMove(bestMove) && searchBoard.pieceAt(moveTo(bestMove)) == kEmpty)
        historyAdd(bestMove, depth > 0 ? depth : 0);
    return best;
}
