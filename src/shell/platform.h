// The few operating-system services the engine needs, behind our own names:
// the main loop's sleep, the signal settings, and the wait on standard input
// that lets the reader thread notice a stop request while no byte arrives.
#pragma once

void sleepMs(int ms);
void ignoreInterruptSignal();
// A reader that has gone away must make output() fail with an error (and the
// engine end with status 1) instead of killing the process with a signal.
void ignoreBrokenPipeSignal();
// Waits at most timeoutMs for file descriptor fd to become readable (or to
// reach end of input / an error, which a read then reports). 1 when a read
// will not block, 0 on time-out or interruption.
int waitReadable(int fd, int timeoutMs);
