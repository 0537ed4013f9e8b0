// Time values as the commands of both protocols give them: read and added
// within the int range, whatever a GUI or a person types.
#include <gtest/gtest.h>

#include <climits>

#include "core/clock.h"

namespace {

TEST(TimeValues, ReadInTheirUnitAndHeldWithinTheIntRange) {
    const struct {
        const char* text;
        int unitMs;
        int expected;
    } cases[] = {
        {"6000", 10, 60000},            // "time 6000": 60 s
        {"5", 60000, 300000},           // "level 40 5 0": 5 minutes
        {"30", 1000, 30000},
        {"0", 10, 0},
        {"+5", 1000, 5000},
        {"-3", 10, -30},                // a clock past its flag
        {"214748364", 10, 2147483640},  // the last centiseconds that fit
        {"214748365", 10, INT_MAX},
        {"2147483647", 10, INT_MAX},
        {"2147483647", 1, INT_MAX},
        {"2147483648", 1, INT_MAX},
        {"99999999999999999999999", 60000, INT_MAX},
        {"35791", 60000, 2147460000},
        {"35792", 60000, INT_MAX},
        {"-2147483648", 1, INT_MIN},
        {"-2147483649", 1, INT_MIN},
        {"-99999999999", 1000, INT_MIN},
        {"-214748365", 10, INT_MIN},
        // Up to the first non-digit; no digit at all reads as 0.
        {"12.5", 10, 120},
        {"1e9", 1, 1},
        {"0x7fffffff", 1, 0},
        {"30:15", 60000, 1800000},
        {"abc", 10, 0},
        {"", 1000, 0},
        {"-", 10, 0},
        {"+-5", 10, 0},
        {" 5", 10, 0},  // words come without white space
    };
    for (const auto& c : cases) EXPECT_EQ(readTimeMs(c.text, c.unitMs), c.expected) << c.text << " x " << c.unitMs;
}

TEST(TimeValues, SumsAreHeldWithinTheIntRange) {
    const struct {
        int a, b, expected;
    } cases[] = {
        {1000, 2000, 3000},
        {5, -7, -2},
        {INT_MAX, 1, INT_MAX},
        {1000, INT_MAX - 30, INT_MAX},  // a deadline: now + a huge movetime
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, -1, INT_MIN},
        {INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MIN, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(addTimeMs(c.a, c.b), c.expected) << c.a << " + " << c.b;
}

}  // namespace
