// Shared set-up for the generator's tests: the start-up tables once, the
// settings a generating run pins, and positions read from FEN text.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "board/board.h"
#include "core/settings.h"
#include "datagen/selfplay.h"
#include "notation/fen.h"
#include "support/engine.h"

namespace datagentest {

using qmtest::ctx;

class DatagenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(qmtest::prepareEngineOnce());
    }
    void SetUp() override {
        resetAllSettings();
        pinSelfPlaySettings();
    }

    // A Board of the FEN text, crazyhouse unless told (the Board is large:
    // on the heap).
    static std::unique_ptr<Board> boardOf(const char* fen, Rules rules = Rules::Crazyhouse) {
        auto b = std::make_unique<Board>();
        useRules(*b, rules);
        b->resetBoard();
        EXPECT_EQ(readFen(*b, fen), FenResult::Ok) << fen;
        return b;
    }
};

}  // namespace datagentest
