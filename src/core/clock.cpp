/*
 * Gives the time as milliseconds since start-up, or a set value while frozen, and does time
 * arithmetic in 64 bits before narrowing the result to int.
 */
#include "core/clock.h"

#include <chrono>
#include <climits>

namespace {
// Steady, so changes to the system time do not move it.
const auto processStart = std::chrono::steady_clock::now();
bool frozen = false;
int frozenMs = 0;

int clampToInt(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }
}  // namespace

int nowMs() {
    if (frozen) return frozenMs;
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     processStart)
                   .count());
}

int readTimeMs(const char* text, int unitMs) {
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Digits stop counting once the magnitude is beyond the int range; the
    // product of two magnitudes within it fits in 64 bits.
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v <= INT_MAX) v = v * 10 + (*text - '0');
    // One beyond INT_MAX, so that its negative is exactly INT_MIN; the positive value is clamped.
    if (v > INT_MAX) v = INT_MAX + 1LL;
    return clampToInt((negative ? -v : v) * unitMs);
}

int addTimeMs(int a, int b) { return clampToInt(static_cast<long long>(a) + b); }

void freezeClock(int ms) {
    frozen = true;
    frozenMs = ms;
}

void advanceClock(int ms) {
    // A running clock is first frozen at its present reading, so the step adds to that.
    if (!frozen) freezeClock(nowMs());
    frozenMs += ms;
}

// Real elapsed time returns; advances made while frozen are dropped.
void unfreezeClock() { frozen = false; }

bool clockFrozen() { return frozen; }
