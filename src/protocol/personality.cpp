#include <cstdio>

#include "protocol/interpreter.h"
#include "core/launch.h"

namespace {

// A command file found on the engine's search path, line by line through the
// interpreter; a file that is not found is silently skipped.
void runFromSearchPath(const char* fileName) {
    FILE* file = openInSearchPath(fileName, "rt");
    if (file == nullptr) return;
    readCommandFile(file, interpretCommand);
    std::fclose(file);
}

}  // namespace

CommandFileRunner commandFileRunner = runFromSearchPath;
