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
// Formatted texts are cut at 4095 characters (no heap use while searching).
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
// Called at the start of every polling pass, before any line is taken: the
// front end's share of a poll (replies that have fallen due, the running
// search's time limit and its analysis status line). Installed once at
// start-up; null is skipped.
extern void (*pollPassHook)();
// Installed by the front end: true while it wants the queued lines left in
// the queue (the reader then waits for room, so nothing is lost). pollInput
// and pollInputThrottled take no line while it holds; waitForInput, which
// waits for a command, takes them regardless.
extern bool (*inputHoldHook)();

// The queue is a ring of kQueueSize bytes holding complete lines (newline
// stored as NUL) and at most one line still being received. Choices of ours:
// - the reader never overwrites unread bytes: when the ring is full it waits
//   until takeLine frees room, so a burst of any size loses nothing;
// - the ring is read and written modulo its size, so a line that crosses the
//   end of the ring stays whole;
// - a line longer than kLineSize - 1 bytes keeps its first kLineSize - 1 bytes,
//   the rest up to its newline is dropped; it is still one line, so the lines
//   after it stay in step;
// - a NUL byte in the input is dropped (it would end a line early), and so is
//   a kLineContinues byte (it would mark the line as a piece of the next);
// - at end of input (or a read error) the reader completes a last line that
//   lacks its newline and ends; once the queue is drained the polls hand the
//   interpreter one "quit" line, so the engine ends as on "quit".
// Split mode, off by default and then without any effect: the UCI front
// end, whose position lines run longer than a line can hold, switches it on.
// A line longer than kLineSize - 2 bytes is then handed over in pieces of
// kLineSize - 2 bytes, each but the last ending in kLineContinues, for the
// handler to join.
constexpr char kLineContinues = '\x01';
void setSplitLongLines(bool on);
void startReader();
// Copies the oldest complete line into buffer (kLineSize bytes), logs it and
// removes it; returns its length, or -1 (empty buffer) if no line is queued.
int takeLine(char* buffer);
int pollInput();
// The longest a wait for input blocks between two polling passes: the
// passes run the time-up hook, and the waits of the move decision their clock
// guard, at least this often.
constexpr int kInputWaitMs = 10;
// Blocks until a line has become complete (or the input has ended, or the
// reader stopped) since the last polling pass began, or timeoutMs has passed.
// Lines already queued before that pass (left there by a hold) do not count.
// With the clock frozen (tests) it returns at once, having advanced the clock
// by timeoutMs unless such a line came.
void awaitInput(int timeoutMs);
// A polling pass that takes lines whatever the hold hook says; if it finds
// none, awaitInput(timeoutMs) and one more such pass. The number of lines
// interpreted.
int waitForInputFor(int timeoutMs);
// Waits for a command: passes as above until one has interpreted a line (or
// the reader has stopped).
void waitForInput();
// A polling pass at the first call after kPollInterval + 1 calls without one
// (a search calls it at every node, so commands reach a search within about
// that many nodes).
void pollInputThrottled();
void resetThrottle();
constexpr int kPollInterval = 20000;
// The fuzz driver polls more often, so that its scripts spend fewer nodes
// between the lines it feeds. Counts below 1 count as 1; kNoPolls turns the
// throttled polls off (a search that must read no input: its lines wait in
// the queue). resetQueueForTests puts kPollInterval back. Returns the count
// that was in force.
constexpr int kNoPolls = 0x7FFFFFFF;
int setPollInterval(int calls);
void stopReader();
int queuedLineCount();
// True when a complete line waits, or the input has ended and the polls
// still owe the "quit" that stands for it. A long computation that does not
// poll (perft) stops on it and leaves the line to the polls; any line counts,
// an empty one too.
bool inputWaiting();

// Stores bytes into the queue exactly as the reader thread would (tests feed
// whole dialogues this way without a thread).
// Returns the number of bytes stored: it stops early when the ring is full
// (there is no reader thread to wait for).
std::size_t feedInput(const char* bytes, std::size_t length);
std::size_t feedInput(const char* text);
// Behaves as the reader thread does at end of input (tests).
void feedEndOfInput();
// Puts the queue back to its initial state without a reader thread (tests);
// the polls then never start a thread.
void resetQueueForTests();
// True once the reader has seen the end of input.
bool inputEnded();
// On by default. The test modes replay a file rather than a dialogue, so
// there the end of standard input (a closed or empty stdin) must not end the
// run: they switch this off.
void setQuitAtEndOfInput(bool on);

// Process exit -----------------------------------------------------------
// Ends the process; tests replace the hook to observe "quit" without dying.
using ExitHook = void (*)(int status);
void setExitHook(ExitHook hook);  // nullptr restores the default (std::_Exit after flushing)
// In the program it never returns; with a test hook installed it returns and
// the caller carries on, so callers return right after it.
void endProcess(int status);
