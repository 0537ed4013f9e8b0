// The UCI dialogue in-process for the front end's tests: lines of output,
// the info-line shape, move text played on a board, and the fixture that
// hands each line to the dispatcher and returns what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "movegen/legality.h"
#include "notation/notation.h"
#include "protocol/frontend.h"

namespace ucitest {

using qmtest::captured;
using qmtest::ctx;
using qmtest::exitStatus;

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

inline std::vector<std::string> bestmoves(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& l : linesOf(text))
        if (l.rfind("bestmove ", 0) == 0) out.push_back(l);
    return out;
}

// Move text as UCI writes it, played on b if legal; false otherwise.
inline bool playUci(Board& b, const std::string& text) {
    const Move m = textToMove(b, text.c_str());
    if (!isRealMove(m) || !isLegalMove(b, m)) return false;
    b.makeMove(m);
    return true;
}

inline bool isNumber(const std::string& w, bool sign) {
    std::size_t i = sign && !w.empty() && w[0] == '-' ? 1 : 0;
    if (i >= w.size()) return false;
    for (; i < w.size(); ++i)
        if (w[i] < '0' || w[i] > '9') return false;
    return true;
}

// "info depth D seldepth S multipv K score (cp|mate) X nodes N nps P
// hashfull H time T [pv moves...]", every number where it belongs.
inline bool isInfoLine(const std::string& l) {
    std::istringstream in(l);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    if (w.size() < 18) return false;
    const bool fixed = w[0] == "info" && w[1] == "depth" && isNumber(w[2], false) && w[3] == "seldepth" &&
                       isNumber(w[4], false) && w[5] == "multipv" && isNumber(w[6], false) && w[7] == "score" &&
                       (w[8] == "cp" || w[8] == "mate") && isNumber(w[9], true) && w[10] == "nodes" &&
                       isNumber(w[11], false) && w[12] == "nps" && isNumber(w[13], false) && w[14] == "hashfull" &&
                       isNumber(w[15], false) && w[16] == "time" && isNumber(w[17], false);
    if (!fixed) return false;
    return w.size() == 18 || (w[18] == "pv" && w.size() > 19);
}

class UciTest : public qmtest::UciFrontendTest {
protected:
    std::string line(const std::string& text) {
        captured.clear();
        char buffer[kLineSize];
        std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
        frontendInputLine(buffer);
        return captured;
    }
    void startUci() { line("uci"); captured.clear(); }
    // The move a bestmove line names, and its ponder move if any.
    static std::pair<std::string, std::string> parseBest(const std::string& l) {
        std::istringstream in(l);
        std::string word, best, ponder;
        in >> word >> best >> word >> ponder;
        return {best, ponder};
    }
    static Board check;
};
inline Board UciTest::check;

}  // namespace ucitest
