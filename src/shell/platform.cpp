#include "shell/platform.h"

#include <poll.h>

#include <csignal>
#include <ctime>

void sleepMs(int ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void ignoreInterruptSignal() { std::signal(SIGINT, SIG_IGN); }

void ignoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

int waitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    // Any event (data, hang-up, error, invalid descriptor) means the next
    // read returns at once; that read tells which it was.
    return r > 0 ? 1 : 0;
}
