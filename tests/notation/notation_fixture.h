// Shared set-up for the notation tests: tables built once, output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/setup.h"
#include "core/console.h"
#include "core/settings.h"
#include "support/coords.h"

inline std::string& capturedOutput() {
    static std::string text;
    return text;
}

inline void captureSink(const char* text, std::size_t length) { capturedOutput().append(text, length); }

using qmtest::sq;

class NotationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAttackTables(); }
    void SetUp() override {
        capturedOutput().clear();
        setOutputSink(captureSink);
    }
    void TearDown() override { setOutputSink(nullptr); }

    // A static Board for positions read from text.
    static Board& position(const char* text) {
        static Board b;
        EXPECT_TRUE(setupPosition(b, text)) << text;
        useCrazyhouseRules(b);
        return b;
    }
};
