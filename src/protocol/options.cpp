/*
 * Keeps one constant table of options and answers from it: lookups by three kinds of name, reading
 * and setting values, and the text lines that offer or report an option. Numbers and switches are
 * read from and written to the settings through a member pointer in the row, so no value is stored
 * here. File rows have no such pointer and go through their own show and load functions, which
 * work on one net slot each. Callers look up a row first and pass it to the other functions.
 */
#include "protocol/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>

#include "core/console.h"
#include "eval/nnue/embedded.h"
#include "eval/nnue/network.h"
#include "search/context.h"
#include "search/skill.h"

namespace {

// --- EvalFile, BughouseEvalFile: the nets the strong profile evaluates with --
// One loader for both, by the slot it fills: EvalFile the crazyhouse boards'
// net, BughouseEvalFile the bughouse boards' (nnue::NetSlot).

constexpr char kNoNet[] = "<none>";

template <nnue::NetSlot slot>
std::string netInUse() {
    const std::string& source = nnue::networkSource(slot);
    return source.empty() ? kNoNet : source;
}

// The slot whose built-in net has this file name, if any: either slot's
// name loads that net, the one the options show for it.
std::optional<nnue::NetSlot> builtInNetNamed(const char* text) {
    // The comparison is case-sensitive, and the crazyhouse slot is tried first, so it wins if both
    // names are equal.
    for (const nnue::NetSlot s : {nnue::NetSlot::Crazyhouse, nnue::NetSlot::Bughouse})
        if (nnue::hasEmbeddedNetwork(s) && std::strcmp(text, nnue::embeddedNetName(s)) == 0) return s;
    return std::nullopt;
}

// Fills the slot from a word, a built-in net's name or a path, tried in that order. A file on disk
// that shares a built-in net's exact name is therefore reached only by a longer path, such as one
// with a directory in front.
template <nnue::NetSlot slot>
bool loadEvalFile(const char* text, std::string& message) {
    std::string error;
    bool loaded = false;
    // The placeholder is accepted too, because the option lists show it when no net is loaded and
    // a client may send that text back.
    if (strcasecmp(text, "none") == 0 || std::strcmp(text, kNoNet) == 0 || text[0] == '\0') {
        nnue::unloadNetwork(slot);
        message = slot == nnue::NetSlot::Bughouse ? "no net: the strong profile evaluates bughouse boards by hand"
                                                  : "no net: the strong profile evaluates by hand";
        return true;
    }
    if (strcasecmp(text, "embedded") == 0)
        loaded = nnue::loadEmbeddedNetwork(error, slot);
    else if (const auto builtIn = builtInNetNamed(text))
        loaded = nnue::loadEmbeddedNetwork(error, slot, *builtIn);
    else
        loaded = nnue::loadNetworkFile(text, error, slot);
    if (!loaded) {
        // The slot is asked for its source after the failed attempt, so the message names what it
        // holds now.
        message = error + "; the net in use stays (" + netInUse<slot>() + ")";
        return false;
    }
    message = "net " + nnue::networkSource(slot) + " loaded";
    return true;
}

// Rows that stop early are spins, by the default member values. A row with a null value pointer
// must be a File row with both functions set, since the code below calls them unchecked.
constexpr EngineOption kOptions[] = {
    {"MultiPV", "MultiPV", "multipv", 1, kMaxMultiPv, 1, &GameMode::multiPv},
    {"Move Overhead", "MoveOverhead", "overhead", 0, 5000, 10, &GameMode::moveOverheadMs},
    {"Skill Level", "SkillLevel", "skill", kMinSkillLevel, kFullSkillLevel, kFullSkillLevel, &GameMode::skillLevel},
    {"UCI_LimitStrength", "UCI_LimitStrength", "limitstrength", 0, 1, 0, &GameMode::limitStrength,
     OptionKind::Check},
    {"UCI_Elo", "UCI_Elo", "elo", kMinSkillElo, kMaxSkillElo, GameMode{}.uciElo, &GameMode::uciElo},
    {"EvalFile", "EvalFile", "evalfile", 0, 0, 0, nullptr, OptionKind::File, netInUse<nnue::NetSlot::Crazyhouse>,
     loadEvalFile<nnue::NetSlot::Crazyhouse>},
    {"BughouseEvalFile", "BughouseEvalFile", "bughouseevalfile", 0, 0, 0, nullptr, OptionKind::File,
     netInUse<nnue::NetSlot::Bughouse>, loadEvalFile<nnue::NetSlot::Bughouse>},
    {"UseNet", "UseNet", "usenet", 0, 1, 1, &GameMode::useNet, OptionKind::Check},
};

bool isCheck(const EngineOption& o) { return o.kind == OptionKind::Check; }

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

// The interpreter asks here only after its own keywords have failed to match, so a command word
// equal to one of those would never reach its row.
const EngineOption* optionOfCommand(const char* word) {
    for (const EngineOption& o : kOptions)
        if (strcasecmp(o.command, word) == 0) return &o;
    return nullptr;
}

int optionValue(const EngineOption& o) { return o.value ? mode().*o.value : 0; }

// For "overhead", "250" is stored, "5001" is OutOfRange, and "12x" or an empty text is NotANumber.
// The setting is written only after every check has passed.
OptionChange setOptionValue(const EngineOption& o, const char* text) {
    if (!o.value) return OptionChange::NotANumber;
    if (isCheck(o)) {
        // Words become digits first, so switches share the number parsing and the 0 to 1 range
        // check below.
        for (const char* on : {"true", "on"})
            if (strcasecmp(text, on) == 0) text = "1";
        for (const char* off : {"false", "off"})
            if (strcasecmp(text, off) == 0) text = "0";
    }
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0') return OptionChange::NotANumber;
    if (errno != 0 || v < o.min || v > o.max) return OptionChange::OutOfRange;
    // The cast cannot lose digits, since v lies between two int bounds.
    editMode().*o.value = int(v);
    return OptionChange::Set;
}

const char* optionRangeText(const EngineOption& o, char* text, int size) {
    if (isCheck(o))
        std::snprintf(text, std::size_t(size), "must be on or off");
    else if (o.kind == OptionKind::File)
        std::snprintf(text, std::size_t(size), "must name a file");
    else
        std::snprintf(text, std::size_t(size), "must be %d to %d", o.min, o.max);
    return text;
}

// Returns snprintf's count, which is the full length even when the text was cut: a result of size
// or more means truncation. The default shown is the current value, not the row's defaultValue.
int uciOptionLine(const EngineOption& o, char* text, int size) {
    if (o.kind == OptionKind::File)
        return std::snprintf(text, std::size_t(size), "option name %s type string default %s\n", o.name,
                             o.shown().c_str());
    if (isCheck(o))
        return std::snprintf(text, std::size_t(size), "option name %s type check default %s\n", o.name,
                             optionValue(o) ? "true" : "false");
    return std::snprintf(text, std::size_t(size), "option name %s type spin default %d min %d max %d\n", o.name,
                         optionValue(o), o.min, o.max);
}

int featureOptionLine(const EngineOption& o, char* text, int size) {
    if (o.kind == OptionKind::File)
        return std::snprintf(text, std::size_t(size), "feature option=\"%s -file %s\"\n", o.word, o.shown().c_str());
    if (isCheck(o))
        return std::snprintf(text, std::size_t(size), "feature option=\"%s -check %d\"\n", o.word, optionValue(o));
    return std::snprintf(text, std::size_t(size), "feature option=\"%s -spin %d %d %d\"\n", o.word, optionValue(o),
                         o.min, o.max);
}

void runOptionCommand(const EngineOption& o, const char* argument) {
    if (o.kind == OptionKind::File) {
        // An empty argument only shows the file, so unloading a net from the console takes the
        // word "none".
        if (argument[0] == '\0') {
            outputf("%s: %s\n", o.name, o.shown().c_str());
            return;
        }
        std::string message;
        if (o.load(argument, message))
            outputf("%s: %s\n", o.name, message.c_str());
        else
            outputf("Error (%s): %s\n", o.name, message.c_str());
        return;
    }
    // The longest range text, with two 11-character numbers, is 34 characters and fits.
    char range[64];
    // A refused value does not end the command: "overhead 6000" prints the error, then the
    // unchanged setting.
    if (argument[0] != '\0' && setOptionValue(o, argument) != OptionChange::Set)
        outputf("Error (%s %s): %s\n", o.command, optionRangeText(o, range, sizeof range), argument);
    if (isCheck(o))
        outputf("%s: %s\n", o.name, optionValue(o) ? "on" : "off");
    else
        outputf("%s: %d\n", o.name, optionValue(o));
}
