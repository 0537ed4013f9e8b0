#include "core/console.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/platform.h"
#include "core/settings.h"

// Output ------------------------------------------------------------------

FILE* logFile = nullptr;
int logAtLineStart = 1;

namespace {

OutputSink outputSink = writeToStdout;

void defaultExit(int status) {
    if (logFile) std::fflush(logFile);
    std::_Exit(status);
}
ExitHook exitHook = defaultExit;

void logOutput(const char* text) {
    if (!logFile) return;
    std::fputs(logAtLineStart ? "> " : "", logFile);
    std::fputs(text, logFile);
    logAtLineStart = 0;
    if (std::strchr(text, '\n')) logAtLineStart = 1;
    std::fflush(logFile);
}

}  // namespace

void writeToStdout(const char* text, std::size_t length) {
    // One write for the whole text; a short write (a full pipe) carries on
    // with the rest rather than losing it, an interrupted one is repeated.
    while (length > 0) {
        ssize_t n = ::write(1, text, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            const char* reason = std::strerror(errno);
            std::fprintf(stderr, "output(): %s\n", reason);
            endProcess(1);
            return;
        }
        text += n;
        length -= std::size_t(n);
    }
}

void setOutputSink(OutputSink sink) { outputSink = sink ? sink : writeToStdout; }

void output(const char* text) {
    outputSink(text, std::strlen(text));
    logOutput(text);
}

void vwritef(void (*write)(const char*), const char* format, va_list args) {
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    write(buffer);
}

void writef(void (*write)(const char*), const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwritef(write, format, args);
    va_end(args);
}

void outputf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwritef(output, format, args);
    va_end(args);
}

void announceResult(unsigned code) {
    static const char* const texts[] = {
        "1-0 {White Mates}\n",
        "0-1 {Black Mates}\n",
        "0-1 {White Resigns}\n",
        "1-0 {Black Resigns}\n",
        "0-1 {White forfeits on time}\n",
        "1-0 {Black forteits on time}\n",
        "1/2-1/2 {Draw because both players ran out of time}\n",
    };
    output(code < 7 ? texts[code] : "The game ended mysteriously\n");
}

// Log --------------------------------------------------------------------

bool openLog(const char* path) {
    closeLog();
    logFile = std::fopen(path, "w");
    logAtLineStart = 1;
    return logFile != nullptr;
}

void closeLog() {
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
    logAtLineStart = 1;
}

void logInputLine(const char* line) {
    if (logFile) std::fprintf(logFile, "< %s\n", line);
}

void logNote(const char* text) {
    if (!logFile) return;
    // An output line left open (a thinking line ended by "\r") is closed
    // first; what follows of it gets a record of its own.
    std::fprintf(logFile, "%s# %s\n", logAtLineStart ? "" : "\n", text);
    logAtLineStart = 1;
    std::fflush(logFile);
}

// Process exit -----------------------------------------------------------

void setExitHook(ExitHook hook) { exitHook = hook ? hook : defaultExit; }

void endProcess(int status) { exitHook(status); }

// Input ------------------------------------------------------------------

void (*pollPassHook)() = nullptr;
bool (*inputHoldHook)() = nullptr;

namespace {

LineHandler lineHandler = nullptr;

// The queue: a ring of complete lines and the line still being received.
// head, bytes, the slots and the line being received change only under
// queueLock; lineCount is also read without it by the polls (a stale value
// only delays a line to the next pass), hence atomic. At most kQueueSize
// lines fit in kQueueSize bytes (each counts one byte at least), so the ring
// never runs out of slots.
struct InputQueue {
    std::string slots[kQueueSize];
    int head = 0;          // the oldest complete line
    int bytes = 0;         // what the complete lines count against kQueueSize
    std::string receiving; // the line still being received
    bool dropping = false; // it has reached kLongestLine: drop until its newline
    std::atomic<int> lineCount{0};
};
InputQueue queue;
std::mutex queueLock;
std::condition_variable spaceFreed;
// The waits for input block on this until a line is complete, the input
// ends or the queue stops; linesArrived counts those events (under
// queueLock) and arrivalsSeen is its value when the last polling pass began,
// so a wait returns at once for a line that came since, and lines that a
// hold leaves queued do not wake it again and again.
std::condition_variable inputArrived;
unsigned long linesArrived = 0;
unsigned long arrivalsSeen = 0;

// The reader is detached as soon as it starts: it may sit in a wait on
// standard input when the process ends, and no thread object must be left to
// join. readerRunning/readerDone stand in for the thread handle.
bool readerPresent = false;        // a reader exists or is not wanted (tests)
bool readerRunning = false;
std::atomic<bool> readerDone{true};
std::atomic<bool> endOfInput{false};
bool quitDelivered = false;
bool quitAtEndOfInput = true;
bool wholeLines = false;
int throttleCount = 0;
int pollInterval = kPollInterval;

bool stoppedLocked() { return queue.lineCount.load() == -1; }

void resetQueueLocked() {
    // Assigning fresh strings gives back the room of long lines.
    for (std::string& slot : queue.slots) slot = std::string();
    queue.head = queue.bytes = 0;
    queue.receiving = std::string();
    queue.dropping = false;
    queue.lineCount.store(0);
}

// Whether one more byte of the line being received (or its end) fits. While
// no complete line is queued everything fits, so a line longer than the
// queue is taken in alone; otherwise a full queue holds a line that a take
// will free, and waiting for room cannot deadlock.
bool roomForAByteLocked() {
    return queue.lineCount.load() <= 0 ||
           queue.bytes + int(queue.receiving.size()) + 1 <= kQueueSize;
}

// The line being received becomes the newest complete line.
void completeLineLocked() {
    const int lines = queue.lineCount.load();
    queue.bytes += int(queue.receiving.size()) + 1;
    queue.slots[(queue.head + lines) % kQueueSize].swap(queue.receiving);
    queue.receiving.clear();
    queue.dropping = false;
    queue.lineCount.store(lines + 1);
    ++linesArrived;
    inputArrived.notify_all();
}

// A NUL byte would end a line early where the line is read as a C string,
// while the queue counted it whole; SOH (0x01) is no part of any command and
// is dropped as well, so every front end reads the same lines.
bool isDroppedByte(char c) { return c == '\0' || c == '\x01'; }

// Stores received bytes; the number stored (a dropped byte counts as stored).
// With canWait it waits for room, so it stores them all unless the queue is
// stopped meanwhile; without (the test feeder) it stops at a full queue.
std::size_t storeBytes(const char* bytes, std::size_t length, bool canWait) {
    std::unique_lock<std::mutex> lock(queueLock);
    std::size_t stored = 0;
    for (; stored < length; ++stored) {
        const char c = bytes[stored];
        if (isDroppedByte(c)) continue;
        if (c != '\n' && queue.dropping) continue;
        while (!roomForAByteLocked() && canWait && !stoppedLocked())
            spaceFreed.wait_for(lock, std::chrono::milliseconds(100));
        if (stoppedLocked() || !roomForAByteLocked()) break;
        if (c == '\n') {
            completeLineLocked();
        } else if (queue.receiving.size() == kLongestLine) {
            // The line cannot be held whole: keep its head, drop the rest.
            queue.dropping = true;
        } else {
            queue.receiving.push_back(c);
        }
    }
    return stored;
}

// A last line without its newline is still a line: the reader completes it
// (waiting for room like any byte); the test feeder cannot wait.
void markEndOfInput(bool canWait) {
    bool partial;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        partial = !queue.receiving.empty();
        if (partial && !canWait && roomForAByteLocked() && !stoppedLocked()) {
            completeLineLocked();
            partial = false;
        }
    }
    if (partial && canWait) storeBytes("\n", 1, true);
    std::lock_guard<std::mutex> lock(queueLock);
    endOfInput.store(true);
    ++linesArrived;
    inputArrived.notify_all();
}

constexpr int kReaderWaitMs = 5;

void readerThread() {
    char chunk[4096];
    while (queue.lineCount.load() != -1) {
        // Wait with a time-out so a stop request is seen while nothing
        // arrives: short, since "quit" waits for the reader to end.
        if (!waitReadable(0, kReaderWaitMs)) continue;
        ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // End of input or a read error: nothing more will come, so end
            // instead of repeating the read.
            markEndOfInput(true);
            break;
        }
        storeBytes(chunk, std::size_t(n), true);
    }
    readerDone.store(true);
}

// Takes the oldest complete line out of the queue into line: the buffer
// changes hands, nothing is copied or allocated. What line held before is
// freed rather than left in the slot, so free slots keep no room. False if
// no line is queued.
bool takeOldestLine(std::string& line) {
    std::string previous;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        const int lines = queue.lineCount.load();
        if (lines <= 0) return false;
        std::string& slot = queue.slots[queue.head];
        previous.swap(line);
        line.swap(slot);
        queue.head = (queue.head + 1) % kQueueSize;
        queue.bytes -= int(line.size()) + 1;
        queue.lineCount.store(lines - 1);
    }
    spaceFreed.notify_all();
    return true;
}

// One polling pass; the number of lines interpreted. A wait for a command
// (mayHold false) takes lines whatever the hold hook says: the line it waits
// for may be the one that ends the hold.
int pollingPass(bool mayHold) {
    {
        std::lock_guard<std::mutex> lock(queueLock);
        arrivalsSeen = linesArrived;
    }
    if (pollPassHook) pollPassHook();
    if (!readerPresent) startReader();
    int interpreted = 0;
    std::string whole;  // a nested pass (the handler may poll) has its own
    char cut[kLineSize];
    while (queue.lineCount.load() > 0) {
        if (mayHold && inputHoldHook && inputHoldHook()) break;
        char* line = cut;
        if (wholeLines) {
            if (takeLine(whole) < 0) break;
            line = whole.data();
        } else if (takeLine(cut) < 0) {
            break;
        }
        ++interpreted;
        if (lineHandler) lineHandler(line);
    }
    if (quitAtEndOfInput && endOfInput.load() && queue.lineCount.load() == 0 && !quitDelivered) {
        // Everything received has been interpreted and no more will come:
        // end as the command "quit" does (learn file saved etc.).
        quitDelivered = true;
        ++interpreted;
        char quit[] = "quit";
        if (lineHandler)
            lineHandler(quit);
        else
            endProcess(0);
    }
    return interpreted;
}

}  // namespace

void setLineHandler(LineHandler handler) { lineHandler = handler; }

void setWholeLines(bool on) { wholeLines = on; }

void startReader() {
    if (readerRunning && !readerDone.load()) return;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        resetQueueLocked();
    }
    readerDone.store(false);
    endOfInput.store(false);
    quitDelivered = false;
    readerPresent = true;
    readerRunning = true;
    std::thread(readerThread).detach();
}

int takeLine(std::string& line) {
    if (!takeOldestLine(line)) {
        line.clear();
        return -1;
    }
    logInputLine(line.c_str());
    return int(line.size());
}

int takeLine(char* buffer) {
    std::string line;
    if (!takeOldestLine(line)) {
        buffer[0] = '\0';
        return -1;
    }
    const std::size_t length = line.size() < kLineSize - 1 ? line.size() : kLineSize - 1;
    std::memcpy(buffer, line.data(), length);
    buffer[length] = '\0';
    logInputLine(buffer);
    return int(length);
}

int pollInput() { return pollingPass(true) > 0 ? 1 : 0; }

void awaitInput(int timeoutMs) {
    std::unique_lock<std::mutex> lock(queueLock);
    const auto arrived = [] { return linesArrived != arrivalsSeen || queue.lineCount.load() == -1; };
    if (clockFrozen()) {
        // Tests: frozen time passes as the engine waits, and at once.
        if (!arrived()) advanceClock(timeoutMs);
        return;
    }
    inputArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), arrived);
}

int waitForInputFor(int timeoutMs) {
    const int taken = pollingPass(false);
    if (taken > 0 || queue.lineCount.load() == -1) return taken;
    awaitInput(timeoutMs);
    return pollingPass(false);
}

void waitForInput() {
    // Blocked on the queue between passes: a waiting engine uses no CPU to
    // speak of, yet takes a line as soon as it is complete.
    while (waitForInputFor(kInputWaitMs) == 0) {
        // Once stopped no line can arrive; do not wait forever.
        if (queue.lineCount.load() == -1) return;
    }
}

void pollInputThrottled() { pollInputThrottled(pollInterval); }

void pollInputThrottled(int most) {
    if (pollInterval == kNoPolls) return;
    const int interval = most < pollInterval ? most : pollInterval;
    if (throttleCount++ <= interval) return;
    pollingPass(true);
    throttleCount = 0;
}

void resetThrottle() { throttleCount = 0; }

int setPollInterval(int calls) {
    const int previous = pollInterval;
    pollInterval = calls < 1 ? 1 : calls;
    return previous;
}

void stopReader() {
    {
        std::lock_guard<std::mutex> lock(queueLock);
        queue.lineCount.store(-1);
    }
    spaceFreed.notify_all();
    inputArrived.notify_all();
    if (!readerRunning) return;
    // The reader sees the stop within its kReaderWaitMs wait; give it at most 1 s
    // and otherwise leave it to the end of the process.
    for (int waited = 0; waited < 1000 && !readerDone.load(); waited += 2) sleepMs(2);
    readerRunning = false;
}

int queuedLineCount() { return queue.lineCount.load(); }

bool inputWaiting() {
    return queue.lineCount.load() > 0 || (quitAtEndOfInput && endOfInput.load() && !quitDelivered);
}

bool inputEnded() { return endOfInput.load(); }

void setQuitAtEndOfInput(bool on) { quitAtEndOfInput = on; }

std::size_t feedInput(const char* bytes, std::size_t length) {
    readerPresent = true;
    return storeBytes(bytes, length, false);
}

std::size_t feedInput(const char* text) { return feedInput(text, std::strlen(text)); }

void feedEndOfInput() {
    readerPresent = true;
    markEndOfInput(false);
}

void resetQueueForTests() {
    if (readerRunning) stopReader();
    std::lock_guard<std::mutex> lock(queueLock);
    resetQueueLocked();
    readerPresent = true;
    endOfInput.store(false);
    quitDelivered = false;
    quitAtEndOfInput = true;
    wholeLines = false;
    throttleCount = 0;
    pollInterval = kPollInterval;
}
