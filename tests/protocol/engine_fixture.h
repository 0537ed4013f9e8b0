// A fixture that puts the whole engine state back to start-up in-process:
// settings, attack and evaluation tables, the game board with crazyhouse
// rules, a 16 MiB table, output captured into a string, process exit observed
// instead of taken.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "eval/classic/eval.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"
#include "protocol/frontend.h"
#include "protocol/interpreter.h"
#include "protocol/partner.h"
#include "protocol/uci.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "support/engine.h"
#include "tables/tt.h"

namespace qmtest {

inline std::string captured;
inline int exitStatus = -1;
inline std::vector<std::string> commandFilesRun;

inline void captureOutput(const char* text, std::size_t length) { captured.append(text, length); }
inline void recordExit(int status) { exitStatus = status; }

// Personality files in tests: the name is recorded and each name is a line
// of commands of its own ("sd7" runs "sd 7"), so no file system is needed.
inline void runTestCommandFile(const char* name) {
    commandFilesRun.push_back(name);
    if (std::strcmp(name, "sd7") == 0) {
        char line[] = "sd 7\n";
        interpretCommand(line);
    } else if (std::strcmp(name, "resetting") == 0) {
        char line[] = "reset\n";
        interpretCommand(line);
    }
}

class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initAttackTables();
        buildKingZones();
        initPieceSquareTables();
        attachSearch(ctx());
    }

    void SetUp() override { resetEngine(); }

    void TearDown() override {
        setOutputSink(nullptr);
        setExitHook(nullptr);
        commandFileRunner = savedRunner;
        unfreezeClock();
    }

    // Start-up state: defaults, no game, crazyhouse rules, 16 MiB tables.
    void resetEngine() {
        setOutputSink(captureOutput);
        setExitHook(recordExit);
        resetQueueForTests();
        if (ttTables[0] == nullptr || ttEntries != 524288) ttAllocate(16777216);
        resetToStartUpState();  // as start-up leaves the engine
        commandFileRunner = runTestCommandFile;
        commandFilesRun.clear();
        exitStatus = -1;
        captured.clear();
    }

    // Interprets one line and returns what it wrote.
    std::string run(const std::string& line) {
        captured.clear();
        char buffer[kLineSize];
        std::strncpy(buffer, line.c_str(), sizeof buffer - 1);
        buffer[sizeof buffer - 1] = '\0';
        interpretCommand(buffer);
        return captured;
    }

    void runAll(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) run(l);
        captured.clear();
    }

    CommandFileRunner savedRunner = commandFileRunner;
};

// The engine behind its front-end dispatcher, with the search's hooks, as
// start-up leaves it (protocol-2 and UCI tests).
class FrontendTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        EngineTest::SetUpTestSuite();
        pollPassHook = searchPass;
    }
    void SetUp() override {
        EngineTest::SetUp();
        resetFrontend();
    }
    void TearDown() override {
        resetFrontend();
        setLineHandler(interpretCommand);
        pollPassHook = searchPass;
        ctx().host = nullptr;
        EngineTest::TearDown();
    }
};

// UCI dialogues: the dispatcher installed as the line handler and the UCI
// output captured.
class UciFrontendTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        installFrontend(ctx());
        setUciOutputForTests(captureOutput);
    }
};

}  // namespace qmtest
