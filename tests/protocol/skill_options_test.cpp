// The level's options as each front end sets them: UCI's setoption, protocol
// 2's option command and the console commands, all from the one option
// table; values out of range or of the wrong kind are refused and the value
// is left as it was.
#include <string>

#include "search/skill.h"
#include "uci_lines.h"

namespace ucitest {
namespace {

// The limits as text, so the commands and replies below are built from the same constants as the
// numeric checks.
const std::string kMinElo = std::to_string(kMinSkillElo);
const std::string kMaxElo = std::to_string(kMaxSkillElo);

// The three settings as one state, written in the tables as {level, limit, rating}: {20, 1,
// kDefaults.elo} is full level with the limit on.
struct Values {
    int skillLevel, limitStrength, elo;
};
// The rating comes from a default-constructed GameMode, so it follows that initializer; 20 and 0
// are written out and must be changed here if those defaults change.
constexpr Values kDefaults{20, 0, GameMode{}.uciElo};

// One exchange: the reply to `line` must match exactly, newlines included, and `after` gives all
// three settings, not just the one addressed.
struct Case {
    const char* what;
    std::string setUp;  // a first line, or empty
    std::string line;
    std::string reply;
    Values after;
};

// Compares all three settings, so a command that also disturbs a neighbouring option fails. EXPECT
// lets the remaining cases run, and `what` names the one that failed.
void expectValues(const Values& v, const char* what) {
    EXPECT_EQ(mode().skillLevel, v.skillLevel) << what;
    EXPECT_EQ(mode().limitStrength, v.limitStrength) << what;
    EXPECT_EQ(mode().uciElo, v.elo) << what;
}

class SkillOptions : public UciTest {};

TEST_F(SkillOptions, UciListsThemAndSetoptionSetsOrRefuses) {
    startUci();
    // The listing is searched for whole lines rather than compared in full, so other options and
    // their order don't matter here.
    const std::string list = line("uci");
    for (const std::string& option :
         {std::string("option name Skill Level type spin default 20 min 0 max 20\n"),
          std::string("option name UCI_LimitStrength type check default false\n"),
          "option name UCI_Elo type spin default " + std::to_string(kDefaults.elo) + " min " + kMinElo + " max " +
              kMaxElo + "\n"})
        EXPECT_NE(list.find(option), std::string::npos) << option;

    // An accepted setoption is silent; a refused one names the value kept, not the nearest limit.
    // With 4 set first, -1 is answered "using 4" and the level stays 4, where clamping would have
    // given 0.
    const Case cases[] = {
        {"a level", "", "setoption name Skill Level value 7", "", {7, 0, kDefaults.elo}},
        {"the name in any case", "", "setoption name skill level value 0", "", {0, 0, kDefaults.elo}},
        {"above the range", "", "setoption name Skill Level value 21",
         "info string Skill Level must be 0 to 20 (not 21): using 20\n", kDefaults},
        {"below the range", "setoption name Skill Level value 4", "setoption name Skill Level value -1",
         "info string Skill Level must be 0 to 20 (not -1): using 4\n", {4, 0, kDefaults.elo}},
        {"no number", "", "setoption name Skill Level value five",
         "info string Skill Level must be 0 to 20 (not five): using 20\n", kDefaults},
        {"limit on", "", "setoption name UCI_LimitStrength value true", "", {20, 1, kDefaults.elo}},
        {"limit off again", "setoption name UCI_LimitStrength value true",
         "setoption name UCI_LimitStrength value false", "", kDefaults},
        {"a check is no spin", "", "setoption name UCI_LimitStrength value 2",
         "info string UCI_LimitStrength must be on or off (not 2): using 0\n", kDefaults},
        {"the lowest rating", "", "setoption name UCI_Elo value " + kMinElo, "", {20, 0, kMinSkillElo}},
        {"the highest rating", "", "setoption name UCI_Elo value " + kMaxElo, "", {20, 0, kMaxSkillElo}},
        {"a rating below the scale", "", "setoption name UCI_Elo value " + std::to_string(kMinSkillElo - 1),
         "info string UCI_Elo must be " + kMinElo + " to " + kMaxElo + " (not " + std::to_string(kMinSkillElo - 1) +
             "): using " + std::to_string(kDefaults.elo) + "\n",
         kDefaults},
    };
    for (const Case& c : cases) {
        // Settings outlive a case. Without this, the level 0 set by the second case would turn the
        // third's expected "using 20" into "using 0".
        resetAllSettings();
        if (!c.setUp.empty()) line(c.setUp);
        EXPECT_EQ(line(c.line), c.reply) << c.what;
        expectValues(c.after, c.what);
    }
    // The loop resets before a case, not after the last one, so this leaves the defaults behind
    // whatever the table ends with.
    resetAllSettings();
}

// The same table through the xboard front ends (no "uci" line first).
TEST_F(SkillOptions, ProtocolTwoOptionsAndConsoleCommands) {
    // `setUp` also picks the front end: "protocol 2" enables the option command, while the console
    // cases stay at level 1. There a command echoes the value in force even after a refusal, so
    // "elo 50" gives an error line and then the unchanged rating.
    const Case cases[] = {
        {"protocol 2: a level", "protocol 2", "option SkillLevel=5", "", {5, 0, kDefaults.elo}},
        {"protocol 2: the check", "protocol 2", "option UCI_LimitStrength=1", "", {20, 1, kDefaults.elo}},
        {"protocol 2: a rating", "protocol 2", "option UCI_Elo=" + kMaxElo, "", {20, 0, kMaxSkillElo}},
        {"protocol 2: out of range", "protocol 2", "option UCI_Elo=9999",
         "Error (UCI_Elo must be " + kMinElo + " to " + kMaxElo + "): 9999\n", kDefaults},
        {"protocol 2: no value", "protocol 2", "option SkillLevel", "Error (SkillLevel must be 0 to 20): \n",
         kDefaults},
        {"console: a level", "", "skill 3", "Skill Level: 3\n", {3, 0, kDefaults.elo}},
        {"console: the level as it is", "skill 9", "skill", "Skill Level: 9\n", {9, 0, kDefaults.elo}},
        {"console: on", "", "limitstrength on", "UCI_LimitStrength: on\n", {20, 1, kDefaults.elo}},
        {"console: off", "limitstrength 1", "limitstrength OFF", "UCI_LimitStrength: off\n", kDefaults},
        {"console: a rating out of range", "", "elo 50",
         "Error (elo must be " + kMinElo + " to " + kMaxElo + "): 50\nUCI_Elo: " + std::to_string(kDefaults.elo) +
             "\n",
         kDefaults},
    };
    for (const Case& c : cases) {
        // Both the settings and the protocol level must go back, since the console cases follow
        // ones that switched to protocol 2.
        resetEngine();
        resetFrontend();
        // The reply to this line is dropped; only its effect on the next one counts.
        if (!c.setUp.empty()) line(c.setUp);
        EXPECT_EQ(line(c.line), c.reply) << c.what;
        expectValues(c.after, c.what);
    }
}

}  // namespace
}  // namespace ucitest
