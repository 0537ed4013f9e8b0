// Shared by the table tests: output captured into a string, settings back to
// their start values, tables released after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/console.h"
#include "core/settings.h"
#include "tables/learn.h"
#include "tables/tt.h"

inline std::string capturedOutput;

inline void captureSink(const char* text, std::size_t length) { capturedOutput.append(text, length); }

class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetAllSettings();
        capturedOutput.clear();
        setOutputSink(captureSink);
    }
    void TearDown() override {
        ttRelease();
        setOutputSink(nullptr);
    }
    // Output since the last call, then forgotten.
    static std::string takeOutput() {
        std::string text;
        text.swap(capturedOutput);
        return text;
    }
};
