// The runners on the sample games shipped in the test data.
#include "testing/testmodes_fixture.h"

namespace modetest {
namespace {

// Builds the full path from the test data directory, which is a macro set outside the source.
std::string sample(const char* name) { return std::string(QM_TEST_DATA) + "/" + name; }

TEST_F(TestModeTest, SpeedTestReplaysAWholeSampleGame) {
    struct Case {
        const char* file;
        int boardAMoves;
        bool endOfFile;
    } cases[] = {
        {"club-night.bgpn", 24, false},
        {"scholars-sit.bgpn", 7, false},
        {"unfinished.bgpn", 20, true},
    };
    for (const auto& c : cases) {
        // The framework runs SetUp once per test, not once per case. Calling it here clears the
        // output and puts the board back to the initial position, without which the ply and the
        // counts below would carry over.
        SetUp();
        EXPECT_EQ(run(runSpeedTest, {"quillmoor", "speedtest", sample(c.file)}), 0);
        EXPECT_EQ(out.find("Illegal move in file"), std::string::npos) << c.file << "\n" << out;
        EXPECT_EQ(out.find("  EOF \n\n") != std::string::npos, c.endOfFile) << c.file;
        // Each stored move is made and unmade 10000 times, while eval and move generation run
        // 20000 times per move: 24 moves give 240000 and 480000.
        EXPECT_NE(out.find(std::to_string(c.boardAMoves * 10000) + " make/unmake at "), std::string::npos)
            << c.file << "\n" << out;
        EXPECT_NE(out.find(std::to_string(c.boardAMoves * 20000) + " eval() at "), std::string::npos);
        EXPECT_NE(out.find(std::to_string(c.boardAMoves * 20000) + " MoveGen at "), std::string::npos);
        // The ply starts at 1, so seven moves leave it at 8.
        EXPECT_EQ(gameBoard.ply, c.boardAMoves + 1) << c.file;
    }
}

TEST_F(TestModeTest, TestModeOnSampleGames) {
    struct Case {
        const char* file;
        const char* number;
        const char* colour;
        // Number 0 searches after every move except a mating one: seven moves with mate on the
        // last give 6. The unfinished game has 20 moves, so White's 11th turn is reached but
        // Black's is not, which gives 1 and 0.
        int searches;
        bool statistics;
    } cases[] = {
        // Scholar's mate on board A: the result line, then the statistics.
        {"scholars-sit.bgpn", "0", "WHITE", 6, true},
        {"club-night.bgpn", "5", "WHITE", 1, true},
        {"club-night.bgpn", "12", "BLACK", 1, true},
        // After White's tenth move, and after the last move of the file.
        {"unfinished.bgpn", "10", "BLACK", 1, false},
        {"unfinished.bgpn", "11", "WHITE", 1, false},
        {"unfinished.bgpn", "11", "BLACK", 0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        // Has to follow SetUp, which puts the depth setting back to 3.
        editParams().sd = 2;
        EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", sample(c.file), c.number, c.colour}), 0);
        EXPECT_EQ(countOf(out, "Quillmoor suggests:"), c.searches) << c.file << "\n" << out;
        EXPECT_EQ(out.find("Illegal move in file"), std::string::npos) << out;
        EXPECT_EQ(out.find(" Searches overall: ") != std::string::npos, c.statistics) << c.file;
        // The run ends with the statistics or with the end of the file.
        std::string tail = c.statistics ? "\n\n" : "  EOF \n\n";
        // Stops the test before the subtraction below could wrap around on a short output.
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << c.file;
        if (c.statistics) {
            auto last = out.rfind("mNPS             : ");
            ASSERT_NE(last, std::string::npos);
            // The newline that ends the last statistics line must be the second to last character,
            // so just one blank line may follow.
            EXPECT_EQ(out.find('\n', last), out.size() - 2);
        }
    }
}

// Position 9 is never reached, so nothing is searched and the totals stay 0. The number "4." is
// printed before the mating move is read, and the result then stands where the move text would be.
// Of the three newlines after it, one ends the result line and two open the statistics.
TEST_F(TestModeTest, MateOnBoardAIsAnnouncedBeforeTheStatistics) {
    EXPECT_EQ(run(runTestSuite, {"quillmoor", "test", sample("scholars-sit.bgpn"), "9", "WHITE"}), 0);
    EXPECT_EQ(out,
              "1.e4 e5 2.Qh5 Nc6 3.Bc4 Nf6 4.1-0 {White Mates}\n\n\n"
              " Searches overall: 0\nQSearches overall: 0\nClockTicks       : 0\nmNPS             : 0\n\n");
}

}  // namespace
}  // namespace modetest
