#include "shell/platform.h"

#include <csignal>
#include <ctime>

void sleepMs(int ms) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void ignoreInterruptSignal() { std::signal(SIGINT, SIG_IGN); }
