// The engine's name and version, and the file names made from the version.
// Every text that shows the version is joined from kVersion at compile time,
// so a new version is one edit and the texts stay single string constants.
#pragma once

#include <cstddef>

// A string joined at compile time; `text` is NUL-terminated.
template <std::size_t N>
struct JoinedText {
    char text[N];
};

// The parts one after the other, as one string (each part without its NUL).
template <std::size_t... N>
constexpr JoinedText<(N + ...) - sizeof...(N) + 1> joinText(const char (&... parts)[N]) {
    JoinedText<(N + ...) - sizeof...(N) + 1> joined{};
    std::size_t at = 0;
    auto append = [&](const char* part, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) joined.text[at++] = part[i];
    };
    (append(parts, N - 1), ...);
    joined.text[at] = '\0';
    return joined;
}

inline constexpr char kVersion[] = "6c.Turbo2xaR3";

namespace version_text {
inline constexpr auto engineName = joinText("Quillmoor ", kVersion);
inline constexpr auto initFile = joinText("qm-", kVersion, ".ini");
inline constexpr auto logFile = joinText("qm-", kVersion, ".txt");
inline constexpr auto learnFile = joinText("qm-", kVersion, ".bin");
}  // namespace version_text

// Plain char arrays, so they go to printf's %s and into joinText as they are.
inline constexpr const auto& kEngineName = version_text::engineName.text;  // "Quillmoor 6c.Turbo2xaR3"
// Read at start-up, one command a line, from the search path (core/launch).
inline constexpr const auto& kInitFileName = version_text::initFile.text;
// The dialogue log, emptied at every start.
inline constexpr const auto& kLogFileName = version_text::logFile.text;
// The learn table's file, in the current directory (tables/learn).
inline constexpr const auto& kLearnFileName = version_text::learnFile.text;
