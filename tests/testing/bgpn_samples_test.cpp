// The sample games shipped in tests/data: their board-A moves replay legally
// under crazyhouse rules, the way the test modes replay them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "protocol/interpreter.h"
#include "core/console.h"
#include "core/settings.h"
#include "testing/bgpn.h"

namespace {

// Gathers what the engine prints during one game. The sink is a plain function with nowhere to
// keep state, so the text lives at namespace scope and has to be cleared before each case.
std::string sampleOutput;
void captureSample(const char* text, std::size_t length) { sampleOutput.append(text, length); }

TEST(BgpnSamplesTest, BoardAGamesReplayLegally) {
    struct Case {
        const char* file;
        int boardAMoves;
        int endResult;  // readBgpnMove's result with "OVER"
        bool mated;     // the last move mates
        int boardBMoves;
    };
    // Seven board-A moves end with White's fourth, so in the mated game Black is to move at the
    // end and "1-0 {White Mates}" is the text expected.
    const Case cases[] = {
        {"club-night.bgpn", 24, 0, false, 24},
        {"scholars-sit.bgpn", 7, 0, true, 6},
        {"unfinished.bgpn", 20, -1, false, 18},
    };
    initAttackTables();
    for (const Case& c : cases) {
        const std::string path = std::string(QM_TEST_DATA) + "/" + c.file;
        std::FILE* file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr) << path;
        resetAllSettings();
        sampleOutput.clear();
        setOutputSink(captureSample);
        gameBoard.resetBoard();
        useCrazyhouseRules(gameBoard);
        // Set again for each case, because a game that ends in mate leaves it at 0, as checked
        // below.
        editMode().gameInProgress = true;

        char text[kBgpnTokenSize];
        int played = 0, result;
        // A result token gives 0 with "OVER", the end of the file gives -1, so both tests are
        // needed to stop. The last value stays in result and is compared after the loop.
        while ((result = readBgpnMove(file, 'A', text)) == 0 && std::strcmp(text, "OVER") != 0) {
            // Each text is turned into a move on the current board, so it has to be played before
            // the next one is read.
            ASSERT_EQ(playGameMove(textToMove(gameBoard, text), 0), 0) << c.file << ": move " << played + 1 << " " << text;
            ++played;
        }
        std::fclose(file);
        setOutputSink(nullptr);
        EXPECT_EQ(played, c.boardAMoves) << c.file;
        EXPECT_EQ(result, c.endResult) << c.file;
        EXPECT_EQ(isMate(gameBoard), c.mated) << c.file;
        EXPECT_EQ(mode().gameInProgress, c.mated ? 0 : 1) << c.file;
        EXPECT_EQ(sampleOutput, c.mated ? (gameBoard.sideToMove == kBlack ? "1-0 {White Mates}\n"
                                                                                : "0-1 {Black Mates}\n")
                                        : "")
            << c.file;

        // Board B is read past board A's moves just the same.
        file = std::fopen(path.c_str(), "r");
        // The file is opened afresh to read from its start; these moves are only counted, not
        // played.
        int boardB = 0;
        while (readBgpnMove(file, 'b', text) == 0 && std::strcmp(text, "OVER") != 0) ++boardB;
        std::fclose(file);
        EXPECT_EQ(boardB, c.boardBMoves) << c.file;
    }
}

}  // namespace
