// Crazyhouse and bughouse positions given as FEN text, as GUIs send them with
// "setboard" or "position fen": the board with '~' after a promoted piece,
// the hands either in brackets after the board ("[QRbnp]", "[-]", "[]") or as
// a ninth rank ("/QRbnp"), the side to move, castling rights, the en-passant
// square and the two move counters (each part after the board optional).
#pragma once

#include "board/board.h"

enum class FenResult {
    Ok,
    Malformed,        // the text cannot be read as a position
    BadKings,         // a side without exactly one king
    PawnOnBackRank,   // a pawn on rank 1 or rank 8
    BadPromotedMark,  // '~' after a pawn or a king
    TooManyPieces,    // more men than the variant's sets hold: board and both hands,
                      // both colours, a piece marked '~' or beyond its type's count
                      // as a pawn; one set in crazyhouse, two in bughouse
    OpponentInCheck,  // the side that has just moved stands in check
    BadEnPassant,     // an en-passant square no double push can have left
};

// Sets b to the position. On success the Board is built by the board's own
// piece operations, so its key, attack counts and material agree with every
// move made afterwards; ply is 1 with no moves recorded, clocks, engine
// colour and the make/unmake pair are left as they were. Castling rights
// that the placement cannot have (king or rook not at home) are dropped. A
// piece beyond its type's count (a third queen in crazyhouse) is taken for a
// promoted pawn whose mark is missing and is kept as given, unmarked. On any
// failure b is left unchanged.
FenResult readFen(Board& b, const char* text);

// Short English text of a result, for messages and tests.
const char* fenResultText(FenResult r);
