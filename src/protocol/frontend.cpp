#include "protocol/frontend.h"

#include <cstring>
#include <optional>

#include "protocol/inert.h"
#include "protocol/interpreter.h"
#include "protocol/protocol2.h"
#include "protocol/uci.h"
#include "protocol/words.h"
#include "search/context.h"
#include "search/host.h"
#include "search/report.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/timecontrol.h"
#include "core/console.h"
#include "core/settings.h"

namespace {

bool firstLineSeen = false;
bool speakingUci = false;
OutputSink uciOutput = writeToStdout;

// Word 1 equals `keyword`; *rest points after it.
bool wordIs(const char* line, const char* keyword, const char** rest = nullptr) {
    while (isSpace(*line)) ++line;
    const std::size_t n = std::strlen(keyword);
    if (std::strncmp(line, keyword, n) != 0 || !(line[n] == '\0' || isSpace(line[n]))) return false;
    if (rest) *rest = line + n;
    return true;
}

bool isBlank(const char* line) {
    while (isSpace(*line)) ++line;
    return *line == '\0';
}

// UCI carries its own limits; xboard's are the game clock's.
class FrontendHost final : public SearchHost {
public:
    bool timeIsUp(const SearchContext& ctx) override {
        return speakingUci ? uciTimeIsUp() : ::timeIsUp(ctx, gameBoard);
    }
    // A UCI client wants a line for every iteration, however short.
    bool wantsEveryLine() const override { return speakingUci; }
    void report(const SearchInfo& info) override {
        if (speakingUci)
            uciReport(info);
        else
            writeXboardReport(info, XboardDialect{mode().protocol2Output, mode().xboardMode}, output);
    }
};

bool frontendHoldsInput() { return !speakingUci && pongsHoldInput(); }

CommandDialect currentDialect() {
    if (speakingUci) return CommandDialect::Uci;
    return protocolLevel == 2 ? CommandDialect::XboardLevel2 : CommandDialect::XboardLevel1;
}

}  // namespace

SearchHost& frontendHost() {
    static FrontendHost host;
    return host;
}

void frontendPollPass() {
    // Pongs held back for the engine's move go out at the first poll after it.
    if (!speakingUci && protocolLevel == 2) flushDeferredPongs();
    searchPollPass(engineSearch());
}

void frontendCommand(char* line) {
    const char* rest = nullptr;
    if (wordIs(line, "protocol", &rest)) {
        setProtocolLevel(rest);
        return;
    }
    if (protocolLevel != 2) {
        interpretCommand(line);
        return;
    }
    if (!protocol2Command(line)) interpretCommand(line);
    // A pong held back for the engine's move is due once a command such as
    // "force" or "result" has ended the turn.
    flushDeferredPongs();
}

void frontendInputLine(char* line) {
    // A command inside a search runs while the helper threads stand still,
    // unless it is one that changes nothing they read.
    std::optional<HelpersPaused> paused;
    if (!leavesHelpersSearching(line, currentDialect())) paused.emplace(engineSearch());
    if (speakingUci) {
        uciInputLine(line);
        return;
    }
    if (!firstLineSeen && !isBlank(line)) {
        firstLineSeen = true;
        const char* rest = nullptr;
        if (wordIs(line, "uci", &rest) && isBlank(rest)) {
            // Protocol 2 ("-protocol 2" may have come first) has no part in
            // UCI: no pongs, and the log keeps protocol 1's form of the reports.
            setProtocolLevel("1");
            speakingUci = true;
            enterUci(uciOutput);
            return;
        }
    }
    frontendCommand(line);
}

void installFrontend(SearchContext& ctx) {
    attachSearch(ctx);
    ctx.host = &frontendHost();
    setLineHandler(frontendInputLine);
    pollPassHook = frontendPollPass;
    inputHoldHook = frontendHoldsInput;
}

bool uciActive() { return speakingUci; }

void setUciOutputForTests(OutputSink sink) { uciOutput = sink ? sink : writeToStdout; }

void resetFrontend() {
    if (speakingUci) leaveUciForTests();
    firstLineSeen = false;
    speakingUci = false;
    uciOutput = writeToStdout;
    resetProtocol2();
}
