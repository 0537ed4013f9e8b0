/*
 * Finds command files and feeds their lines, or commands built from the program's arguments, to a
 * LineHandler. Both feeders reuse one local buffer, so a handler must not keep the pointer it is
 * given.
 */
#include "core/launch.h"

#include <cstdlib>
#include <cstring>

namespace {

// "dir/name" into out; false if it does not fit.
bool joinPath(char* out, const char* dir, const char* name) {
    int n = std::snprintf(out, kPathSize, "%s/%s", dir, name);
    // snprintf returns the full length without the NUL, so a result of 512 already means a cut
    // path.
    return n >= 0 && n < kPathSize;
}

}  // namespace

int searchPathCandidates(const char* name, char paths[3][kPathSize]) {
    int count = 0;
    // The count moves on only when a path fits; the next candidate overwrites one that does not.
    if (const char* db = std::getenv("DB_DIRECTORY"))
        if (joinPath(paths[count], db, name)) ++count;
    if (joinPath(paths[count], ".", name)) ++count;
    if (const char* home = std::getenv("HOME"))
        if (joinPath(paths[count], home, name)) ++count;
    return count;
}

FILE* openInSearchPath(const char* name, const char* mode) {
    char paths[3][kPathSize];
    int count = searchPathCandidates(name, paths);
    for (int i = 0; i < count; ++i)
        if (FILE* f = std::fopen(paths[i], mode)) return f;
    return nullptr;
}

void readCommandFile(FILE* file, LineHandler handler) {
    char line[kLineSize];
    // feof turns true only after a read meets the end: "a\n" gives that line and then an empty
    // one, while "a" without a newline gives one call.
    while (!std::feof(file)) {
        line[0] = '\0';
        if (!std::fgets(line, sizeof line, file)) {
            // A read error would otherwise repeat forever: stop like at the end.
            if (std::ferror(file)) break;
            line[0] = '\0';
        }
        handler(line);
    }
}

// The arguments -sd 5 -st 10 become "sd 5" and "st 10", and the result is 2.
int commandLineToCommands(int argc, char** argv, LineHandler handler,
                          void (*rejected)(const char* firstWord)) {
    char command[kLineSize];
    int handed = 0;
    int i = 1;
    while (i < argc) {
        if (argv[i][0] != '-') {
            ++i;  // a stray word that follows no option
            continue;
        }
        const char* first = argv[i] + 1;
        std::size_t length = std::strlen(first);
        bool fits = length < sizeof command;
        if (fits) std::memcpy(command, first, length + 1);
        for (++i; i < argc && argv[i][0] != '-'; ++i) {
            std::size_t extra = std::strlen(argv[i]);
            if (fits && length + 1 + extra < sizeof command) {
                command[length] = ' ';
                std::memcpy(command + length + 1, argv[i], extra + 1);
                length += 1 + extra;
            } else {
                // Stays false until the next dashed word, so a later short word cannot close up
                // the gap.
                fits = false;
            }
        }
        if (fits) {
            handler(command);
            ++handed;
        } else if (rejected) {
            rejected(first);
        }
    }
    return handed;
}
