// The position record: bitboards with rotated occupancy, attack counts per
// square and colour kept move by move, pieces in hand, and a fixed undo stack.
// A Board is one flat record with nothing on the heap, so copying gameBoard
// into the search's Board is a single block copy.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "core/settings.h"  // pieceValue, for the hand steps

struct HistoryEntry {
    std::int16_t savedAttackCount[2][64];
    int captured;              // piece on the to-square before the move (after the ep shift)
    std::uint8_t savedCastling[2][2];
    int savedEpSquare;         // the null move writes only this field and the key
    std::uint64_t savedKey;
    std::uint8_t capturedPromoted;  // crazyhouse: the captured piece had been promoted
};

// Whether a piece step also updates the hash key and the attack counts.
// Making a move updates both as it goes; unmaking skips them, because it
// copies both back from the history entry.
enum class KeyAndAttacks : bool { kSkip = false, kUpdate = true };

// The rules a Board is played by. Crazyhouse is 0, so a zeroed Board reads as
// crazyhouse, the engine's default.
enum class Rules : std::uint8_t { Crazyhouse = 0, Bughouse = 1 };

struct Board;
using MakeHook = int (*)(Board&, Move);
using UnmakeHook = void (*)(Board&);

struct Board {
    int squares[64];
    Bitboard byColour[2];
    Bitboard newAttacks[kMaxPly];
    Bitboard occupiedR90;
    Bitboard occupiedA1H8;
    Bitboard occupiedH1A8;
    Bitboard byType[7];
    int kingSquare[2];
    std::int16_t attackCount[2][64];
    Holdings holdings;
    int clockMs[2];
    double clockStamp;
    int engineColour;
    int sideToMove;
    std::uint8_t castling[2][2];  // [colour][kQueenSide, kKingSide]
    int epSquare;
    Bitboard promoted;
    Move moves[kMaxPly];
    HistoryEntry history[kMaxPly];
    int inCheck[kMaxPly];
    int bestCaptureGain[kMaxPly];
    int ply;
    // Plies dropped from the front of the record so that a long game goes on
    // (dropOldestPlies): ply indexes the arrays, gamePly() counts the game.
    int droppedPlies;
    std::uint64_t hashKey;
    // The rules and their make/unmake pair: set together by useRules only,
    // so they cannot disagree; a copy of the Board carries all three.
    Rules rules;
    MakeHook makeHook;
    UnmakeHook unmakeHook;
    int material;
    int pieceSquare;

    // Position set-up and copy.
    void resetBoard();
    void copyBoard(Board& destination) const;
    // Drops the oldest `count` plies of the record (count even and below
    // ply): every slot moves down by count, so the last moves, their history
    // and takebacks stay as they were, and side to move keeps ply's parity.
    void dropOldestPlies(int count);

    // Moves.
    void makeNullMove();
    void unmakeNullMove();
    int makeMove(Move m) { return makeHook(*this, m); }
    void unmakeMove() { unmakeHook(*this); }

    // Fields are read and written directly; these derive a value or keep two
    // fields in step.
    bool isCrazyhouse() const { return rules == Rules::Crazyhouse; }
    Colour otherSide() const { return 1 - sideToMove; }
    int gamePly() const { return ply + droppedPlies; }
    void setSideToMove(Colour c) { sideToMove = c; epSquare = kNoEpSquare; }
    void stampClock();
    Bitboard occupied() const { return byColour[0] | byColour[1]; }

    // Holdings. A piece put into or taken out of a hand this way moves the
    // material balance by its value. addToHand and removeFromHand update the
    // key; returnToHand, the unmaking of a drop, leaves it to the history entry.
    inline void addToHand(Colour c, PieceType p);
    inline void removeFromHand(Colour c, PieceType p);
    inline void returnToHand(Colour c, PieceType p);
    void setHolding(Colour c, PieceType p, int count);

    // Piece operations, used by the make and unmake routines (and set-up).
    // With kUpdate the first three return the attack sets of the pieces they
    // handle (0 with kSkip).
    Bitboard addPiece(Colour c, PieceType t, Square s, KeyAndAttacks k);
    Bitboard removePiece(Colour c, PieceType t, Square s, KeyAndAttacks k);
    Bitboard replacePiece(Colour oc, PieceType ot, Colour nc, PieceType nt, Square s, KeyAndAttacks k);
    void movePiece(Colour c, PieceType t, Square from, Square to, KeyAndAttacks k);
    void setPieceBits(Colour c, PieceType t, Square s);
    void togglePieceBits(Colour c, PieceType t, Square s);
    Bitboard addAttacks(Colour c, PieceType t, Square s);
    Bitboard removeAttacks(Colour c, PieceType t, Square s);

    // Hash-key steps.
    void togglePieceKey(Colour c, PieceType t, Square s);
    void toggleHoldingKeyUp(Colour c, PieceType p);
    void toggleHoldingKeyDown(Colour c, PieceType p);
    void toggleCastleKey(Colour c, int wing);
    void toggleEpKey(Square s);
};

// The hand steps are inline: making and unmaking a drop run them.
inline void Board::returnToHand(Colour c, PieceType p) {
    ++holdings[c][p];
    material += c == kWhite ? params().pieceValue[p] : -params().pieceValue[p];
}

inline void Board::addToHand(Colour c, PieceType p) {
    returnToHand(c, p);
    toggleHoldingKeyUp(c, p);
}

inline void Board::removeFromHand(Colour c, PieceType p) {
    --holdings[c][p];
    material -= c == kWhite ? params().pieceValue[p] : -params().pieceValue[p];
    toggleHoldingKeyDown(c, p);
}

// The game as the GUI gives it; the search works on a copy of its own.
extern Board gameBoard;

// The variant is chosen by the make/unmake pair installed in a Board.
int makeCrazyhouse(Board& b, Move m);
void unmakeCrazyhouse(Board& b);
int makeBughouse(Board& b, Move m);
void unmakeBughouse(Board& b);
// Installs the rules and their make/unmake pair.
void useRules(Board& b, Rules rules);
inline void useCrazyhouseRules(Board& b) { useRules(b, Rules::Crazyhouse); }
inline void useBughouseRules(Board& b) { useRules(b, Rules::Bughouse); }
