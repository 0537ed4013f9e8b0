// The engine's options as clients set them, one row each: UCI's option list
// and setoption, protocol 2's feature options and "option NAME=VALUE", and
// the console command of the row all read this table, so an option is
// declared once. A spin's or check's value lives in the settings (GameMode);
// a value out of the row's range is refused and the value left as it was. A
// file option names a file that its row loads (the net), keeping what it had
// when the file cannot be used.
#pragma once

#include <span>
#include <string>

#include "core/settings.h"

// A spin is a whole number within min..max; a check is on or off (1 or 0:
// UCI's true and false, protocol 2's 1 and 0, the console's on and off); a
// file is a file name (UCI's string, protocol 2's -file).
enum class OptionKind { Spin, Check, File };

// What a file option does with its text: `message` says what was done, or
// why nothing was (then false).
using FileLoader = bool (*)(const char* text, std::string& message);
using FileShown = std::string (*)();

struct EngineOption {
    const char* name;  // as UCI names it ("MultiPV", "Move Overhead")
    // As protocol 2 names it: one word, since its clients read the name of a
    // feature option up to the first blank ("MoveOverhead").
    const char* word;
    const char* command;  // the console command ("multipv", "overhead")
    int min, max, defaultValue;
    int GameMode::*value;  // spins and checks
    OptionKind kind = OptionKind::Spin;
    FileShown shown = nullptr;    // files: the file in use
    FileLoader load = nullptr;    // files: takes a file name
};

std::span<const EngineOption> engineOptions();
// The row of a UCI name, of a protocol-2 word (any case), or of a console
// command; nullptr for none.
const EngineOption* optionNamed(const char* name);
const EngineOption* optionOfWord(const char* word);
const EngineOption* optionOfCommand(const char* word);

int optionValue(const EngineOption& o);
enum class OptionChange { Set, OutOfRange, NotANumber };
// Sets a spin or check from the text of a whole number within its range (a
// check also takes true/false and on/off, in any case).
OptionChange setOptionValue(const EngineOption& o, const char* text);
// What a value out of range or no value at all is answered with: "must be
// 0 to 20" or "must be on or off" (no newline).
const char* optionRangeText(const EngineOption& o, char* text, int size);

// The UCI line that offers the option ("option name ... type ...\n") and
// protocol 2's ("feature option=\"...\"\n").
int uciOptionLine(const EngineOption& o, char* text, int size);
int featureOptionLine(const EngineOption& o, char* text, int size);

// The console command of an option: "multipv" names the value, "multipv 3"
// sets it (an error names the range); either way the value is shown after
// (a check's as on or off). A file option takes the rest of the line, which
// may hold blanks, and says what it loaded or why it kept what it had.
void runOptionCommand(const EngineOption& o, const char* argument);
