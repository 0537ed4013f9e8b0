// The commands that may run while the strong search's helper threads go on
// searching: those that write nothing a helper reads (the board and hands it
// searches, the table and its age, the learn tables, the settings and
// parameters the search and the evaluation read, the partner's state the
// evaluation reads, the thread count, the net) and neither end nor redirect
// the search. An allow-list by the words that begin the line, one per
// dialect: every other line pauses the helpers while it runs
// (HelpersPaused), so a command added later pauses until it has been
// checked and listed here.
#pragma once

enum class CommandDialect { XboardLevel1, XboardLevel2, Uci };

// True when `line`, read in `dialect`, leaves the helpers searching; a blank
// line is one.
bool leavesHelpersSearching(const char* line, CommandDialect dialect);
