// The two counting commands the interpreter offers for checking the move
// rules from outside: "perft N" and "divide N" on the game position.
#pragma once

// Writes "perft N C\n", C the number of leaf positions N plies below the game
// position; with perMove set, first one "MOVE C\n" line per legal move.
// An input line arriving meanwhile stops the count with "perft interrupted\n"
// instead of the total, the line still queued. The game is left exactly as
// it was.
void perftCommand(int depth, bool perMove);
