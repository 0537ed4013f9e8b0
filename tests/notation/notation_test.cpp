// Reading and writing moves.
#include "movegen/legality.h"
#include "notation/notation.h"
#include "notation_fixture.h"

namespace {

// Checks move text in both directions: textToMove and parseCoordinateMove turn text into a move
// word against a position, moveToText and giveMove turn a word into text, and the last test sends
// generated moves through both. Each position string is loaded by the fixture into one static
// Board, so a reference from an earlier call shows the newest position. Printed lines land in the
// shared captured output, which has to be cleared between checks that expect different lines.
constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr const char* kCastleW = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
constexpr const char* kCastleB = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -";
constexpr const char* kPromote = "3k4/4P3/8/8/8/8/8/4K3 w - -";
// Differs from the next position only in the en-passant square, so that field alone decides
// whether exd6 is a move.
constexpr const char* kEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
constexpr const char* kNoEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - -";
// Both knights reach d2 from the b-file, so only the from-rank tells them apart; in the next
// position both stand on rank 1 and the file does it.
constexpr const char* kTwoKnightsFile = "4k3/8/8/8/8/1N6/8/1N2K3 w - -";
constexpr const char* kTwoKnightsRank = "4k3/8/8/8/8/8/8/1N2KN2 w - -";
constexpr const char* kTwoRooks = "4k3/8/8/8/8/8/8/R4R1K w - -";
// The bishop on a5 and the pawn on b2 can both take c3, so the case of the letter b decides.
constexpr const char* kBishopOrPawn = "4k3/8/8/B7/8/2p5/1P6/4K3 w - -";
// The king on d1 keeps e1c1 from being castling and also blocks the rook's way to c1.
constexpr const char* kRookOnE1 = "4k3/8/8/8/8/8/8/3KR3 w - -";

constexpr Move kNone = kNoMove;

Move mv(const char* from, const char* to, PieceType piece, PieceType promo = 0) {
    return makeMoveWord(sq(from), sq(to), piece, promo);
}

// expected and legal are separate because a text can be read into a move the rules forbid: P@e4
// with an empty hand gives a word, and isLegalMove rejects it.
struct ReadCase {
    const char* position;
    const char* text;
    Move expected;   // kNone: the text is no move
    bool legal;      // what isLegalMove says about the result
    const char* why;
};

TEST_F(NotationTest, TextToMoveReadsEveryNotation) {
    // The hexadecimal words fix the layout: from-square in the low byte, to-square in the next,
    // piece above. A square is file * 8 + rank, both counted from zero. In 0x00063020 the low byte
    // 0x20 is 32 = 4 * 8 + 0, e1; 0x30 is 48 = 6 * 8 + 0, g1; and 6 is the king. A pawn drop has
    // 0x40, or 64, as its from-square, one past the board.
    const ReadCase cases[] = {
        // Coordinate moves, check marks ignored.
        {kStart, "e2e4", mv("e2", "e4", kPawn), true, "coordinate"},
        {kStart, "e2e4+", mv("e2", "e4", kPawn), true, "trailing check mark"},
        {kStart, "g1f3", mv("g1", "f3", kKnight), true, "piece from the board"},
        {kStart, "e3e4", mv("e3", "e4", kEmpty), false, "empty from-square gives piece 0"},
        {kStart, "e2", kNone, false, "too short"},
        {kStart, "", kNone, false, "empty text"},
        {kStart, "i2i4", kNone, false, "file out of range"},
        // Drops, king letter included.
        {kStart, "P@e4", 0x00012340u, false, "pawn drop, nothing in hand"},
        {kStart, "P@e4+", 0x00012340u, false, "drop with check mark"},
        {kStart, "n@f3", makeDropWord(kKnight, sq("f3")), false, "lower-case drop letter"},
        {kStart, "K@e4", makeDropWord(kKing, sq("e4")), false, "king drop parses, never legal"},
        {kStart, "X@e4", kNone, false, "no piece letter"},
        {"4k3/8/8/8/8/8/8/4K3[Q] w - -", "Q@d5", makeDropWord(kQueen, sq("d5")), true, "drop from hand"},
        // Castling spellings.
        {kCastleW, "O-O", 0x00063020u, true, "O-O"},
        {kCastleW, "0-0", 0x00063020u, true, "0-0"},
        {kCastleW, "o-o", 0x00063020u, true, "o-o"},
        {kCastleW, "O-O+", 0x00063020u, true, "O-O+"},
        {kCastleW, "O-O-O", 0x00061020u, true, "O-O-O"},
        {kCastleW, "0-0-0", 0x00061020u, true, "0-0-0"},
        {kCastleW, "o-o-o", 0x00061020u, true, "o-o-o"},
        {kCastleW, "O-O-O+", 0x00061020u, true, "O-O-O+"},
        {kCastleW, "e1g1", 0x00063020u, true, "e1g1 with the king on e1"},
        {kCastleW, "E1G1", 0x00063020u, true, "case ignored"},
        {kCastleW, "e1c1", 0x00061020u, true, "e1c1"},
        {kCastleB, "O-O", 0x00063727u, true, "Black king side"},
        {kCastleB, "O-O-O", 0x00061727u, true, "Black queen side"},
        {kCastleB, "e8g8", 0x00063727u, true, "e8g8"},
        {kCastleB, "e8c8", 0x00061727u, true, "e8c8"},
        // A king on e8 makes e8g8 a castling text, for the side to move.
        {kCastleW, "e8g8", 0x00063020u, true, "castling text read for the side to move"},
        {kRookOnE1, "e1g1", mv("e1", "g1", kRook), true, "no king on e1: ordinary move"},
        {kRookOnE1, "e1c1", mv("e1", "c1", kRook), false, "no king on e1: ordinary, blocked"},
        // Promotions.
        {kPromote, "e7e8q", mv("e7", "e8", kPawn, kQueen), true, "e7e8q"},
        {kPromote, "e7e8Q", mv("e7", "e8", kPawn, kQueen), true, "e7e8Q"},
        {kPromote, "e7e8=Q", mv("e7", "e8", kPawn, kQueen), true, "e7e8=Q"},
        {kPromote, "e7e8n", mv("e7", "e8", kPawn, kKnight), true, "knight"},
        {kPromote, "e7e8r", mv("e7", "e8", kPawn, kRook), true, "rook"},
        {kPromote, "e7e8", mv("e7", "e8", kPawn), false, "no promotion piece"},
        {kPromote, "e7e8k", mv("e7", "e8", kPawn, kKing), false, "king promotion parses"},
        {kPromote, "e7e8x", kNone, false, "letter that names no piece"},
        {kPromote, "e8=Q", mv("e7", "e8", kPawn, kQueen), true, "short promotion"},
        {kPromote, "e8=N+", mv("e7", "e8", kPawn, kKnight), true, "short under-promotion with check"},
        {kPromote, "e8=B", mv("e7", "e8", kPawn, kBishop), true, "bishop"},
        {kPromote, "e8Q", kNone, false, "promotion needs '='"},
        {kPromote, "e8", kNone, false, "push to the last rank without a piece"},
        {kPromote, "e8=X", kNone, false, "bad promotion letter"},
        // Pawn pushes and captures.
        {kStart, "e4", mv("e2", "e4", kPawn), true, "pawn push"},
        {kStart, "e3", mv("e2", "e3", kPawn), true, "single push"},
        {kStart, "e5", kNone, false, "no pawn reaches e5"},
        {kStart, "e9", kNone, false, "rank 9"},
        {kStart, "e0", kNone, false, "rank 0"},
        {kStart, "e7", kNone, false, "push onto an occupied square"},
        {kStart, "Pe4", mv("e2", "e4", kPawn), true, "pawn letter"},
        {kEnPassant, "exd6", mv("e5", "d6", kPawn), true, "en passant"},
        {kEnPassant, "ed", mv("e5", "d6", kPawn), true, "the only e-to-d pawn capture"},
        {kEnPassant, "exd", kNone, false, "a capture needs the to-rank"},
        {kEnPassant, "xd6", kNone, false, "mark at the start"},
        {kEnPassant, "Nxd6", kNone, false, "en passant is for pawns"},
        {kNoEnPassant, "exd6", kNone, false, "empty d6 that is not the en-passant square"},
        {kNoEnPassant, "ed", kNone, false, "no such capture"},
        {kBishopOrPawn, "bxc3", mv("b2", "c3", kPawn), true, "lower-case b is a file"},
        {kBishopOrPawn, "Bxc3", mv("a5", "c3", kBishop), true, "upper-case B is a bishop"},
        {kBishopOrPawn, "Bc3", mv("a5", "c3", kBishop), true, "capture mark optional"},
        {kBishopOrPawn, "bc", mv("b2", "c3", kPawn), true, "file-to-file capture"},
        // Pieces.
        {kStart, "Nf3", mv("g1", "f3", kKnight), true, "Nf3 onto an empty square"},
        {kStart, "Nf3+", mv("g1", "f3", kKnight), true, "check mark"},
        {kStart, "Nf3#", mv("g1", "f3", kKnight), true, "mate mark"},
        {kStart, "Nf3+#", mv("g1", "f3", kKnight), true, "several marks"},
        {kStart, "Nxf3", kNone, false, "capture onto an empty square"},
        {kStart, "nf3", mv("g1", "f3", kKnight), true, "piece letters in either case"},
        {kStart, "Nd2", kNone, false, "own pawn on d2"},
        {kStart, "Qh5", kNone, false, "queen blocked"},
        {kStart, "+", kNone, false, "only a mark"},
        {kStart, "f", kNone, false, "one letter"},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", "Nxe5", mv("f3", "e5", kKnight), true,
         "knight capture"},
        {kTwoKnightsFile, "N1d2", mv("b1", "d2", kKnight), true, "from-rank picks the knight"},
        {kTwoKnightsFile, "N3d2", mv("b3", "d2", kKnight), true, "the other one"},
        {kTwoKnightsFile, "Nb1d2", mv("b1", "d2", kKnight), true, "from-file and from-rank"},
        {kTwoKnightsFile, "Nbd2", kNone, false, "same file: still ambiguous"},
        {kTwoKnightsFile, "Nd2", kNone, false, "ambiguous"},
        {kTwoKnightsFile, "1d2", kNone, false, "from-rank as the first character"},
        {kTwoKnightsRank, "Nbd2", mv("b1", "d2", kKnight), true, "from-file picks the knight"},
        {kTwoKnightsRank, "Nfd2", mv("f1", "d2", kKnight), true, "the other one"},
        {kTwoKnightsRank, "Nd2", kNone, false, "ambiguous"},
        {kTwoRooks, "Rad1", mv("a1", "d1", kRook), true, "Rad1"},
        {kTwoRooks, "Rfd1", mv("f1", "d1", kRook), true, "Rfd1"},
        {kTwoRooks, "Rd1", kNone, false, "ambiguous rook move"},
        {kTwoRooks, "Zd1", kNone, false, "no such piece letter"},
        {kTwoRooks, "xRd1", kNone, false, "characters left over"},
        {kTwoRooks, "Kg2", mv("h1", "g2", kKing), true, "king move"},
    };
    for (const ReadCase& c : cases) {
        // Loads into the shared static Board, so both checks on this text must come before the
        // next call.
        Board& b = position(c.position);
        const Move m = textToMove(b, c.text);
        EXPECT_EQ(m, c.expected) << c.why << ": \"" << c.text << "\" got " << std::hex << m;
        // Rows that expect no move also expect false here: kNoMove must not count as legal.
        EXPECT_EQ(isLegalMove(b, m), c.legal) << c.why << ": \"" << c.text << "\"";
    }
    EXPECT_EQ(capturedOutput(), "");  // the readers print nothing
}

// Short forms are left to textToMove: Nf3 and e4 are moves there in this position but give kNoMove
// here. The piece comes from the from-square, so b8c6 yields a knight move for Black although
// White is to move.
TEST_F(NotationTest, ParseCoordinateMoveDoesNotResolveShortNotation) {
    Board& b = position(kStart);
    EXPECT_EQ(parseCoordinateMove(b, "Nf3"), kNoMove);
    EXPECT_EQ(parseCoordinateMove(b, "e4"), kNoMove);
    EXPECT_EQ(parseCoordinateMove(b, "e2e4"), mv("e2", "e4", kPawn));
    EXPECT_EQ(parseCoordinateMove(b, "b8c6"), mv("b8", "c6", kKnight));  // colour is not checked
}

TEST_F(NotationTest, MoveToTextWritesCoordinates) {
    struct Case {
        Move m;
        const char* text;
    };
    // Promotions are written with an upper-case letter and no equals sign. Squares that cannot be
    // written give an empty string: a to-square of 64, and from-squares of 65 and 200 with a pawn.
    // A from-square of 64 is not in that group, since the pawn drop 0x00012340 uses it.
    const Case cases[] = {
        {mv("e2", "e4", kPawn), "e2e4"},
        {mv("a1", "h8", kQueen), "a1h8"},
        {mv("e7", "e8", kPawn, kQueen), "e7e8Q"},
        {mv("a2", "a1", kPawn, kKnight), "a2a1N"},
        {mv("h7", "h8", kPawn, kRook), "h7h8R"},
        {mv("b7", "b8", kPawn, kBishop), "b7b8B"},
        {0x00063020u, "e1g1"},
        {makeDropWord(kKnight, sq("f7")), "N@f7"},
        {makeDropWord(kQueen, sq("d5")), "Q@d5"},
        {0x00012340u, "P@e4"},
        {mv("d4", "e5", kPawn), "d4e5"},  // a capture looks like any move
        {makeMoveWord(12, 64, kPawn), ""},
        {makeMoveWord(65, 12, kPawn), ""},
        {makeMoveWord(200, 12, kPawn), ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a buffer left untouched fails, above all where the expected
        // text is empty.
        char text[kMoveTextSize] = "junk";
        moveToText(c.m, text);
        EXPECT_STREQ(text, c.text) << std::hex << c.m;
    }
    EXPECT_EQ(capturedOutput(), "");
}

TEST_F(NotationTest, GiveMoveAnnouncesOrReportsTheWord) {
    struct Case {
        Move m;
        const char* line;
    };
    // Where moveToText gives an empty string, giveMove prints both squares in hexadecimal, padded
    // to two digits: 12 and 64 appear as 0C and 40.
    const Case cases[] = {
        {mv("e7", "e5", kPawn), "move e7e5\n"},
        {mv("e7", "e8", kPawn, kQueen), "move e7e8Q\n"},
        {makeDropWord(kPawn, sq("e4")), "move P@e4\n"},
        {makeMoveWord(12, 64, kPawn), "Illegal move: 0C to 40 in giveMove()\n"},
        {makeMoveWord(0xAB, 0xFF, kPawn), "Illegal move: AB to FF in giveMove()\n"},
    };
    for (const Case& c : cases) {
        // The sink appends, so a line from the previous case would otherwise stay in front of this
        // one.
        capturedOutput().clear();
        giveMove(c.m);
        EXPECT_EQ(capturedOutput(), c.line);
    }
}

TEST_F(NotationTest, LetterConversions) {
    // The leading blank makes the index equal the piece code, from 1 for P to 6 for K.
    const char pieces[] = " PRNBQK";
    for (PieceType t = kPawn; t <= kKing; ++t) {
        EXPECT_EQ(pieceToChar(t), pieces[t]);
        EXPECT_EQ(charToPiece(pieces[t]), t);
        // Setting bit 0x20 turns an ASCII capital into its small letter: P is 0x50, p is 0x70.
        EXPECT_EQ(charToPiece(char(pieces[t] | 0x20)), t);
    }
    // Characters that name no piece give kEmpty without a message, unlike the opposite conversions
    // below, which report a bad code.
    for (char ch : {'x', 'A', '@', ' ', '\0', '1'}) EXPECT_EQ(charToPiece(ch), kEmpty) << ch;
    EXPECT_EQ(capturedOutput(), "");
    EXPECT_EQ(colorToChar(kWhite), 'W');
    EXPECT_EQ(colorToChar(kBlack), 'B');
    EXPECT_EQ(capturedOutput(), "");

    // 0 and 7 lie just outside the codes 1 to 6; both give a blank and one message.
    EXPECT_EQ(pieceToChar(0), ' ');
    EXPECT_EQ(capturedOutput(), "Bad piece in pieceToChar()\n");
    capturedOutput().clear();
    EXPECT_EQ(pieceToChar(7), ' ');
    EXPECT_EQ(capturedOutput(), "Bad piece in pieceToChar()\n");
    capturedOutput().clear();
    EXPECT_EQ(colorToChar(2), ' ');
    EXPECT_EQ(capturedOutput(), "Bad color in colorToChar()\n");
    capturedOutput().clear();
    // A drop with a bad piece code keeps its shape, with a space for the letter.
    char text[kMoveTextSize];
    moveToText(makeDropWord(7, sq("e4")), text);
    EXPECT_STREQ(text, " @e4");
    EXPECT_EQ(capturedOutput(), "Bad piece in pieceToChar()\n");
}

TEST_F(NotationTest, EveryLegalMoveReadsBackFromItsText) {
    // The last two positions combine castling, en passant, men in hand and pawns that promote by a
    // push to b8 or b1 or by a capture in the corner, once for each side to move.
    const char* positions[] = {
        kStart, kCastleW, kCastleB, kPromote, kEnPassant,
        "r3k2r/pPp2ppp/8/3pP3/8/8/PpP2PPP/R3K2R[QRBNPqrbnp] w KQkq d6",
        "r3k2r/pPp2ppp/8/8/3pP3/8/PpP2PPP/R3K2R[QNqn] b KQkq e3",
    };
    // Static to keep the kMaxMoves entries off the stack; each generateLegalMoves call writes over
    // them.
    static Move legal[kMaxMoves];
    for (const char* p : positions) {
        Board& b = position(p);
        const int n = generateLegalMoves(b, legal);
        // An empty list would let the loop pass without testing anything.
        ASSERT_GT(n, 0) << p;
        for (int i = 0; i < n; ++i) {
            char text[kMoveTextSize];
            moveToText(legal[i], text);
            // Compares the whole word, so the piece, the promotion and a drop's form must come
            // back and not only the squares.
            EXPECT_EQ(textToMove(b, text), legal[i]) << p << " " << text;
        }
    }
}

}  // namespace
