/*
 * Turns a position text into a Board by emptying the initial position and putting the described
 * men back one at a time. Going through the Board's own piece operations lets key, attack counts
 * and balances follow by difference. The text is read once from left to right by a single pointer,
 * so each section starts where the one before stopped, and a malformed one ends the work with the
 * Board half built.
 */
#include "board/setup.h"

#include <cstring>

#include "board/attacks.h"

namespace {

PieceType pieceOfLetter(char ch, Colour& colour) {
    // The letters stand in PieceType order, so index + 1 is the type: 'n' at index 2 gives kKnight
    // = 3. strchr also finds the terminating NUL, which the test of lower below turns into kEmpty.
    static const char kLetters[] = "prnbqk";
    colour = (ch >= 'A' && ch <= 'Z') ? kWhite : kBlack;
    char lower = char(colour == kWhite ? ch - 'A' + 'a' : ch);
    const char* at = std::strchr(kLetters, lower);
    return (at && lower) ? PieceType(at - kLetters + 1) : kEmpty;
}

}  // namespace

bool setupPosition(Board& b, const char* text) {
    placeInitialPosition(b);
    // The men are taken off rather than the arrays cleared, so pieceSquare stays relative to the
    // initial position, as pieceSquareFromScratch expects.
    for (Square s = 0; s < 64; ++s) {
        if (!b.squares[s]) continue;
        Colour c = (b.byColour[kWhite] & bitOf[s]) ? kWhite : kBlack;
        b.removePiece(c, b.squares[s], s, KeyAndAttacks::kUpdate);
    }

    // Placement.
    const char* p = text;
    int file = 0, rank = 7;
    int kings[2] = {0, 0};
    for (; *p && *p != ' ' && *p != '['; ++p) {
        if (*p == '/') {
            // A rank must fill exactly eight files, and no '/' may follow rank 1.
            if (file != 8 || rank == 0) return false;
            file = 0;
            --rank;
        } else if (*p >= '1' && *p <= '8') {
            file += *p - '0';
            if (file > 8) return false;
        } else if (*p == '~') {
            if (file == 0) return false;
            // file already points past the piece just placed, hence file - 1.
            b.promoted |= bitOf[makeSquare(file - 1, rank)];
        } else {
            Colour c;
            PieceType t = pieceOfLetter(*p, c);
            if (!t || file > 7) return false;
            Square s = makeSquare(file++, rank);
            b.addPiece(c, t, s, KeyAndAttacks::kUpdate);
            if (t == kKing) {
                b.kingSquare[c] = s;
                ++kings[c];
            }
        }
    }
    if (file != 8 || rank != 0 || kings[0] != 1 || kings[1] != 1) return false;

    // Hand.
    if (*p == '[') {
        int hand[2][7] = {};
        for (++p; *p && *p != ']'; ++p) {
            if (*p == '-') continue;
            Colour c;
            PieceType t = pieceOfLetter(*p, c);
            if (!t || t == kKing) return false;
            ++hand[c][t];
        }
        if (*p++ != ']') return false;
        // Sets each type once with its final count, zero included.
        for (Colour c = kWhite; c <= kBlack; ++c)
            for (PieceType t = kPawn; t <= kQueen; ++t) b.setHolding(c, t, hand[c][t]);
    }

    // Side to move.
    while (*p == ' ') ++p;
    if (*p == 'b')
        b.sideToMove = kBlack;
    else if (*p && *p != 'w')
        return false;
    if (*p) ++p;

    // Castling rights: start from none.
    for (Colour c = kWhite; c <= kBlack; ++c)
        for (int wing = kQueenSide; wing <= kKingSide; ++wing) {
            b.castling[c][wing] = 0;
            b.toggleCastleKey(c, wing);
        }
    while (*p == ' ') ++p;
    for (; *p && *p != ' '; ++p) {
        if (*p == '-') continue;
        Colour c = *p == 'K' || *p == 'Q' ? kWhite : kBlack;
        int wing;
        if (*p == 'K' || *p == 'k')
            wing = kKingSide;
        else if (*p == 'Q' || *p == 'q')
            wing = kQueenSide;
        else
            return false;
        // A repeated letter must not toggle the key a second time, which would take the right out
        // of the key while castling still holds 1.
        if (!b.castling[c][wing]) {
            b.castling[c][wing] = 1;
            b.toggleCastleKey(c, wing);
        }
    }

    // En passant: the key carries the terms a double push leaves.
    while (*p == ' ') ++p;
    if (*p && *p != '-') {
        if (p[0] < 'a' || p[0] > 'h' || p[1] < '1' || p[1] > '8') return false;
        b.epSquare = makeSquare(p[0] - 'a', p[1] - '1');
        b.toggleEpKey(kNoEpSquare);
        b.toggleEpKey(b.epSquare);
    }
    b.newAttacks[b.ply] = 0;
    return true;
}
