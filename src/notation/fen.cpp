#include "notation/fen.h"

#include <cstdio>
#include <cstring>

#include "board/setup.h"
#include "movegen/legality.h"

namespace {

// The position as read, before any Board is touched.
struct Parsed {
    char piece[64];      // FEN letter or 0, indexed by Square
    bool promoted[64];
    char hand[128];      // piece letters of both hands
    int handLength = 0;
    Colour side = kWhite;
    bool castle[2][2] = {};  // [colour][kQueenSide, kKingSide]
    Square ep = kNoEpSquare;
};

bool isPieceLetter(char ch) { return ch && std::strchr("PRNBQKprnbqk", ch) != nullptr; }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
char lower(char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; }

// One rank of the placement, `length` characters.
FenResult readRank(const char* text, int length, int rank, Parsed& out) {
    int file = 0;
    for (int i = 0; i < length; ++i) {
        const char ch = text[i];
        if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            if (file > 8) return FenResult::Malformed;
        } else if (ch == '~') {
            if (i == 0 || !isPieceLetter(text[i - 1])) return FenResult::Malformed;
            const char p = lower(text[i - 1]);
            if (p == 'p' || p == 'k') return FenResult::BadPromotedMark;
            out.promoted[makeSquare(file - 1, rank)] = true;
        } else if (isPieceLetter(ch)) {
            if (file > 7) return FenResult::Malformed;
            out.piece[makeSquare(file++, rank)] = ch;
        } else {
            return FenResult::Malformed;
        }
    }
    return file == 8 ? FenResult::Ok : FenResult::Malformed;
}

FenResult readHand(const char* text, int length, Parsed& out) {
    for (int i = 0; i < length; ++i) {
        const char ch = text[i];
        if (ch == '-') continue;
        if (!isPieceLetter(ch) || lower(ch) == 'k') return FenResult::Malformed;
        if (out.handLength >= int(sizeof out.hand) - 1) return FenResult::TooManyPieces;
        out.hand[out.handLength++] = ch;
    }
    return FenResult::Ok;
}

// Next white-space separated word; false at the end of the text.
bool nextWord(const char*& p, char* word, int size) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) return false;
    int n = 0;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
        if (n >= size - 1) return false;
        word[n++] = *p++;
    }
    word[n] = '\0';
    return true;
}

FenResult parse(const char* text, Parsed& out) {
    std::memset(out.piece, 0, sizeof out.piece);
    std::memset(out.promoted, 0, sizeof out.promoted);
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;

    // Placement: up to nine '/'-separated fields, the ninth being the hand.
    int field = 0;
    for (;;) {
        const char* start = p;
        while (*p && *p != '/' && *p != '[' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
        const int length = int(p - start);
        if (field < 8) {
            const FenResult r = readRank(start, length, 7 - field, out);
            if (r != FenResult::Ok) return r;
        } else {
            const FenResult r = readHand(start, length, out);
            if (r != FenResult::Ok) return r;
        }
        ++field;
        if (*p != '/') break;
        if (field == 9) return FenResult::Malformed;
        ++p;
    }
    if (field < 8) return FenResult::Malformed;
    if (*p == '[') {
        if (field == 9) return FenResult::Malformed;  // two hands
        const char* start = ++p;
        while (*p && *p != ']') ++p;
        if (*p != ']') return FenResult::Malformed;
        const FenResult r = readHand(start, int(p - start), out);
        if (r != FenResult::Ok) return r;
        ++p;
    }
    if (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return FenResult::Malformed;

    char word[16];
    // Side to move.
    if (!nextWord(p, word, sizeof word)) return FenResult::Ok;
    if (std::strcmp(word, "w") == 0)
        out.side = kWhite;
    else if (std::strcmp(word, "b") == 0)
        out.side = kBlack;
    else
        return FenResult::Malformed;
    // Castling rights.
    if (!nextWord(p, word, sizeof word)) return FenResult::Ok;
    if (std::strcmp(word, "-") != 0) {
        for (const char* c = word; *c; ++c) {
            switch (*c) {
                case 'K': out.castle[kWhite][kKingSide] = true; break;
                case 'Q': out.castle[kWhite][kQueenSide] = true; break;
                case 'k': out.castle[kBlack][kKingSide] = true; break;
                case 'q': out.castle[kBlack][kQueenSide] = true; break;
                default: return FenResult::Malformed;
            }
        }
    }
    // En-passant square.
    if (!nextWord(p, word, sizeof word)) return FenResult::Ok;
    if (std::strcmp(word, "-") != 0) {
        if (std::strlen(word) != 2 || word[0] < 'a' || word[0] > 'h' || word[1] < '1' || word[1] > '8')
            return FenResult::Malformed;
        out.ep = makeSquare(word[0] - 'a', word[1] - '1');
    }
    // The two move counters: numbers if present, otherwise unused.
    for (int i = 0; i < 2; ++i) {
        if (!nextWord(p, word, sizeof word)) return FenResult::Ok;
        for (const char* c = word; *c; ++c)
            if (!isDigit(*c)) return FenResult::Malformed;
    }
    if (nextWord(p, word, sizeof word)) return FenResult::Malformed;
    return FenResult::Ok;
}

bool isWhite(char ch) { return ch >= 'A' && ch <= 'Z'; }

// The men of one set by type, kings aside: pawns, knights, bishops, rooks, queens.
constexpr char kSetLetters[] = "pnbrq";
constexpr int kPerSet[] = {16, 4, 4, 4, 2};

// Whether the men on the board and in both hands fit into `sets` sets of
// chessmen. Colours are counted together (a capture changes a man's colour,
// never what it was born as) and a promoted piece counts as the pawn it was.
// A piece beyond its type's count can only be a promoted pawn whose '~' the
// GUI left out, so it is counted against the pawns instead of refused. It
// stays unmarked on the board: which of, say, three queens is the promoted
// one cannot be known, and a wrong guess would turn a real queen into a pawn
// when captured; unmarked, the board holds just what the GUI showed.
bool fitsTheSets(const Parsed& in, int sets) {
    int count[5] = {};
    int pawns = 0;
    auto tally = [&](char letter) {
        const char* at = std::strchr(kSetLetters, lower(letter));
        if (at) ++count[at - kSetLetters];
    };
    for (Square s = 0; s < 64; ++s) {
        if (!in.piece[s]) continue;
        if (in.promoted[s])
            ++pawns;
        else
            tally(in.piece[s]);
    }
    for (int i = 0; i < in.handLength; ++i) tally(in.hand[i]);
    pawns += count[0];
    for (int t = 1; t < 5; ++t)
        if (count[t] > kPerSet[t] * sets) pawns += count[t] - kPerSet[t] * sets;
    return pawns <= kPerSet[0] * sets;
}

FenResult check(Parsed& in, bool bughouse) {
    int kings[2] = {0, 0};
    for (Square s = 0; s < 64; ++s) {
        const char ch = in.piece[s];
        if (!ch) continue;
        if (lower(ch) == 'k') ++kings[isWhite(ch) ? kWhite : kBlack];
        if (lower(ch) == 'p' && (rankOf(s) == 0 || rankOf(s) == 7)) return FenResult::PawnOnBackRank;
    }
    if (kings[kWhite] != 1 || kings[kBlack] != 1) return FenResult::BadKings;
    // Drops put any number of a side's men on the board: the limits are on
    // the whole set, one in crazyhouse, two between the boards of bughouse.
    if (!fitsTheSets(in, bughouse ? 2 : 1)) return FenResult::TooManyPieces;

    // Castling needs king and rook at home; a right they cannot have is dropped.
    const char kingLetter[2] = {'K', 'k'};
    const char rookLetter[2] = {'R', 'r'};
    for (Colour c = kWhite; c <= kBlack; ++c) {
        for (int wing = kQueenSide; wing <= kKingSide; ++wing) {
            const CastlingSquares& castling = kCastlingSquares[c][wing];
            const Square rook = castling.rookFrom;
            if (in.piece[castling.kingFrom] != kingLetter[c] || in.piece[rook] != rookLetter[c] || in.promoted[rook])
                in.castle[c][wing] = false;
        }
    }

    // En passant: the side that has just moved pushed a pawn two squares
    // across the given square, which is therefore empty, as is the pawn's
    // starting square.
    if (in.ep != kNoEpSquare) {
        const int rank = rankOf(in.ep);
        const int file = fileOf(in.ep);
        const bool whiteToMove = in.side == kWhite;
        if (rank != (whiteToMove ? 5 : 2)) return FenResult::BadEnPassant;
        const Square pawn = makeSquare(file, whiteToMove ? 4 : 3);
        const Square origin = makeSquare(file, whiteToMove ? 6 : 1);
        if (in.piece[pawn] != (whiteToMove ? 'p' : 'P') || in.piece[in.ep] || in.piece[origin])
            return FenResult::BadEnPassant;
    }
    return FenResult::Ok;
}

// The position in the form setupPosition reads.
void normalise(const Parsed& in, char* text, int size) {
    int n = 0;
    auto put = [&](char ch) {
        if (n < size - 1) text[n++] = ch;
    };
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const Square s = makeSquare(file, rank);
            if (!in.piece[s]) {
                ++empty;
                continue;
            }
            if (empty) put(char('0' + empty));
            empty = 0;
            put(in.piece[s]);
            if (in.promoted[s]) put('~');
        }
        if (empty) put(char('0' + empty));
        if (rank) put('/');
    }
    put('[');
    for (int i = 0; i < in.handLength; ++i) put(in.hand[i]);
    put(']');
    put(' ');
    put(in.side == kWhite ? 'w' : 'b');
    put(' ');
    const int before = n;
    if (in.castle[kWhite][kKingSide]) put('K');
    if (in.castle[kWhite][kQueenSide]) put('Q');
    if (in.castle[kBlack][kKingSide]) put('k');
    if (in.castle[kBlack][kQueenSide]) put('q');
    if (n == before) put('-');
    put(' ');
    if (in.ep == kNoEpSquare) {
        put('-');
    } else {
        put(char('a' + fileOf(in.ep)));
        put(char('1' + rankOf(in.ep)));
    }
    text[n] = '\0';
}

// Boards are large; the one being built is kept out of the stack.
Board scratch;

}  // namespace

FenResult readFen(Board& b, const char* text) {
    if (!text) return FenResult::Malformed;
    Parsed in;
    FenResult r = parse(text, in);
    if (r != FenResult::Ok) return r;
    r = check(in, b.rules == Rules::Bughouse);
    if (r != FenResult::Ok) return r;

    char normal[160];
    normalise(in, normal, sizeof normal);
    b.copyBoard(scratch);
    if (!setupPosition(scratch, normal)) return FenResult::Malformed;
    if (kingAttackers(scratch, opposite(scratch.sideToMove)) != 0) return FenResult::OpponentInCheck;

    // Keep what the position text does not describe.
    scratch.clockMs[kWhite] = b.clockMs[kWhite];
    scratch.clockMs[kBlack] = b.clockMs[kBlack];
    scratch.clockStamp = b.clockStamp;
    scratch.engineColour = b.engineColour;
    useRules(scratch, b.rules);
    scratch.copyBoard(b);
    return FenResult::Ok;
}

const char* fenResultText(FenResult r) {
    switch (r) {
        case FenResult::Ok: return "ok";
        case FenResult::Malformed: return "malformed position text";
        case FenResult::BadKings: return "a side without exactly one king";
        case FenResult::PawnOnBackRank: return "a pawn on the first or last rank";
        case FenResult::BadPromotedMark: return "a pawn or king marked as promoted";
        case FenResult::TooManyPieces: return "more men than the sets of the variant hold";
        case FenResult::OpponentInCheck: return "the side not to move is in check";
        case FenResult::BadEnPassant: return "an impossible en-passant square";
    }
    return "?";
}
