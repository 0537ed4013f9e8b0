// The words of a command line as the front ends and protocol 2 read them:
// separated by spaces, tabs and line ends, each cut to kWordSize - 1
// characters. (The protocol-1 interpreter splits by std::isspace instead.)
#pragma once

constexpr int kWordSize = 512;

inline bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// Copies the next word of `p` into `word` (room for kWordSize bytes) and
// returns the position just after it.
inline const char* nextWord(const char* p, char* word) {
    while (isSpace(*p)) ++p;
    int n = 0;
    while (*p && !isSpace(*p)) {
        if (n < kWordSize - 1) word[n++] = *p;
        ++p;
    }
    word[n] = '\0';
    return p;
}
