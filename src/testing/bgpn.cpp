#include "testing/bgpn.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool isSpace(int ch) { return ch != EOF && std::isspace(static_cast<unsigned char>(ch)); }

// Appends ch to the token unless the buffer is full; length counts what is kept.
void keep(char* text, int& length, char ch) {
    if (length < kBgpnTokenSize - 1) text[length++] = ch;
}

// Reads the rest of a word whose first character was first; the delimiter
// after the word is consumed. Returns the word's last character.
int readWord(std::FILE* file, int first, char* text, int& length) {
    int last = first;
    keep(text, length, char(first));
    for (int ch = std::fgetc(file); ch != EOF && !isSpace(ch); ch = std::fgetc(file)) {
        keep(text, length, char(ch));
        last = ch;
    }
    return last;
}

int skipSpace(std::FILE* file) {
    int ch;
    do ch = std::fgetc(file);
    while (isSpace(ch));
    return ch;
}

bool isResult(const char* text) {
    return !std::strcmp(text, "1-0") || !std::strcmp(text, "0-1") || !std::strcmp(text, "1/2-1/2");
}

// A label: an integer (sign, decimal, octal or hexadecimal) directly followed
// by the board letter, in either case.
bool isLabelOf(const char* text, char boardLetter) {
    char* end = nullptr;
    std::strtol(text, &end, 0);
    if (end == text) return false;
    return std::toupper(static_cast<unsigned char>(*end)) == std::toupper(static_cast<unsigned char>(boardLetter)) &&
           *end != '\0';
}

}  // namespace

void readBgpnToken(std::FILE* file, char* text) {
    int length = 0;
    text[0] = '\0';
    int c = skipSpace(file);
    if (c == EOF) return;

    if (c != '[' && c != '{') {
        readWord(file, c, text, length);
        text[length] = '\0';
        return;
    }

    // A group: the opening character, then words up to the first one that
    // ends with the closing character. The opening character may be joined to
    // the first word.
    const int close = c == '[' ? ']' : '}';
    keep(text, length, char(c));
    int ch = std::fgetc(file);
    for (;;) {
        if (isSpace(ch)) ch = skipSpace(file);
        if (ch == EOF) {
            std::fprintf(stderr, "Error parsing BGPN file, unterminated %c\n", c);
            text[0] = '\0';
            return;
        }
        int last = readWord(file, ch, text, length);
        keep(text, length, ' ');
        if (last == close) break;
        ch = std::fgetc(file);
    }
    text[length] = '\0';
}

int readBgpnMove(std::FILE* file, char boardLetter, char* text) {
    for (;;) {
        readBgpnToken(file, text);
        if (isResult(text)) {
            std::strcpy(text, "OVER");
            return 0;
        }
        // The stream's end-of-file state, not the token: a last token that
        // runs into the end of the file is not used.
        if (std::feof(file) || !text[0]) {
            std::strcpy(text, "OVER");
            return -1;
        }
        if (text[0] == '[' || text[0] == '{') continue;
        if (isLabelOf(text, boardLetter)) {
            readBgpnToken(file, text);
            return 0;
        }
    }
}
