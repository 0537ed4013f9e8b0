#include "shell/console.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "shell/clock.h"
#include "shell/platform.h"
#include "shell/settings.h"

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

void outputf(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    output(buffer);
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

// Process exit -----------------------------------------------------------

void setExitHook(ExitHook hook) { exitHook = hook ? hook : defaultExit; }

void endProcess(int status) { exitHook(status); }

// Input ------------------------------------------------------------------

void (*pollPassHook)() = nullptr;
bool (*inputHoldHook)() = nullptr;

namespace {

LineHandler lineHandler = nullptr;

// The ring. writePos, readPos and used change only under queueLock;
// lineCount is also read without it by the polls (a stale value only delays
// a line to the next pass), hence atomic.
struct InputQueue {
    char text[kQueueSize];
    int writePos = 0;
    int readPos = 0;
    int used = 0;          // unread bytes, the line still being received included
    int partialLength = 0; // bytes stored of the line still being received
    bool dropping = false; // the current line is over-long: drop until its newline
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
int throttleCount = 0;
int pollInterval = kPollInterval;

void resetQueueLocked() {
    queue.writePos = queue.readPos = queue.used = 0;
    queue.partialLength = 0;
    queue.dropping = false;
    queue.lineCount.store(0);
}

// Stores one received byte; the caller holds queueLock and has made sure
// there is room. The newline becomes the NUL that ends the line.
void storeByteLocked(char c) {
    if (c == '\n') {
        queue.text[queue.writePos] = '\0';
        queue.writePos = (queue.writePos + 1) % kQueueSize;
        ++queue.used;
        queue.partialLength = 0;
        queue.dropping = false;
        if (queue.lineCount.load() != -1) queue.lineCount.fetch_add(1);
        ++linesArrived;
        inputArrived.notify_all();
        return;
    }
    if (queue.dropping) return;
    if (queue.partialLength == kLineSize - 1) {
        // The line cannot be held whole: keep its head, drop the rest.
        queue.dropping = true;
        return;
    }
    queue.text[queue.writePos] = c;
    queue.writePos = (queue.writePos + 1) % kQueueSize;
    ++queue.used;
    ++queue.partialLength;
}

// Off unless a front end asks for it (see setSplitLongLines).
std::atomic<bool> splitLongLines{false};

// In split mode a line that has reached kLineSize - 2 bytes and goes on is
// ended there with kLineContinues, so the next byte starts a new piece.
bool pieceEndsBeforeLocked(char c) {
    return splitLongLines.load() && c != '\n' && !queue.dropping && queue.partialLength == kLineSize - 2;
}

// Ends the current piece (kLineContinues and the NUL: two bytes of room).
void endPieceLocked() {
    queue.text[queue.writePos] = kLineContinues;
    queue.writePos = (queue.writePos + 1) % kQueueSize;
    queue.text[queue.writePos] = '\0';
    queue.writePos = (queue.writePos + 1) % kQueueSize;
    queue.used += 2;
    queue.partialLength = 0;
    if (queue.lineCount.load() != -1) queue.lineCount.fetch_add(1);
    ++linesArrived;
    inputArrived.notify_all();
}

// Whether storing c needs a free byte of the ring. A dropped byte does not.
bool needsRoomLocked(char c) {
    if (c == '\n') return true;
    return !queue.dropping && queue.partialLength < kLineSize - 1;
}

// A NUL byte would end a line early while lineCount counts newlines, so the
// queue would fall out of step for good; a line ending in the piece mark
// would be joined to the next one (and at the end of input swallow the
// "quit" that ends the engine). Both bytes are dropped.
bool isDroppedByte(char c) { return c == '\0' || c == kLineContinues; }

// A line longer than the ring can hold never fills it alone (at most
// kLineSize - 1 bytes plus its NUL), so a full ring always holds a complete
// line for takeLine to free: waiting here cannot deadlock.
bool storeByteWaiting(char c) {
    if (isDroppedByte(c)) return true;
    std::unique_lock<std::mutex> lock(queueLock);
    if (pieceEndsBeforeLocked(c)) {
        // The piece holds kLineSize - 2 bytes, so with fewer than two bytes
        // free the ring also holds a complete line that takeLine will free.
        while (queue.used + 2 > kQueueSize) {
            if (queue.lineCount.load() == -1) return false;
            spaceFreed.wait_for(lock, std::chrono::milliseconds(100));
        }
        endPieceLocked();
    }
    while (needsRoomLocked(c) && queue.used == kQueueSize) {
        if (queue.lineCount.load() == -1) return false;
        spaceFreed.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (queue.lineCount.load() == -1) return false;
    storeByteLocked(c);
    return true;
}

// A last line without its newline is still a line: the reader completes it
// (waiting for room like any byte); the test feeder cannot wait.
void markEndOfInput(bool canWait) {
    bool partial;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        partial = queue.partialLength > 0 || queue.dropping;
        if (partial && !canWait && queue.used < kQueueSize) {
            storeByteLocked('\n');
            partial = false;
        }
    }
    if (partial && canWait) storeByteWaiting('\n');
    std::lock_guard<std::mutex> lock(queueLock);
    endOfInput.store(true);
    ++linesArrived;
    inputArrived.notify_all();
}

void readerThread() {
    char chunk[kQueueSize];
    while (queue.lineCount.load() != -1) {
        // Wait with a time-out so a stop request is seen while nothing arrives.
        if (!waitReadable(0, 100)) continue;
        ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // End of input or a read error: nothing more will come, so end
            // instead of repeating the read.
            markEndOfInput(true);
            break;
        }
        for (ssize_t i = 0; i < n; ++i)
            if (!storeByteWaiting(chunk[i])) break;
    }
    readerDone.store(true);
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
    char line[kLineSize];
    while (queue.lineCount.load() > 0) {
        if (mayHold && inputHoldHook && inputHoldHook()) break;
        if (takeLine(line) < 0) break;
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

int takeLine(char* buffer) {
    int length = 0;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        if (queue.lineCount.load() <= 0) {
            buffer[0] = '\0';
            return -1;
        }
        int pos = queue.readPos;
        while (queue.text[pos] != '\0') {
            buffer[length++] = queue.text[pos];
            pos = (pos + 1) % kQueueSize;
        }
        buffer[length] = '\0';
        queue.readPos = (pos + 1) % kQueueSize;
        queue.used -= length + 1;
        // Empty queue: the next line is stored from the start of the ring.
        if (queue.used == 0) queue.readPos = queue.writePos = 0;
        queue.lineCount.fetch_sub(1);
    }
    spaceFreed.notify_all();
    logInputLine(buffer);
    return length;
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

void pollInputThrottled() {
    if (pollInterval == kNoPolls || throttleCount++ <= pollInterval) return;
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
    // The reader sees the stop within its 100 ms wait; give it at most 1 s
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
    std::lock_guard<std::mutex> lock(queueLock);
    std::size_t stored = 0;
    for (; stored < length; ++stored) {
        if (isDroppedByte(bytes[stored])) continue;  // as by the reader
        if (pieceEndsBeforeLocked(bytes[stored])) {
            if (queue.used + 2 > kQueueSize) break;
            endPieceLocked();
        }
        if (needsRoomLocked(bytes[stored]) && queue.used == kQueueSize) break;
        storeByteLocked(bytes[stored]);
    }
    return stored;
}

std::size_t feedInput(const char* text) { return feedInput(text, std::strlen(text)); }

void setSplitLongLines(bool on) { splitLongLines.store(on); }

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
    throttleCount = 0;
    pollInterval = kPollInterval;
}
