// Set-up for the test-mode runners: the start-up tables once, the initial
// position under crazyhouse rules, output captured, no reader thread, and
// game files written into a temporary directory.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "eval/classic/eval.h"
#include "eval/shared/tables.h"
#include "eval/shared/terms.h"
#include "movegen/legality.h"
#include "notation/game.h"
#include "notation/notation.h"
#include "protocol/interpreter.h"
#include "search/root.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/settings.h"
#include "support/engine.h"
#include "tables/tt.h"
#include "testing/testmodes.h"

namespace modetest {

inline std::string out;
inline void capture(const char* text, std::size_t length) { out.append(text, length); }
inline void ignoreLine(char*) {}

// No GUI talks to the runners here. Should a search wait for a command (a
// position without moves, say), the polls find a harmless line instead of
// waiting forever, so such a fault fails the test rather than hanging it.
inline void feedLineWhenIdle() {
    if (queuedLineCount() == 0) feedInput("noop\n");
}

using qmtest::countOf;
using qmtest::ctx;

class TestModeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(qmtest::buildEngineTables());
        attachSearch(ctx());
    }

    void SetUp() override {
        out.clear();
        setOutputSink(capture);
        resetAllSettings();
        ctx().signals = SearchSignals{};
        resetQueueForTests();
        setLineHandler(ignoreLine);
        pollPassHook = feedLineWhenIdle;
        unfreezeClock();
        // As after start-up: initial position, crazyhouse rules.
        resetGameBoard();
        useCrazyhouseRules(gameBoard);
        // Short searches: iterations 1 and 2.
        editParams().sd = 3;
    }

    void TearDown() override {
        pollPassHook = qmtest::searchPass;
        setOutputSink(nullptr);
        unfreezeClock();
        resetAllSettings();
        for (const auto& f : files) std::remove(f.c_str());
    }

    std::string writeGame(const std::string& name, const std::string& content) {
        // ctest runs each case as its own process, several at once: the process
        // id keeps two cases from writing the same file under each other.
        std::string path = ::testing::TempDir() + "qm_testmodes_" + std::to_string(getpid()) + "_" + name;
        std::ofstream(path, std::ios::binary) << content;
        files.push_back(path);
        return path;
    }

    static int run(int (*runner)(int, char**), std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return runner(int(args.size()), argv.data());
    }

    std::vector<std::string> files;
};

}  // namespace modetest
