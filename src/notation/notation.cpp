/*
 * Turns packed move words into coordinate text and reads move text back into them. textToMove
 * first tries castling, coordinate and drop spellings, and returns such a move without a legality
 * test. Failing that, it reads the text as short algebraic from the last character to the first
 * and picks the match from the position's generated legal moves.
 */
#include "notation/notation.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "movegen/legality.h"
#include "core/console.h"

namespace {

bool isFile(char ch) { return ch >= 'a' && ch <= 'h'; }
bool isRank(char ch) { return ch >= '1' && ch <= '8'; }
bool isLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// The file is in bits 3 to 5 and the rank in bits 0 to 2: 35 is file 4, rank 3, so e4. No NUL is
// written; the caller ends the text.
void squareText(Square s, char* out) {
    out[0] = char('a' + ((s >> 3) & 7));
    out[1] = char('1' + (s & 7));
}

Move castlingMove(const Board& b, int wing) {
    const CastlingSquares& castling = kCastlingSquares[b.sideToMove][wing];
    return makeMoveWord(castling.kingFrom, castling.kingTo, kKing);
}

}  // namespace

char pieceToChar(PieceType t) {
    static const char kLetters[] = "PRNBQK";
    if (t >= kPawn && t <= kKing) return kLetters[t - 1];
    output("Bad piece in pieceToChar()\n");
    return ' ';
}

char colorToChar(Colour c) {
    if (c == kWhite) return 'W';
    if (c == kBlack) return 'B';
    output("Bad color in colorToChar()\n");
    return ' ';
}

PieceType charToPiece(char ch) {
    switch (ch) {
        case 'B': case 'b': return kBishop;
        case 'K': case 'k': return kKing;
        case 'N': case 'n': return kKnight;
        case 'P': case 'p': return kPawn;
        case 'Q': case 'q': return kQueen;
        case 'R': case 'r': return kRook;
        default: return kEmpty;
    }
}

void moveToText(Move m, char* text) {
    const int from = int(m & 0xFF), to = int((m >> 8) & 0xFF);
    // Emptied first, so that a word with a square of 64 or more leaves the empty text that
    // giveMove tests for.
    text[0] = '\0';
    if (from == kDropFrom) {
        text[0] = pieceToChar(movePieceType(m));
        text[1] = '@';
        squareText(to, text + 2);
        text[4] = '\0';
        return;
    }
    if (from >= 64 || to >= 64) return;
    squareText(from, text);
    squareText(to, text + 2);
    text[4] = '\0';
    if (movePromotion(m)) {
        text[4] = pieceToChar(movePromotion(m));
        text[5] = '\0';
    }
}

void giveMove(Move m) {
    char text[kMoveTextSize];
    moveToText(m, text);
    if (text[0])
        outputf("move %s\n", text);
    else
        outputf("Illegal move: %02X to %02X in giveMove()\n", unsigned(m & 0xFF), unsigned((m >> 8) & 0xFF));
}

Move parseCoordinateMove(const Board& b, const char* text) {
    // Reads never go past the terminating NUL: every test of a character is
    // made only after the ones before it matched something other than NUL.
    const bool kingOnE1 = b.squares[kE1] == kKing, kingOnE8 = b.squares[kE8] == kKing;
    // Queen side comes first because "0-0" also matches the start of "0-0-0". The coordinate
    // spellings mean castling only while a king stands on the home square; otherwise e1c1 is read
    // as an ordinary move.
    if (!std::strncmp(text, "0-0-0", 5) || !std::strncmp(text, "o-o-o", 5) || !std::strncmp(text, "O-O-O", 5) ||
        (kingOnE1 && !strncasecmp(text, "e1c1", 4)) || (kingOnE8 && !strncasecmp(text, "e8c8", 4)))
        return castlingMove(b, kQueenSide);
    if (!std::strncmp(text, "0-0", 3) || !std::strncmp(text, "o-o", 3) || !std::strncmp(text, "O-O", 3) ||
        (kingOnE1 && !strncasecmp(text, "e1g1", 4)) || (kingOnE8 && !strncasecmp(text, "e8g8", 4)))
        return castlingMove(b, kKingSide);

    const std::size_t length = std::strlen(text);
    if (length < 4 || !isFile(text[2]) || !isRank(text[3])) return kNoMove;
    const Square to = makeSquare(text[2] - 'a', text[3] - '1');

    if (text[1] == '@') {
        PieceType piece = charToPiece(text[0]);
        return piece ? makeDropWord(piece, to) : kNoMove;
    }
    if (!isFile(text[0]) || !isRank(text[1])) return kNoMove;
    const Square from = makeSquare(text[0] - 'a', text[1] - '1');
    PieceType promotion = 0;
    // With four characters present, text[4] is at worst the NUL, and text[5] is read only after a
    // '='. Both e7e8q and e7e8=Q work.
    if (isLetter(text[4]) || text[4] == '=') {
        promotion = charToPiece(text[4] == '=' ? text[5] : text[4]);
        if (!promotion) return kNoMove;
    }
    return makeMoveWord(from, to, b.squares[from], promotion);
}

Move textToMove(Board& b, const char* text) {
    if (!text[0]) return kNoMove;
    Move m = parseCoordinateMove(b, text);
    if (isRealMove(m)) return m;

    static Move legal[kMaxMoves];
    const int count = generateLegalMoves(b, legal);

    // Scan backwards from the last character.
    int pos = int(std::strlen(text)) - 1;
    while (pos > 0 && (text[pos] == '+' || text[pos] == '#')) --pos;
    if (pos == 0) return kNoMove;  // nothing left but one character

    // For e8=Q, pos moves from 3 back to 1, the rank digit.
    PieceType promotion = 0;
    if (text[pos - 1] == '=') {
        promotion = charToPiece(text[pos]);
        if (!promotion) return kNoMove;
        pos -= 2;
        if (pos < 0) return kNoMove;
    }

    // A destination without a rank is accepted only for a pawn: ed means from the e-file to the
    // d-file, if exactly one legal move fits.
    bool pawnOnly = false;
    int toRank = -1;
    if (text[pos] >= '0' && text[pos] <= '9') {
        if (!isRank(text[pos])) return kNoMove;
        toRank = text[pos] - '1';
        if (--pos < 0) return kNoMove;
    } else {
        pawnOnly = true;
    }
    if (!isFile(text[pos])) return kNoMove;
    const int toFile = text[pos] - 'a';

    if (pos == 0) {
        // A pawn push: e4, e8=Q.
        if (toRank < 0) return kNoMove;
        const Square to = makeSquare(toFile, toRank);
        if (b.squares[to]) return kNoMove;
        // Drops are skipped because a pawn drop on the same square would match too.
        for (int i = 0; i < count; ++i)
            if (moveTo(legal[i]) == to && movePieceType(legal[i]) == kPawn && movePromotion(legal[i]) == promotion &&
                !isDrop(legal[i]))
                return legal[i];
        return kNoMove;
    }

    int cur = pos - 1;
    if (text[cur] == 'x' || text[cur] == 'X') {
        if (toRank < 0) return kNoMove;
        const Square to = makeSquare(toFile, toRank);
        // A capture onto an empty square can only be en passant, so the mover must be a pawn: Nxd6
        // is refused there.
        if (!b.squares[to]) {
            if (to != b.epSquare) return kNoMove;
            pawnOnly = true;
        }
        if (--cur < 0) return kNoMove;
    }
    // The rest is read backwards as origin rank, then origin file: N1d2 gives rank index 0 and
    // leaves the N. A lower-case b counts as a file, so bxc3 is a pawn move and Bxc3 a bishop
    // move.
    int fromRank = -1, fromFile = -1;
    if (isRank(text[cur])) {
        if (cur == 0) return kNoMove;
        fromRank = text[cur] - '1';
        --cur;
    }
    if (cur >= 0 && isFile(text[cur])) {
        fromFile = text[cur] - 'a';
        --cur;
    }
    PieceType piece;
    if (cur == 0 && !pawnOnly) {
        piece = charToPiece(text[0]);
        if (!piece) return kNoMove;
    } else if (cur < 0) {
        piece = kPawn;
    } else {
        return kNoMove;
    }

    // Every match is counted instead of stopping at the first: with knights on b1 and f3 both able
    // to reach d2, Nd2 matches twice and gives kNoMove, while Nbd2 matches once.
    Move found = kNoMove;
    int matches = 0;
    for (int i = 0; i < count; ++i) {
        const Move c = legal[i];
        if (isDrop(c) || fileOf(moveTo(c)) != toFile) continue;
        if (toRank >= 0 && rankOf(moveTo(c)) != toRank) continue;
        if (fromRank >= 0 && rankOf(moveFrom(c)) != fromRank) continue;
        if (fromFile >= 0 && fileOf(moveFrom(c)) != fromFile) continue;
        if (movePromotion(c) != promotion || movePieceType(c) != piece) continue;
        found = c;
        ++matches;
    }
    return matches == 1 ? found : kNoMove;
}
