#include "protocol/options.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "core/console.h"
#include "search/context.h"

namespace {

constexpr EngineOption kOptions[] = {
    {"MultiPV", "MultiPV", "multipv", 1, kMaxMultiPv, 1, &GameMode::multiPv},
    {"Move Overhead", "MoveOverhead", "overhead", 0, 5000, 10, &GameMode::moveOverheadMs},
};

}  // namespace

std::span<const EngineOption> engineOptions() { return kOptions; }

const EngineOption* optionNamed(const char* name) {
    for (const EngineOption& o : kOptions)
        if (strcasecmp(o.name, name) == 0) return &o;
    return nullptr;
}

const EngineOption* optionOfWord(const char* word) {
    for (const EngineOption& o : kOptions)
        if (strcasecmp(o.word, word) == 0) return &o;
    return nullptr;
}

const EngineOption* optionOfCommand(const char* word) {
    for (const EngineOption& o : kOptions)
        if (strcasecmp(o.command, word) == 0) return &o;
    return nullptr;
}

int optionValue(const EngineOption& o) { return mode().*o.value; }

OptionChange setOptionValue(const EngineOption& o, const char* text) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0') return OptionChange::NotANumber;
    if (errno != 0 || v < o.min || v > o.max) return OptionChange::OutOfRange;
    editMode().*o.value = int(v);
    return OptionChange::Set;
}

void runOptionCommand(const EngineOption& o, const char* argument) {
    if (argument[0] != '\0' && setOptionValue(o, argument) != OptionChange::Set)
        outputf("Error (%s must be %d to %d): %s\n", o.command, o.min, o.max, argument);
    outputf("%s: %d\n", o.name, optionValue(o));
}
