#include "protocol/inert.h"

#include <cstring>
#include <strings.h>

#include "protocol/protocol2.h"
#include "protocol/words.h"

namespace {

template <std::size_t N>
bool listed(const char* const (&list)[N], const char* word) {
    for (const char* k : list)
        if (std::strcmp(k, word) == 0) return true;
    return false;
}

// Words the interpreter takes at either level and what they write, none of
// it read by a helper: the clocks of gameBoard and the main search's time
// control ("time", "otim"); pondering allowed, read by the main loop after a
// search ("hard", "easy"); the draw score, which the main thread stores at
// the root before its helpers start ("rating"); output alone ("tellics"); or
// nothing at all.
const char* const kInertXboardWords[] = {
    "time", "otim",  "hard",  "easy", "rating", "tellics", "post", "computer", "name",
    "beep", "random", "bogus", "draw", "zchall", "set",     "iset",
};

// Level 2 adds the pings and the analysis status line (both written from
// the front end's and the main search's own state) and the words it ignores.
const char* const kInertLevel2Words[] = {"ping", "."};

const char* const kInertUciWords[] = {"isready", "debug", "register"};

// "ptell help [topic]": the answer is a tell and the record of tells sent,
// which only the main thread reads. Any other tell may change what the
// partner is said to want or do, which the evaluation reads.
bool onlyAsksForHelp(const char* afterPtell) {
    char word[kWordSize];
    nextWord(afterPtell, word);
    return strcasecmp(word, "help") == 0;
}

}  // namespace

bool leavesHelpersSearching(const char* line, CommandDialect dialect) {
    // The words split at the front ends' spaces, which are fewer than the
    // interpreter's: a word matched here is the word every reader sees.
    char word[kWordSize];
    const char* rest = nextWord(line, word);
    if (word[0] == '\0') return true;
    if (dialect == CommandDialect::Uci) return listed(kInertUciWords, word);
    if (std::strcmp(word, "ptell") == 0) return onlyAsksForHelp(rest);
    if (listed(kInertXboardWords, word)) return true;
    return dialect == CommandDialect::XboardLevel2 && (listed(kInertLevel2Words, word) || protocol2Ignores(word));
}
