/*
 * Serves steady-clock milliseconds counted from start-up, or a held value that tests set and step.
 */
#include "shell/clock.h"

#include <chrono>

namespace {
const auto processStart = std::chrono::steady_clock::now();
bool frozen = false;
int frozenMs = 0;
}  // namespace

int nowMs() {
    if (frozen) return frozenMs;
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     processStart)
                   .count());
}

void freezeClock(int ms) {
    frozen = true;
    frozenMs = ms;
}

void advanceClock(int ms) {
    // Starts from the current time, not a stale frozenMs.
    if (!frozen) freezeClock(nowMs());
    frozenMs += ms;
}

// Real time ran on meanwhile, so nowMs() may jump either way.
void unfreezeClock() { frozen = false; }
