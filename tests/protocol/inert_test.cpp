// Which lines leave the strong search's helpers searching and which pause
// them, in each dialect: the commands that write nothing a helper reads go
// on beside them; everything that changes the board, the hands, the table,
// the settings the search reads, the threads, the partner's wishes, or ends
// or redirects the search pauses them, and so does anything unknown.
#include <gtest/gtest.h>

#include "protocol/inert.h"

namespace {

struct Case {
    const char* line;
    bool level1, level2, uci;  // the helpers go on searching
};

TEST(InertCommands, OnlyCommandsThatChangeNothingAHelperReadsLeaveThemSearching) {
    const Case cases[] = {
        // Blank lines.
        {"", true, true, true},
        {"  \t\r\n", true, true, true},
        // Answers and records only the main thread keeps.
        {"isready\n", false, false, true},
        {"debug on", false, false, true},
        {"register later", false, false, true},
        {"ping 17\n", false, true, false},
        {".", false, true, false},
        {"time 30000\n", true, true, false},
        {"  otim 29500", true, true, false},
        {"post", true, true, false},
        {"nopost", false, true, false},
        {"hard", true, true, false},
        {"easy", true, true, false},
        {"computer", true, true, false},
        {"name Anna Schmidt", true, true, false},
        {"rating 2100 1875", true, true, false},
        {"tellics say hi", true, true, false},
        {"draw", true, true, false},
        {"ics freechess.org", false, true, false},
        {"accepted usermove", false, true, false},
        {"rejected san", false, true, false},
        {"hint", false, true, false},
        {"ptell help", true, true, false},
        {"ptell HELP sit", true, true, false},
        {"ptell   help\r\n", true, true, false},
        // Tells that may change what the partner wants or does.
        {"ptell sit", false, false, false},
        {"ptell hi", false, false, false},
        {"ptell helpme", false, false, false},
        {"ptell 'help' ++n", false, false, false},
        {"ptell", false, false, false},
        {"ptell N@f7", false, false, false},
        {"ptell time 3000", false, false, false},
        // The board, the hands, the game.
        {"e2e4", false, false, false},
        {"usermove e2e4", false, false, false},
        {"undo", false, false, false},
        {"remove", false, false, false},
        {"new", false, false, false},
        {"variant bughouse", false, false, false},
        {"setboard 8/8/8/8/8/8/8/K6k[] w - - 0 1", false, false, false},
        {"holding [PN] [q]", false, false, false},
        {"white", false, false, false},
        {"result 1-0 {White mates}", false, false, false},
        {"position startpos moves e2e4", false, false, false},
        {"ucinewgame", false, false, false},
        // The table, the threads, the settings the search reads.
        {"hash 64", false, false, false},
        {"memory 64", false, false, false},
        {"cores 4", false, false, false},
        {"threads 2", false, false, false},
        {"setoption name Hash value 64", false, false, false},
        {"setoption name Threads value 2", false, false, false},
        {"option MultiPV=3", false, false, false},
        {"profile classic", false, false, false},
        {"usenet 0", false, false, false},
        // The nets the helpers evaluate with: loaded only while they stand still.
        {"evalfile none", false, false, false},
        {"bughouseevalfile none", false, false, false},
        {"option BughouseEvalFile=none", false, false, false},
        {"setoption name BughouseEvalFile value none", false, false, false},
        {"capext 3", false, false, false},
        {"qvalue 900", false, false, false},
        {"sd 12", false, false, false},
        {"st 5", false, false, false},
        {"level 40 5 0", false, false, false},
        {"learn", false, false, false},
        {"protocol 2", false, false, false},
        // Ending or redirecting the search.
        {"?", false, false, false},
        {"go", false, false, false},
        {"go infinite", false, false, false},
        {"force", false, false, false},
        {"stop", false, false, false},
        {"ponderhit", false, false, false},
        {"quit", false, false, false},
        {"analyze", false, false, false},
        {"exit", false, false, false},
        {"exclude e2e4", false, false, false},
        {"bench", false, false, false},
        // A word read otherwise by another reader, or unknown: it pauses.
        {"Time 30000", false, false, false},
        {"time\v30000", false, false, false},
        {"isready now", false, false, true},
        {"xyzzy", false, false, false},
        {"uci", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(leavesHelpersSearching(c.line, CommandDialect::XboardLevel1), c.level1);
        EXPECT_EQ(leavesHelpersSearching(c.line, CommandDialect::XboardLevel2), c.level2);
        EXPECT_EQ(leavesHelpersSearching(c.line, CommandDialect::Uci), c.uci);
    }
}

}  // namespace
