/*
 * Packs a Board into the fixed record bytes, unpacks them again and prints the unpacked form as
 * text. The encoder and the decoder walk the squares in the same ascending order, and a running
 * count of men ties each nibble and promoted bit to its square, so a change to the walk or to an
 * offset has to be made on both sides. Multi-byte numbers go through shifts, which gives the same
 * bytes on any host.
 */
#include "datagen/record.h"

#include <cstring>

#include "board/attacks.h"

namespace {

// Engine piece type (kPawn .. kKing) to the record's (P N B R Q K = 0..5),
// and back.
constexpr int kRecordType[7] = {-1, 0, 3, 1, 2, 4, 5};
constexpr char kFenLetter[6] = {'P', 'N', 'B', 'R', 'Q', 'K'};

void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = std::uint8_t(v);
    at[1] = std::uint8_t(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}
void put64(std::uint8_t* at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) at[i] = std::uint8_t(v >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(at[i]) << (8 * i);
    return v;
}
std::uint64_t get64(const std::uint8_t* at) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(at[i]) << (8 * i);
    return v;
}

}  // namespace

bool fitsRecord(const Board& b) { return popCount(b.occupied()) <= kRecordMen; }

// Input out of range is clamped, not wrapped: a hand count to 0..255, the ply to 0..65535, the
// result to its sign.
PositionRecord encodeRecord(const Board& b, int score, int result, int ply, std::uint32_t game) {
    PositionRecord r;
    std::memset(r.bytes, 0, sizeof r.bytes);
    std::uint64_t occupied = 0;
    std::uint32_t promoted = 0;
    int men = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const Square s = transposeSquare(sq);  // rank * 8 + file to the engine's file * 8 + rank
        const PieceType t = b.squares[s];
        if (t == kEmpty) continue;
        if (men == kRecordMen) break;  // not in crazyhouse; the record cannot hold it
        const int colour = (b.byColour[kBlack] >> s) & 1;
        const int code = colour * 8 + kRecordType[t];
        // Two men share a byte: the third man (men = 2) takes the low nibble of byte 9 and the
        // fourth the high one. A black knight is 8 + 1 = 9. The OR relies on the bytes having been
        // zeroed.
        r.bytes[8 + men / 2] |= std::uint8_t(men % 2 == 0 ? code : code << 4);
        // Indexed by man, not by square, which is why 32 bits are enough.
        if ((b.promoted >> s) & 1) promoted |= std::uint32_t(1) << men;
        occupied |= std::uint64_t(1) << sq;
        ++men;
    }
    put64(r.bytes, occupied);
    put32(r.bytes + 24, promoted);
    static constexpr PieceType kHandOrder[5] = {kPawn, kKnight, kBishop, kRook, kQueen};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i) {
            const int n = b.holdings[c][kHandOrder[i]];
            r.bytes[28 + c * 5 + i] = std::uint8_t(n < 0 ? 0 : n > 255 ? 255 : n);
        }
    // Black to move with all four castling rights in crazyhouse gives 1 + 2 + 4 + 8 + 16 = 31.
    r.bytes[38] = std::uint8_t((b.sideToMove & 1) | (b.castling[kWhite][kKingSide] ? 2 : 0) |
                               (b.castling[kWhite][kQueenSide] ? 4 : 0) | (b.castling[kBlack][kKingSide] ? 8 : 0) |
                               (b.castling[kBlack][kQueenSide] ? 16 : 0) |
                               (b.isCrazyhouse() ? 0 : kRecordBughouseFlag));
    r.bytes[39] = std::uint8_t(std::int8_t(result > 0 ? 1 : result < 0 ? -1 : 0));
    // Clamped before the narrowing to int16, which could otherwise change the sign of a large
    // score.
    if (score > kRecordScoreLimit) score = kRecordScoreLimit;
    if (score < -kRecordScoreLimit) score = -kRecordScoreLimit;
    put16(r.bytes + 40, std::uint16_t(std::int16_t(score)));
    put16(r.bytes + 42, std::uint16_t(ply < 0 ? 0 : ply > 65535 ? 65535 : ply));
    put32(r.bytes + 44, game);
    return r;
}

RecordPosition decodeRecord(const PositionRecord& r) {
    RecordPosition p;
    const std::uint64_t occupied = get64(r.bytes);
    const std::uint32_t promoted = get32(r.bytes + 24);
    int men = 0;
    for (int sq = 0; sq < 64; ++sq) {
        p.piece[sq] = -1;
        p.promoted[sq] = false;
        // An empty square must not advance men, or each later nibble would land on the wrong
        // square.
        if (((occupied >> sq) & 1) == 0 || men == kRecordMen) continue;
        const std::uint8_t byte = r.bytes[8 + men / 2];
        p.piece[sq] = men % 2 == 0 ? byte & 15 : byte >> 4;
        p.promoted[sq] = (promoted >> men) & 1;
        ++men;
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i) p.hands[c][i] = r.bytes[28 + c * 5 + i];
    const std::uint8_t flags = r.bytes[38];
    p.sideToMove = flags & 1;
    p.bughouse = (flags & kRecordBughouseFlag) != 0;
    for (int i = 0; i < 4; ++i) p.castling[i] = (flags >> (i + 1)) & 1;
    p.result = std::int8_t(r.bytes[39]);
    // The cast through int16 brings the sign back: bytes 0x9C 0xFF make 0xFF9C, which is -100.
    p.score = std::int16_t(std::uint16_t(r.bytes[40] | r.bytes[41] << 8));
    p.ply = r.bytes[42] | r.bytes[43] << 8;
    p.game = get32(r.bytes + 44);
    return p;
}

std::string recordFen(const RecordPosition& p) {
    std::string text;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = p.piece[rank * 8 + file];
            if (code < 0) {
                ++empty;
                continue;
            }
            // A run of empty squares becomes one digit, written before the next man or, after the
            // loop, at the end of the rank.
            if (empty > 0) text += char('0' + empty);
            empty = 0;
            // The modulo keeps the index inside the table even for nibble types 6 and 7, which
            // encodeRecord does not write.
            const char letter = kFenLetter[(code & 7) % 6];
            text += code >= 8 ? char(letter - 'A' + 'a') : letter;
            if (p.promoted[rank * 8 + file]) text += '~';
        }
        if (empty > 0) text += char('0' + empty);
        if (rank > 0) text += '/';
    }
    text += '[';
    for (int c = 0; c < 2; ++c)
        for (int i = 4; i >= 0; --i)
            for (int n = 0; n < p.hands[c][i]; ++n) text += c == 0 ? kFenLetter[i] : char(kFenLetter[i] - 'A' + 'a');
    text += p.sideToMove ? "] b " : "] w ";
    const char* rights = "KQkq";
    std::string castling;
    for (int i = 0; i < 4; ++i)
        if (p.castling[i]) castling += rights[i];
    text += castling.empty() ? "-" : castling;
    text += " -";
    return text;
}
