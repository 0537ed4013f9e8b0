// The game's Board, reset, copy and the null move.
#include "board/board.h"

#include <cstddef>
#include <cstring>

#include "board/attacks.h"
#include "board/hashkeys.h"
#include "board/setup.h"
#include "core/clock.h"
#include "core/settings.h"

// Sets up the starting position, copies a Board and plays the null move. Set-up writes each field
// directly instead of going through the piece operations, so the bitboards, the square array and
// the castling flags must agree by hand. It reads the attack tables, so initAttackTables must have
// run. The rules and their make/unmake hooks are left untouched; useRules installs them.
Board gameBoard;

namespace {

constexpr Bitboard kWhiteStart = 0x0303030303030303ull;
constexpr Bitboard kBlackStart = 0xC0C0C0C0C0C0C0C0ull;

}  // namespace

void placeInitialPosition(Board& b) {
    b.ply = 1;
    b.droppedPlies = 0;
    b.sideToMove = kWhite;
    b.pieceSquare = 0;
    b.engineColour = kBlack;
    for (auto& rights : b.castling) rights[0] = rights[1] = 1;
    b.epSquare = kNoEpSquare;
    b.clockMs[kWhite] = b.clockMs[kBlack] = 60000;
    b.promoted = 0;

    b.byColour[kWhite] = kWhiteStart;
    b.byColour[kBlack] = kBlackStart;
    b.occupiedR90 = b.occupiedA1H8 = b.occupiedH1A8 = 0;
    for (Square s = 0; s < 64; ++s) {
        if (!((kWhiteStart | kBlackStart) & (Bitboard(1) << s))) continue;
        b.occupiedR90 |= Bitboard(1) << transposeSquare(s);
        b.occupiedA1H8 |= Bitboard(1) << mapA1H8[s];
        b.occupiedH1A8 |= Bitboard(1) << mapH1A8[s];
    }
    b.byType[kEmpty] = 0;
    b.byType[kPawn] = 0x4242424242424242ull;
    b.byType[kRook] = 0x8100000000000081ull;
    b.byType[kKnight] = 0x0081000000008100ull;
    b.byType[kBishop] = 0x0000810000810000ull;
    b.byType[kQueen] = 0x0000000081000000ull;
    b.byType[kKing] = 0x0000008100000000ull;

    // Holdings are emptied directly rather than through setHolding: the key
    // and the material set below overwrite whatever setHolding would change.
    for (auto& hand : b.holdings)
        for (int& n : hand) n = 0;

    b.kingSquare[kWhite] = makeSquare(4, 0);
    b.kingSquare[kBlack] = makeSquare(4, 7);

    static constexpr PieceType kBackRank[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
    for (Square s = 0; s < 64; ++s) b.squares[s] = kEmpty;
    for (int f = 0; f < 8; ++f) {
        b.squares[makeSquare(f, 0)] = b.squares[makeSquare(f, 7)] = kBackRank[f];
        b.squares[makeSquare(f, 1)] = b.squares[makeSquare(f, 6)] = kPawn;
    }

    for (Square s = 0; s < 64; ++s) {
        Bitboard attackers = (kingSteps[s] & b.byType[kKing]) | attackersOf(b, s);
        b.attackCount[kWhite][s] = std::int16_t(popCount(b.byColour[kWhite] & attackers));
        b.attackCount[kBlack][s] = std::int16_t(popCount(b.byColour[kBlack] & attackers));
    }
    b.material = 0;
    b.newAttacks[b.ply] = 0;
    computeHashKey(b);
    b.stampClock();
}

void Board::resetBoard() {
    placeInitialPosition(*this);
}

void Board::copyBoard(Board& destination) const {
    // One flat record: a block copy carries everything, the undo stack and the
    // make/unmake pair included.
    if (&destination != this) destination = *this;
}

void Board::dropOldestPlies(int count) {
    // Slots count .. ply are the ones a takeback or the next move reads.
    const std::size_t kept = std::size_t(ply - count + 1);
    std::memmove(newAttacks, newAttacks + count, kept * sizeof newAttacks[0]);
    std::memmove(moves, moves + count, kept * sizeof moves[0]);
    std::memmove(history, history + count, kept * sizeof history[0]);
    std::memmove(inCheck, inCheck + count, kept * sizeof inCheck[0]);
    std::memmove(bestCaptureGain, bestCaptureGain + count, kept * sizeof bestCaptureGain[0]);
    ply -= count;
    droppedPlies += count;
}

void Board::stampClock() { clockStamp = double(nowMs()); }

void Board::makeNullMove() {
    history[ply].savedEpSquare = epSquare;
    // The key as a move saves it: the chain of keys stays whole, and a ply
    // whose key did not change shows a null move (the net's accumulators
    // read both).
    history[ply].savedKey = hashKey;
    sideToMove = 1 - sideToMove;
    epSquare = kNoEpSquare;
    ++ply;
    newAttacks[ply] = 0;
}

void Board::unmakeNullMove() {
    // Step back first: the saved square lies in the entry of the ply where the null move was made.
    --ply;
    sideToMove = 1 - sideToMove;
    epSquare = history[ply].savedEpSquare;
}
