/*
 * Keeps the network's first-layer sums for the positions along the current line, so that an
 * evaluation adds and subtracts a few weight rows instead of summing all active features.
 * currentAccumulator looks back for the nearest entry that still matches the game, replays the
 * moves from there with applyMove, and falls back to refreshAccumulator when there is none or the
 * hands disagree. Each entry carries the sums for both perspectives, the hand counts they were
 * built from, and the ply, key and network generation that say when it may be reused. outputOf
 * then turns an entry into a score.
 */
#include "eval/nnue/accumulator.h"

#include <cstring>

#include "eval/nnue/kernels.h"

namespace nnue {

namespace {

// The key of the position at `ply` of b's game: the key a move saved before
// it was made (a null move saves it too), or the Board's own for its ply.
std::uint64_t keyAt(const Board& b, int ply) { return ply == b.ply ? b.hashKey : b.history[ply].savedKey; }

// All three must match: another line can reach the same ply with a different key, and sums made
// under another network generation are useless even for the same position.
bool isCurrent(const Accumulator& a, int ply, std::uint64_t key, std::uint32_t generation) {
    return a.ply == ply && a.key == key && a.generation == generation;
}

// The weight rows one move adds and removes, for both perspectives.
struct Delta {
    // The fullest moves in applyMove use two rows each way: a crazyhouse capture removes the mover
    // and its victim and adds the mover and a hand feature, and castling moves king and rook.
    static constexpr int kMaxRows = 4;
    const std::int16_t* added[2][kMaxRows];
    const std::int16_t* removed[2][kMaxRows];
    int addedCount = 0;
    int removedCount = 0;
    const Network& net;

    explicit Delta(const Network& n) : net(n) {}
    void add(int whiteFeature, int blackFeature) {
        // The count advances only on the second line, so both perspectives' rows share one index.
        added[kWhite][addedCount] = net.featureWeights[whiteFeature];
        added[kBlack][addedCount++] = net.featureWeights[blackFeature];
    }
    void remove(int whiteFeature, int blackFeature) {
        removed[kWhite][removedCount] = net.featureWeights[whiteFeature];
        removed[kBlack][removedCount++] = net.featureWeights[blackFeature];
    }
    void addPiece(Colour c, PieceType t, Square s) { add(boardFeature(kWhite, c, t, s), boardFeature(kBlack, c, t, s)); }
    void removePiece(Colour c, PieceType t, Square s) {
        remove(boardFeature(kWhite, c, t, s), boardFeature(kBlack, c, t, s));
    }
    // The thermometer: the (count)-th piece of a kind sets feature count - 1.
    void handGains(Colour c, PieceType t, int countBefore) {
        // Going from two to three of a kind sets feature index 2. A count already at the cap has
        // no further feature, so nothing is added.
        if (countBefore < kHandCap[t])
            add(handFeature(kWhite, c, t, countBefore), handFeature(kBlack, c, t, countBefore));
    }
    void handLoses(Colour c, PieceType t, int countBefore) {
        // The reverse of handGains: going from three to two clears index 2, and a piece above the
        // cap had no feature to clear.
        if (countBefore - 1 < kHandCap[t])
            remove(handFeature(kWhite, c, t, countBefore - 1), handFeature(kBlack, c, t, countBefore - 1));
    }
};

// Builds the entry of ply q + 1 from the one of ply q, by the move made at q.
void applyMove(const Network& net, const Board& b, int q, const Accumulator& parent, Accumulator& child) {
    child.ply = q + 1;
    child.key = keyAt(b, q + 1);
    child.generation = parent.generation;
    std::memcpy(child.hands, parent.hands, sizeof child.hands);
    const HistoryEntry& h = b.history[q];
    // The sums are kept per colour, not per side to move, so they can be copied unchanged;
    // outputOf picks their order.
    if (h.savedKey == child.key) {  // a null move: the same features
        std::memcpy(child.values, parent.values, sizeof child.values);
        return;
    }

    // Sides alternate by ply, so the mover at q follows from parity: with b.ply 7, the move at ply
    // 5 was made by the side now to move, the one at ply 6 by the other.
    const Colour side = ((b.ply - q) & 1) ? opposite(b.sideToMove) : b.sideToMove;
    const Colour enemy = opposite(side);
    const Move m = b.moves[q];
    const Square from = moveFrom(m), to = moveTo(m);
    const PieceType piece = movePieceType(m), promo = movePromotion(m);
    Delta d(net);
    if (from == kDropFrom) {
        d.addPiece(side, piece, to);
        // The post-decrement passes the count before the drop, as handLoses expects, and leaves
        // the new count in the child.
        d.handLoses(side, piece, child.hands[side][piece]--);
    } else {
        d.removePiece(side, piece, from);
        d.addPiece(side, promo ? promo : piece, to);
        const PieceType captured = h.captured;
        // En passant takes a pawn that is not on the target square but one rank behind it, which
        // is one square number away in file * 8 + rank numbering.
        if (piece == kPawn && to == h.savedEpSquare)
            d.removePiece(enemy, kPawn, side == kWhite ? to - 1 : to + 1);
        else if (captured != kEmpty)
            d.removePiece(enemy, captured, to);
        // Only in crazyhouse does the captor's own hand grow, and a promoted piece goes into it as
        // a pawn.
        if (captured != kEmpty && b.isCrazyhouse()) {
            const PieceType inHand = h.capturedPromoted ? kPawn : captured;
            d.handGains(side, inHand, child.hands[side][inHand]++);
        }
        if (piece == kKing)
            for (const CastlingSquares& c : kCastlingSquares[side])
                if (from == c.kingFrom && to == c.kingTo) {
                    d.removePiece(side, kRook, c.rookFrom);
                    d.addPiece(side, kRook, c.rookTo);
                }
    }
    // The child is computed from the parent's sums, which stay intact for other moves from the
    // same position.
    for (Colour v = kWhite; v <= kBlack; ++v)
        kernel::updateAccumulator(parent.values[v], child.values[v], d.added[v], d.addedCount, d.removed[v],
                                  d.removedCount);
}

bool sameHands(const Accumulator& a, const Board& b) {
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kPawn; t <= kQueen; ++t)
            if (a.hands[c][t] != b.holdings[c][t]) return false;
    return true;
}

}  // namespace

// No position has ply -1, so a cleared entry cannot pass isCurrent.
void AccumulatorStack::clear() {
    for (Accumulator& a : entries) {
        a.ply = -1;
        a.key = 0;
        a.generation = 0;
    }
}

void refreshAccumulator(const Network& net, const Board& b, Accumulator& into) {
    std::uint16_t features[kMaxActiveFeatures];
    const std::int16_t* rows[kMaxActiveFeatures];
    for (Colour v = kWhite; v <= kBlack; ++v) {
        const int n = activeFeatures(b, v, features);
        for (int i = 0; i < n; ++i) rows[i] = net.featureWeights[features[i]];
        kernel::updateAccumulator(net.featureBias, into.values[v], rows, n, nullptr, 0);
    }
    // The hand counts are stored with the sums because applyMove needs them to find which hand
    // feature changes; the empty and king slots are set to 0.
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (PieceType t = kEmpty; t <= kKing; ++t)
            into.hands[c][t] = std::uint8_t(t >= kPawn && t <= kQueen ? b.holdings[c][t] : 0);
    into.ply = b.ply;
    into.key = b.hashKey;
    into.generation = generationOf(net);
}

const Accumulator& currentAccumulator(const Network& net, const Board& b, AccumulatorStack& stack, int rootPly) {
    const std::uint32_t generation = generationOf(net);
    Accumulator& top = stack.at(b.ply);
    if (isCurrent(top, b.ply, b.hashKey, generation)) return top;

    // Limits the way back so that the entries from the starting point to b.ply number at most
    // kAccumulatorPlies, and never reach before rootPly.
    int limit = b.ply - (kAccumulatorPlies - 1);
    if (limit < rootPly) limit = rootPly;
    int q = b.ply - 1;
    while (q >= limit && !isCurrent(stack.at(q), q, keyAt(b, q), generation)) --q;
    if (q < limit) {
        refreshAccumulator(net, b, top);
        ++stack.refreshes;
        return top;
    }
    const int first = q;
    // With b.ply at 10 and the nearest usable entry at ply 7, this applies the moves made at 7, 8
    // and 9 and leaves each entry between ready for reuse.
    for (; q < b.ply; ++q) {
        applyMove(net, b, q, stack.at(q), stack.at(q + 1));
        ++stack.updates;
    }
    // The moves alone bring the hands to the Board's unless a hand was set
    // between them: then the entries of the way are wrong for their keys and
    // only a fresh build is right.
    if (!sameHands(top, b)) {
        // The entry at first matched before the walk and stays; those built after it are marked
        // unusable, and the top one is rebuilt.
        for (int p = first + 1; p < b.ply; ++p) stack.at(p).ply = -1;
        refreshAccumulator(net, b, top);
        ++stack.refreshes;
    }
    return top;
}

int outputOf(const Network& net, const Accumulator& a, Colour sideToMove) {
    // The side to move's sums meet the first kHidden output weights and the opponent's the rest,
    // so swapping them would score the position for the wrong side.
    const std::int64_t sum = std::int64_t(net.outputBias) +
                             kernel::outputSum(a.values[sideToMove], net.outputWeights) +
                             kernel::outputSum(a.values[opposite(sideToMove)], net.outputWeights + kHidden);
    // Multiplying in 64 bits before the one division keeps the precision; the quotient truncates
    // toward zero.
    return int(sum * kScale / (kActivationMax * kOutputWeightScale));
}

int evaluateNetwork(const Network& net, const Board& b, AccumulatorStack& stack, int rootPly) {
    return outputOf(net, currentAccumulator(net, b, stack, rootPly), b.sideToMove);
}

}  // namespace nnue
