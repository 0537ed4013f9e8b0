// The level for people, its pure parts: the level the settings ask for, the
// Elo scale and its ladder, the node budget and the choice among the lines.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "board/score.h"
#include "core/settings.h"
#include "search/skill.h"

namespace {

// Best first, as the root search keeps them: a score per line.
RootLines linesScoring(std::initializer_list<int> scores) {
    RootLines lines;
    for (int s : scores) {
        lines.line[lines.count].move = Move(lines.count + 1);
        lines.line[lines.count].score = s;
        ++lines.count;
    }
    return lines;
}

// Random words spread over the whole range, the same every run.
std::uint64_t word(int i) {
    std::uint64_t x = std::uint64_t(i) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 32);
}
constexpr int kWords = 4096;

// How often each line is taken over kWords random words.
std::array<int, kMaxMultiPv> picks(const RootLines& lines, double level) {
    std::array<int, kMaxMultiPv> n{};
    for (int i = 0; i < kWords; ++i) ++n[std::size_t(chooseSkillLine(lines, level, word(i)))];
    return n;
}

TEST(SkillSettings, TheLevelComesFromSkillLevelOrFromTheElo) {
    const struct {
        const char* what;
        int skillLevel, limitStrength, elo;
        double level;
    } cases[] = {
        {"the default is full strength", 20, 0, GameMode{}.uciElo, kFullSkillLevel},
        {"Skill Level alone", 7, 0, kMinSkillElo, 7},
        {"the Elo counts only when the strength is limited", 7, 0, kMaxSkillElo, 7},
        {"the lowest Elo is the lowest level", 20, 1, kMinSkillElo, kMinSkillLevel},
        {"the highest Elo is full strength", 3, 1, kMaxSkillElo, kFullSkillLevel},
    };
    for (const auto& c : cases) {
        resetAllSettings();
        editMode().skillLevel = c.skillLevel;
        editMode().limitStrength = c.limitStrength;
        editMode().uciElo = c.elo;
        EXPECT_DOUBLE_EQ(skillOfSettings(), c.level) << c.what;
    }
    resetAllSettings();
}

TEST(SkillElo, TheScaleFollowsTheLadderAndHoldsToItsEnds) {
    const struct {
        int elo;
        double level;
    } cases[] = {
        {kMinSkillElo - 500, 0}, {kMinSkillElo, 0}, {kMaxSkillElo, 20}, {kMaxSkillElo + 500, 20},
        // Measured levels, and half-way between two of them (Sjeng at 2000).
        {1860, 10}, {2010, 12}, {1665, 8.5}, {2000, 10.0 + 2.0 * 140.0 / 150.0}, {2925, 19.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(skillOfElo(c.elo), c.level) << c.elo;
    EXPECT_EQ(eloOfSkill(-3), kMinSkillElo);
    EXPECT_EQ(eloOfSkill(25), kMaxSkillElo);
    // Between the ends: a higher rating is never a lower level, and the
    // rating of a level gives the level back.
    double last = -1;
    for (int elo = kMinSkillElo; elo <= kMaxSkillElo; elo += 10) {
        const double level = skillOfElo(elo);
        EXPECT_GE(level, last) << elo;
        EXPECT_NEAR(eloOfSkill(level), elo, 1) << elo;
        last = level;
    }
    for (int level = kMinSkillLevel; level < kFullSkillLevel; ++level)
        EXPECT_LT(eloOfSkill(level), eloOfSkill(level + 1)) << level;
}

TEST(SkillBudget, GrowsWithTheLevelAndIsNoneAtFullStrength) {
    EXPECT_EQ(skillNodeBudget(kFullSkillLevel), 0);
    EXPECT_GT(skillNodeBudget(kMinSkillLevel), 0);
    for (int level = kMinSkillLevel; level + 1 < kFullSkillLevel; ++level)
        EXPECT_LT(skillNodeBudget(level), skillNodeBudget(level + 1)) << level;
    // Fractions of a level (from an Elo) fall between their neighbours.
    EXPECT_GT(skillNodeBudget(9.5), skillNodeBudget(9));
    EXPECT_LT(skillNodeBudget(9.5), skillNodeBudget(10));
}

TEST(SkillChoice, FullStrengthAndForcedCasesTakeTheBestLine) {
    const struct {
        const char* what;
        RootLines lines;
        double level;
    } cases[] = {
        {"full strength", linesScoring({40, 35, 30, 25}), kFullSkillLevel},
        {"one line", linesScoring({40}), kMinSkillLevel},
        {"a mate to play", linesScoring({mateScore(1), 300, 290, 280}), kMinSkillLevel},
        {"a longer mate to play", linesScoring({mateScore(4), mateScore(6), 900}), kMinSkillLevel},
        {"every line mated", linesScoring({-mateScore(5), -mateScore(3), -mateScore(1)}), kMinSkillLevel},
    };
    for (const auto& c : cases) {
        const auto n = picks(c.lines, c.level);
        EXPECT_EQ(n[0], kWords) << c.what;
    }
}

// No level takes a line that gives away more than a pawn or two against the
// best: a piece left en prise (some 400 in this game), a mate allowed.
TEST(SkillChoice, NoLevelTakesALineFarBelowTheBest) {
    const struct {
        const char* what;
        RootLines lines;
        int lastTaken;  // lines after it are too far below
    } cases[] = {
        {"a piece away", linesScoring({20, 5, -380, -400}), 1},
        {"just past the widest gap", linesScoring({0, -150, -170}), 1},
        {"a mate allowed", linesScoring({10, 0, -mateScore(2)}), 1},
        {"mated against a won game", linesScoring({600, -mateScore(1)}), 0},
    };
    for (const auto& c : cases)
        for (double level : {0.0, 2.5, 5.0, 10.0, 15.0, 19.0}) {
            const auto n = picks(c.lines, level);
            for (int i = c.lastTaken + 1; i < c.lines.count; ++i)
                EXPECT_EQ(n[std::size_t(i)], 0) << c.what << " level " << level << " line " << i;
        }
    // What the weakest level does take: a line 150 below, now and then.
    EXPECT_GT(picks(linesScoring({0, -150, -170}), 0)[1], 0);
}

// A weaker level leaves the best line more often, and takes a worse line
// less often than a nearer one.
TEST(SkillChoice, WeakerLevelsTakeWorseLinesMoreOften) {
    const RootLines lines = linesScoring({50, 30, 0, -50});
    int lastBest = 0;
    for (double level : {0.0, 5.0, 10.0, 15.0, 19.0}) {
        const auto n = picks(lines, level);
        EXPECT_GT(n[0], lastBest) << level;
        EXPECT_GE(n[1], n[2]) << level;
        EXPECT_GE(n[2], n[3]) << level;
        lastBest = n[0];
    }
    const auto weakest = picks(lines, 0);
    EXPECT_GT(weakest[3], 0);
    EXPECT_LT(weakest[0], kWords * 3 / 4);
    EXPECT_GT(picks(lines, 19)[0], kWords * 2 / 3);
}

}  // namespace
