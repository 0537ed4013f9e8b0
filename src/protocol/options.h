// The engine's options as clients set them, one row each: UCI's option list
// and setoption, protocol 2's feature options and "option NAME=VALUE", and
// the console command of the row all read this table, so an option is
// declared once. Each value lives in the settings (GameMode); a value out of
// the row's range is refused and the value left as it was.
#pragma once

#include <span>

#include "core/settings.h"

// A spin is a whole number within min..max; a check is on or off (1 or 0:
// UCI's true and false, protocol 2's 1 and 0, the console's on and off).
enum class OptionKind { Spin, Check };
struct EngineOption {
    const char* name;  // as UCI names it ("MultiPV", "Move Overhead")
    // As protocol 2 names it: one word, since its clients read the name of a
    // feature option up to the first blank ("MoveOverhead").
    const char* word;
    const char* command;  // the console command ("multipv", "overhead")
    int min, max, defaultValue;
    int GameMode::*value;
    OptionKind kind = OptionKind::Spin;
};

std::span<const EngineOption> engineOptions();
// The row of a UCI name, of a protocol-2 word (any case), or of a console
// command; nullptr for none.
const EngineOption* optionNamed(const char* name);
const EngineOption* optionOfWord(const char* word);
const EngineOption* optionOfCommand(const char* word);

int optionValue(const EngineOption& o);
enum class OptionChange { Set, OutOfRange, NotANumber };
// Sets the option from the text of a whole number within its range (a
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
// (a check's as on or off).
void runOptionCommand(const EngineOption& o, const char* argument);
