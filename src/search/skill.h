// A level for people: a weaker search that plays like a weaker player. A
// level below full strength searches a few lines at once on one thread, up
// to a node budget that grows with the level, and then takes one of its
// lines at random, weighted by how close its score is to the best: a weaker
// level is more likely to take a somewhat worse move, but no level takes a
// line that loses a piece more than the best one does, nor misses a mate the
// search saw. The choice is a pure function of the lines, the level and a
// seed, so a fixed seed replays the same game.
#pragma once

#include <cstdint>

#include "search/context.h"

struct Board;

// Skill Level's range; the top is full strength, the search as ever.
constexpr int kMinSkillLevel = 0;
constexpr int kFullSkillLevel = 20;
// UCI_Elo's range: the measured ratings of the lowest level and of full
// strength, on the scale where Sjeng 11.2 stands at 2000 (see eloOfSkill).
constexpr int kMinSkillElo = 1270;
constexpr int kMaxSkillElo = 3000;
// The lines a weakened search keeps to choose among.
constexpr int kSkillLines = 4;

// The level the settings ask for, 0 to 20 with fractions from UCI_Elo:
// UCI_LimitStrength takes it from UCI_Elo, otherwise it is Skill Level.
double skillOfSettings();
// The level a rating stands for and back, on the engine's Elo scale, by the
// measured ladder (interpolated between its levels; held to the range).
double skillOfElo(int elo);
int eloOfSkill(double level);

// Nodes a search at `level` may spend (0: no budget, full strength).
long long skillNodeBudget(double level);

// The index (into lines) of the line a search at `level` plays, given a
// random word; 0 at full strength.
int chooseSkillLine(const RootLines& lines, double level, std::uint64_t random);
// The random word of a choice: from the seed and the position, so that a
// seed replays the same moves in the same positions.
std::uint64_t skillRandom(std::uint64_t seed, const Board& b);
