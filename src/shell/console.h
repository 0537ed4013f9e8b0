// The console channel: the input queue filled by the reader thread, the polls
// that hand complete lines to the interpreter, `output` (the only way text
// reaches standard output) and the dialogue log.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int kQueueSize = 512;
constexpr int kLineSize = 512;

// Output ------------------------------------------------------------------

// Writes text to the sink (standard output in the program) and copies it
// into the log as "> %s" records.
void output(const char* text);
// printf-style convenience over output(); the formatted text is one write.
void outputf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void announceResult(unsigned code);

// Where output goes. The default writes to file descriptor 1 and ends the
// process with status 1 on a write failure. Tests install a buffer.
using OutputSink = void (*)(const char* text, std::size_t length);
void setOutputSink(OutputSink sink);  // nullptr restores the default
void writeToStdout(const char* text, std::size_t length);

// Log --------------------------------------------------------------------
extern FILE* logFile;
extern int logAtLineStart;
bool openLog(const char* path);  // truncates; false (and no log) if it cannot open
void closeLog();
void logInputLine(const char* line);

// Input ------------------------------------------------------------------

// The interpreter entry that the polls hand each line to (installed at start-up).
using LineHandler = void (*)(char* line);
void setLineHandler(LineHandler handler);
// Hooks the search installs: "is the allotted time used up" and the periodic
// analysis status line. Null hooks are skipped.
extern bool (*timeIsUpHook)();
extern void (*analysisStatusHook)();

void startReader();
int takeLine(char* buffer);
int pollInput();
void waitForInput();
void pollInputThrottled();
void resetThrottle();
void stopReader();
int queuedLineCount();

// Stores bytes into the queue exactly as the reader thread would (tests feed
// whole dialogues this way without a thread).
void feedInput(const char* bytes, std::size_t length);
void feedInput(const char* text);
// Puts the queue back to its initial state without a reader thread (tests).
void resetQueueForTests();

// Process exit -----------------------------------------------------------
// Ends the process; tests replace the hook to observe "quit" without dying.
using ExitHook = void (*)(int status);
void setExitHook(ExitHook hook);  // nullptr restores the default (std::_Exit after flushing)
// In the program it never returns; with a test hook installed it returns and
// the caller carries on, so callers return right after it.
void endProcess(int status);
