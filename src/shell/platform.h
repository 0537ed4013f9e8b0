// The few operating-system services the engine needs, behind our own names:
// the reader thread, the queue lock and the main loop's sleep.
#pragma once

void sleepMs(int ms);
void ignoreInterruptSignal();
