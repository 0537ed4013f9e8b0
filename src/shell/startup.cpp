#include "shell/startup.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "board/attacks.h"
#include "board/board.h"
#include "board/hashkeys.h"
#include "eval/shared/tables.h"
#include "eval/nnue/embedded.h"
#include "eval/nnue/network.h"
#include "protocol/frontend.h"
#include "protocol/interpreter.h"
#include "search/bench.h"
#include "search/root.h"
#include "search/search.h"
#include "search/teamplay.h"
#include "search/timecontrol.h"
#include "core/console.h"
#include "datagen/datagen.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/version.h"
#include "tables/learn.h"
#include "tables/tt.h"
#include "testing/testmodes.h"

namespace {

void writeBanner() {
    output("\n");
    output("\n");
    output("   ___       _ _ _\n");
    output("  / _ \\ _  _(_) | |_ __  ___  ___ _ _\n");
    output(" | (_) | || | | | | '  \\/ _ \\/ _ \\ '_|\n");
    output("  \\__\\_\\\\_,_|_|_|_|_|_|_\\___/\\___/_|\n");
    output("\n");
    outputf(" %s \n", kEngineName);
    output(" a crazyhouse and bughouse engine by the Quillmoor developers\n");
    output(" see https://quillmoor.example.org for news and updates\n");
    output("\n");
}

// The upward calls of the lower layers, wired once before anything can use them.
void installHooks(SearchContext& ctx) {
    commandFileRunner = runCommandFile;
    // The line handler, the polls' hooks and ctx's host: protocol levels and
    // UCI before the interpreter.
    installFrontend(ctx);
}

void reportRejectedOption(const char* firstWord) {
    outputf("Command line option too long, ignored: -%.40s\n", firstWord);
}


// The nets built into the binary, if any, for the strong profile; a broken
// one is reported and its boards are evaluated by hand.
void loadBuiltInNet() {
    for (const auto& [slot, option] : {std::pair{nnue::NetSlot::Crazyhouse, "EvalFile"},
                                      std::pair{nnue::NetSlot::Bughouse, "BughouseEvalFile"}}) {
        std::string error;
        if (nnue::hasEmbeddedNetwork(slot) && !nnue::loadEmbeddedNetwork(error, slot))
            outputf("Error (%s): the built-in net %s: %s\n", option, nnue::embeddedNetName(slot), error.c_str());
    }
}

// The self-play generator: the tables and the start-up settings, none of
// the engine's files (no log, no banner, no initialisation file: nothing
// that could make two runs differ).
int runDatagenMode(SearchContext& ctx, int count, const char* const* words) {
    DatagenSettings settings;
    std::string error;
    if (!readDatagenWords(count, words, settings, error)) {
        std::fprintf(stderr, "%s\nusage: quillmoor datagen DIR [games N] [workers N] [nodes N] [seed N] [chunk N] [net builtin|FILE] "
                     "[variant crazyhouse|bughouse]\n",
                     error.c_str());
        return 2;
    }
    ignoreBrokenPipeSignal();
    initAttackTables();
    buildKingZones();
    buildPieceSquareTables();
    resetAllSettings();
    if (ttAllocate(kDefaultTableBytes) != 0) {
        std::fputs("Not enough memory!\n", stderr);
        return 1;
    }
    return runDatagen(ctx, settings);
}

}  // namespace

void runCommandFile(const char* name) {
    FILE* file = openInSearchPath(name, "r");
    if (!file) return;
    readCommandFile(file, frontendCommand);
    std::fclose(file);
}

void initialiseEngine(SearchContext& ctx) {
    ignoreInterruptSignal();
    ignoreBrokenPipeSignal();  // a reader gone before the banner is an output failure
    installHooks(ctx);
    openLog(kLogFileName);  // without it the engine runs unlogged
    writeBanner();
    installLearnSaveGuard();  // a SIGTERM never leaves the learn file half-written
    seedRandom(std::uint32_t(std::time(nullptr)) + 2);
    initAttackTables();
    buildKingZones();  // made from the attack tables' king steps
    buildPieceSquareTables();
    loadBuiltInNet();
    resetToStartUpState();
    if (ttAllocate(kDefaultTableBytes) != 0) {
        std::fputs("Not enough memory!\n", stderr);
        endProcess(1);
        return;
    }
    runCommandFile(kInitFileName);
}

void sendGameEnd() {
    if (mode().hasPartner || mode().analyzeMode || mode().gameEndSent) return;
    editMode().gameEndSent = true;
    output("tellics gameend1\n");
    output("tellics gameend2\n");
    output("tellics gameend3\n");
    output("tellics gameend4\n");
}

void moveOrWait(SearchContext& ctx) {
    if (mode().xboardMode && !mode().gameInProgress) {
        sendGameEnd();
        return;
    }
    if (!mode().gameInProgress || mode().forceMode) return;
    if (gameBoard.sideToMove == gameBoard.engineColour) {
        if (mode().analyzeMode && analysisFinished(ctx)) return;
        Move m = kNoMove;
        chooseMove(ctx, m);
        if (isRealMove(m) && mode().gameInProgress && !mode().forceMode && !mode().analyzeMode) playGameMove(m, 1);
        return;
    }
    if (!gameBoard.isCrazyhouse()) {
        // Bughouse: the partner's word that it sits and the sits asked of it
        // run out; an opponent that waits for a piece may bring a new one.
        lapsePartnerSitting();
        followOpponentTurn(ctx);
        followSitRequest();
        return;
    }
    if (gameBoard.gamePly() != 1 && mode().ponderAllowed && !mode().analyzeMode) ponder(ctx);
}

void mainLoopIteration(SearchContext& ctx) {
    moveOrWait(ctx);
    awaitInput(kInputWaitMs);  // the pause, cut short by a line that arrives
    pollInput();
}

void mainLoop(SearchContext& ctx) {
    for (;;) mainLoopIteration(ctx);
}

int processEntry(int argc, char** argv) {
    occupyClosedStandardDescriptors();  // before any file can take their numbers
    // The one search context of the run, on the heap for its size; the main
    // loop never returns, so it lives as long as the process.
    const auto engine = std::make_unique<SearchContext>();
    SearchContext& ctx = *engine;
    // The test modes replay a file; a closed stdin must not end them early.
    const bool testMode = argc > 1 && (std::strcmp(argv[1], "test") == 0 || std::strcmp(argv[1], "speedtest") == 0);
    if (testMode) setQuitAtEndOfInput(false);
    if (argc > 1 && std::strcmp(argv[1], "test") == 0) {
        initialiseEngine(ctx);
        runTestSuite(argc, argv);
        endProcess(0);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "speedtest") == 0) {
        initialiseEngine(ctx);
        runSpeedTest(argc, argv);
        endProcess(0);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        initialiseEngine(ctx);
        benchCommand(ctx, argc > 2 ? argv[2] : "", argc > 3 ? argv[3] : "");
        endProcess(0);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "datagen") == 0) {
        endProcess(runDatagenMode(ctx, argc - 2, argv + 2));
        return 0;
    }
    initialiseEngine(ctx);
    commandLineToCommands(argc, argv, frontendCommand, reportRejectedOption);
    mainLoop(ctx);
}
