// The one millisecond clock every time in the engine is read from.
#pragma once

// Elapsed wall-clock milliseconds since the process started.
int nowMs();

// Times as commands give them: a decimal with an optional sign, read up to the
// first character that is not a digit (no digit reads as 0), in units of
// unitMs milliseconds. The result is held within the int range instead of
// overflowing: a huge time stays huge, a negative one negative.
int readTimeMs(const char* text, int unitMs);
// a + b held within the int range: deadlines (now + t) and sums of times.
int addTimeMs(int a, int b);

// Tests freeze or advance the clock: while frozen, nowMs() returns the frozen value.
void freezeClock(int ms);
void advanceClock(int ms);
void unfreezeClock();
bool clockFrozen();
