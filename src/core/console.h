// The console channel: the input queue filled by the reader thread, the polls
// that hand complete lines to the interpreter, `output` (the only way text
// reaches standard output) and the dialogue log.
#pragma once

#include <cstdarg>

#include <cstddef>
#include <cstdio>
#include <string>

// What the queue holds, in bytes (see "Input" below).
constexpr int kQueueSize = 512;
// The interpreter's line buffer: the xboard front end reads lines of at most
// kLineSize - 1 bytes.
constexpr int kLineSize = 512;
// The longest line kept; a UCI position line of the longest game a Board
// holds runs to about 7 KB.
constexpr std::size_t kLongestLine = std::size_t(1) << 20;

// Output ------------------------------------------------------------------

// Writes text to the sink (standard output in the program) and copies it
// into the log as "> %s" records.
void output(const char* text);
// printf-style convenience over output(); the formatted text is one write.
// Formatted texts are cut at 4095 characters (no heap use while searching).
void outputf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same into any writer (a front end's own sink, a report's), in one write.
void writef(void (*write)(const char*), const char* format, ...) __attribute__((format(printf, 2, 3)));
void vwritef(void (*write)(const char*), const char* format, va_list args);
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
// A line of the engine's own for the log alone, as a "# %s" record: what it
// did that its output does not show.
void logNote(const char* text);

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

// The queue holds complete lines in arrival order (each a std::string, the
// newline taken off) and the line still being received. Choices of ours:
// - it is bounded at kQueueSize bytes, each complete line counting its
//   length plus one and the line being received what it has so far: the
//   reader stays a few commands ahead of the engine and the rest of a burst
//   waits in the pipe. The reader never drops a line for want of room: when
//   the queue is full it waits until a line is taken, so a burst of any size
//   loses nothing. While no complete line is queued the line being received
//   grows without bound, so a line longer than the queue comes in alone;
// - a line keeps at most kLongestLine bytes, the rest up to its newline is
//   dropped; it is still one line, so the lines after it stay in step;
// - NUL and SOH (0x01) bytes are dropped;
// - at end of input (or a read error) the reader completes a last line that
//   lacks its newline and ends; once the queue is drained the polls hand the
//   interpreter one "quit" line, so the engine ends as on "quit".
// Lines are taken whole or cut: the polls hand the handler the first
// kLineSize - 1 bytes of each line (what the xboard interpreter reads), or
// the whole line once the UCI front end, whose position lines run long, has
// switched setWholeLines on.
// Memory: the strings are allocated by the reader thread as it receives. A
// take moves the string out of the queue, so a poll allocates nothing; the
// polls free a taken line's buffer (unless it was a short string held in
// place) once the line has been interpreted.
void setWholeLines(bool on);
void startReader();
// Take the oldest complete line, log it and remove it; they return its
// length, or -1 (and an empty line) if no line is queued. Into a buffer of
// kLineSize bytes: its first kLineSize - 1 bytes. Into a string: whole.
int takeLine(char* buffer);
int takeLine(std::string& line);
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
// The same with at most `most` calls between passes (fewer when the interval
// in force is shorter), for a search whose nodes come faster than the
// interval's commands should wait.
void pollInputThrottled(int most);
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
// Returns the number of bytes stored: it stops early when the queue is full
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
