#include "protocol/options.h"

#include <cctype>
#include <cstring>

#include "core/settings.h"
#include "eval/nnue/embedded.h"
#include "eval/nnue/network.h"

namespace {

bool equalNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// --- EvalFile: the net file the strong profile evaluates with ----------------

constexpr char kNoNet[] = "<none>";

std::string netInUse() {
    const std::string& source = nnue::networkSource();
    return source.empty() ? kNoNet : source;
}

std::string evalFileValue() { return netInUse(); }

bool setEvalFile(const char* text, std::string& message) {
    std::string error;
    bool loaded = false;
    if (equalNoCase(text, "none") || std::strcmp(text, kNoNet) == 0 || text[0] == '\0') {
        nnue::unloadNetwork();
        message = "no net: the strong profile evaluates by hand";
        return true;
    }
    if (equalNoCase(text, "embedded") || (nnue::hasEmbeddedNetwork() && std::strcmp(text, nnue::embeddedNetName()) == 0))
        loaded = nnue::loadEmbeddedNetwork(error);
    else
        loaded = nnue::loadNetworkFile(text, error);
    if (!loaded) {
        message = error + "; the net in use stays (" + netInUse() + ")";
        return false;
    }
    message = "net " + nnue::networkSource() + " loaded";
    return true;
}

// --- UseNet: net or hand-written evaluation for the strong profile ------------

std::string useNetValue() { return mode().useNet ? "true" : "false"; }

bool setUseNet(const char* text, std::string& message) {
    bool on = false;
    if (!readCheck(text, on)) {
        message = std::string("UseNet must be true or false, not ") + text;
        return false;
    }
    editMode().useNet = on;
    if (!on)
        message = "the strong profile evaluates by hand";
    else if (nnue::activeNetwork())
        message = "the strong profile evaluates with the net " + nnue::networkSource();
    else
        message = "no net is loaded: the strong profile evaluates by hand until EvalFile loads one";
    return true;
}

const EngineOption kOptions[] = {
    {"EvalFile", "evalfile", OptionKind::File, evalFileValue, setEvalFile},
    {"UseNet", "usenet", OptionKind::Check, useNetValue, setUseNet},
};

}  // namespace

std::span<const EngineOption> engineOptions() { return kOptions; }

const EngineOption* optionNamed(const char* name) {
    for (const EngineOption& o : kOptions)
        if (equalNoCase(name, o.name)) return &o;
    return nullptr;
}

const EngineOption* optionOfCommand(const char* word) {
    for (const EngineOption& o : kOptions)
        if (std::strcmp(word, o.command) == 0) return &o;
    return nullptr;
}

bool readCheck(const char* text, bool& on) {
    for (const char* yes : {"true", "on", "1"})
        if (equalNoCase(text, yes)) return on = true;
    for (const char* no : {"false", "off", "0"})
        if (equalNoCase(text, no)) {
            on = false;
            return true;
        }
    return false;
}
