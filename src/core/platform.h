// The few operating-system services the engine needs, behind our own names:
// the main loop's sleep, the signal settings, and the wait on standard input
// that lets the reader thread notice a stop request while no byte arrives.
#pragma once

void sleepMs(int ms);
void ignoreInterruptSignal();
// A reader that has gone away must make output() fail with an error (and the
// engine end with status 1) instead of killing the process with a signal.
// Set before anything is written.
void ignoreBrokenPipeSignal();
// A standard descriptor (0, 1 or 2) closed at start would be taken by the
// next file the engine opens: the log on 1 would receive the raw output
// between its records. Each closed one is taken by /dev/null opened for the
// other direction, so its number stays occupied while every use of it fails
// with EBADF exactly as on the closed descriptor: a closed standard input is
// end of input, a closed standard output an output failure (status 1). A
// closed standard error stays silent and the engine plays on, as its
// dialogue does not go there. Called before any file is opened.
void occupyClosedStandardDescriptors();
// Waits at most timeoutMs for file descriptor fd to become readable (or to
// reach end of input / an error, which a read then reports). 1 when a read
// will not block, 0 on time-out or interruption.
int waitReadable(int fd, int timeoutMs);
