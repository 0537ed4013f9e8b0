#include "search/skill.h"

#include <cmath>

#include "board/board.h"
#include "board/score.h"
#include "core/settings.h"

namespace {

// The measured ladder: each level's rating on the engine's scale, where
// Sjeng 11.2 stands at 2000, from matches at 10 s + 0.1 s against Sjeng, the
// full-strength engine and other levels (README, "A level for people"),
// rounded to 10. Level 2 measured below level 0 (1230 against 1270, well
// within the noise), so it is left to the interpolation.
struct LadderStep {
    double level;
    int elo;
};
constexpr LadderStep kLadder[] = {
    {0, kMinSkillElo}, {5, 1310},  {7, 1470},  {10, 1860},         {12, 2010},
    {15, 2390},        {17, 2660}, {19, 2850}, {20, kMaxSkillElo},
};
constexpr int kSteps = int(sizeof kLadder / sizeof kLadder[0]);

// How far below the best line (centipawns) a level still takes a line with
// weight 1/e: wide at the bottom, narrow near the top.
double temperature(double level) { return 12.0 + (kFullSkillLevel - level) * 4.4; }

// The most a chosen line may score below the best. A piece left to be taken
// costs its value twice in this game (it changes hands), some 400; a pawn
// about 200. So no level gives away a piece by its choice, and the strong
// levels not even a pawn.
double widestGap(double level) {
    const double gap = 3.0 * temperature(level);
    return gap < 160.0 ? gap : 160.0;
}

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

double skillOfSettings() {
    const GameMode& m = mode();
    return m.limitStrength ? skillOfElo(m.uciElo) : double(m.skillLevel);
}

namespace {

// The ladder read from one column to the other (`from` and `to` a step's
// fields), straight between two steps, held at its ends.
template <typename From, typename To>
double alongLadder(double x, From LadderStep::*from, To LadderStep::*to) {
    if (x <= kLadder[0].*from) return kLadder[0].*to;
    for (int i = 1; i < kSteps; ++i)
        if (x < kLadder[i].*from) {
            const LadderStep& a = kLadder[i - 1];
            const LadderStep& b = kLadder[i];
            return a.*to + double(b.*to - a.*to) * (x - a.*from) / double(b.*from - a.*from);
        }
    return kLadder[kSteps - 1].*to;
}

}  // namespace

double skillOfElo(int elo) { return alongLadder(double(elo), &LadderStep::elo, &LadderStep::level); }

int eloOfSkill(double level) { return int(std::lround(alongLadder(level, &LadderStep::level, &LadderStep::elo))); }

long long skillNodeBudget(double level) {
    if (level >= kFullSkillLevel) return 0;
    // 100 nodes at the bottom (a ply or two), half as many again per level:
    // some 8,000 at level 10 and 400,000 at level 19.
    return std::llround(100.0 * std::pow(1.55, level < 0 ? 0 : level));
}

int chooseSkillLine(const RootLines& lines, double level, std::uint64_t random) {
    if (level >= kFullSkillLevel || lines.count <= 1) return 0;
    const int best = lines.line[0].score;
    // A mate the search has seen is never given away; and once the game is
    // lost, the line that holds out longest is as good as any.
    if (isMateScore(best)) return 0;
    const double t = temperature(level);
    double weight[kMaxMultiPv];
    double total = 0.0;
    int count = 0;
    for (; count < lines.count; ++count) {
        const int gap = best - lines.line[count].score;
        if (gap > widestGap(level)) break;  // the lines are best first
        weight[count] = std::exp(-gap / t);
        total += weight[count];
    }
    // 53 random bits as a fraction of the total weight.
    double pick = double(random >> 11) * 0x1.0p-53 * total;
    for (int i = 0; i < count; ++i) {
        pick -= weight[i];
        if (pick < 0.0) return i;
    }
    return count - 1;
}

std::uint64_t skillRandom(std::uint64_t seed, const Board& b) { return mix(mix(seed) ^ b.hashKey ^ std::uint64_t(b.ply)); }
