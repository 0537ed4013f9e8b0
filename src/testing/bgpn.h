// Reading recorded bughouse games (BGPN): header tags in brackets, comments in
// braces, and the moves of two boards, each after a label of move number and
// board letter (1A. 1a. on board A, 1B. 1b. on board B). The reader splits the
// file into tokens and hands out the moves of one board as text; it knows
// nothing of chess.
#pragma once

#include <cstdio>

// Room for one token, terminator included.
constexpr int kBgpnTokenSize = 512;

// The next token of the file into text (kBgpnTokenSize bytes): a
// white-space-delimited word, or a whole "[...]" / "{...}" group given as its
// opening character followed by each of its words and one space. Empty at the
// end of the file, and after an unterminated group (reported on stderr).
// A word longer than the buffer is cut to kBgpnTokenSize - 1 characters and
// the rest of it is passed over; a longer group keeps only its beginning but
// is still read to its closing word, so the tokens after it stay in step.
void readBgpnToken(std::FILE* file, char* text);

// The next move of the board with the given letter (either case matches both
// colours) into text: returns 0 with the move, 0 with "OVER" at a result
// token, and -1 with "OVER" at the end of the file.
int readBgpnMove(std::FILE* file, char boardLetter, char* text);
