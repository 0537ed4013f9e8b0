// A fresh temporary directory that is the current directory while the object
// lives, for tests of files the engine keeps in its working directory (the
// learn file, the log). The previous directory comes back and the scratch
// directory is removed with everything in it.
#pragma once

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

namespace qmtest {

class ScratchDirectory {
public:
    explicit ScratchDirectory(const char* prefix) {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        if (getcwd(previous, sizeof previous) == nullptr) return;
        if (chdir(pattern.c_str()) != 0) return;
        path = pattern;
    }
    ~ScratchDirectory() {
        if (path.empty()) return;
        if (chdir(previous) != 0) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool ready() const { return !path.empty(); }
    std::string path;  // empty when it could not be made or entered

private:
    char previous[PATH_MAX] = "";
};

}  // namespace qmtest
