// The one millisecond clock every time in the engine is read from.
#pragma once

// Elapsed wall-clock milliseconds since the process started.
int nowMs();

// Tests freeze or advance the clock: while frozen, nowMs() returns the frozen value.
void freezeClock(int ms);
void advanceClock(int ms);
void unfreezeClock();
