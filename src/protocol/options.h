// The engine options every front end offers alike, one row each: UCI lists
// them after "uci" and sets them with setoption, protocol 2 offers them as
// feature option= and sets them with "option NAME=VALUE", and the console
// sets them with the row's command word. Each front end reads this table; an
// option is declared nowhere else.
#pragma once

#include <span>
#include <string>

// A check is on or off; a file option names a file (UCI's string, protocol
// 2's -file).
enum class OptionKind : unsigned char { Check, File };

struct EngineOption {
    const char* name;     // UCI's and protocol 2's name
    const char* command;  // the console's command word
    OptionKind kind;
    // The value now, as UCI writes it ("true"/"false" for a check).
    std::string (*value)();
    // Sets it from text; `message` says what was done, or why nothing was.
    bool (*set)(const char* text, std::string& message);
};

std::span<const EngineOption> engineOptions();
// By UCI's or protocol 2's name (any case), or by console command; nullptr
// when there is none.
const EngineOption* optionNamed(const char* name);
const EngineOption* optionOfCommand(const char* word);
// "true", "on" and "1" are on; "false", "off" and "0" off; false for other text.
bool readCheck(const char* text, bool& on);
