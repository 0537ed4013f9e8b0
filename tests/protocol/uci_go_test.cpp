// What each go line must produce: the info lines (one per completed depth,
// the last of the depth asked for; at least one with a score before every
// bestmove), the bestmove, and the limits that end the search (nodes, mate,
// searchmoves, depth), also with several lines (MultiPV).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/settings.h"
#include "search/root.h"
#include "uci_lines.h"

namespace {

using namespace ucitest;
using qmtest::ctx;

struct Info {
    int depth = 0, multipv = 0;
    std::string score;  // "cp 12", "mate 2"
    long long nodes = 0;
    std::vector<std::string> pv;
};

Info parseInfo(const std::string& l) {
    std::istringstream in(l);
    Info i;
    for (std::string w; in >> w;) {
        if (w == "depth") in >> i.depth;
        else if (w == "multipv") in >> i.multipv;
        else if (w == "nodes") in >> i.nodes;
        else if (w == "score") {
            std::string kind, value;
            in >> kind >> value;
            i.score = kind + " " + value;
        } else if (w == "pv") {
            for (std::string m; in >> m;) i.pv.push_back(m);
        }
    }
    return i;
}

class UciGo : public UciTest {
protected:
    struct Answer {
        std::vector<Info> infos;
        std::string best;
        long long nodes = 0;  // every thread's nodes at the end of the search
    };
    Answer go(const std::string& position, const std::string& goLine) {
        line("position " + position);
        const std::string out = line(goLine);
        Answer a;
        for (const std::string& l : linesOf(out)) {
            if (l.rfind("info depth", 0) == 0) {
                EXPECT_TRUE(isInfoLine(l)) << l;
                a.infos.push_back(parseInfo(l));
            } else if (l.rfind("bestmove ", 0) == 0) {
                EXPECT_TRUE(a.best.empty()) << out;
                a.best = parseBest(l).first;
            }
        }
        EXPECT_EQ(linesOf(out).back().rfind("bestmove ", 0), 0u) << out;
        a.nodes = allThreadNodes(ctx());
        return a;
    }
};

// Pieces in hand on both sides.
const char* const kHands = "startpos moves e2e4 d7d5 e4d5 d8d5 b1c3 d5a5";
// White mates at once by a rook drop on the back rank.
const char* const kMateInOne = "fen 6k1/5ppp/8/8/8/8/5PPP/6K1[R] w - - 0 1";
// White mates in two: two queen drops.
const char* const kMateInTwo = "fen 6k1/5p1p/6p1/8/8/8/5PPP/6K1[QQ] w - - 0 1";
// Black has one legal move.
const char* const kOneMove = "fen k7/8/2K5/8/8/8/8/R7[] b - - 0 1";

TEST_F(UciGo, EachGoLineGivesItsInfoLinesAndBestmove) {
    const struct Case {
        const char* what;
        const char* position;
        const char* go;
        int lastDepth;           // the last info line's depth; 0: any
        const char* lastScore;   // the last info line's score; "" any
        std::set<std::string> bests;  // the bestmove is one of these; empty: any legal
        bool onlyThese;               // every info line's move is one of them too (searchmoves)
    } cases[] = {
        {"depth 1", kHands, "go depth 1", 1, "", {}, false},
        {"depth 4", kHands, "go depth 4", 4, "", {}, false},
        {"depth 7", kHands, "go depth 7", 7, "", {}, false},
        {"depth and a long clock", kHands, "go depth 3 wtime 600000 btime 600000", 3, "", {}, false},
        {"mate in one", kMateInOne, "go depth 6", 0, "mate 1", {"R@a8", "R@b8", "R@c8", "R@d8", "R@e8", "R@f8"}, false},
        {"mate limit in a mate in two", kMateInTwo, "go mate 2", 0, "mate 2", {}, false},
        {"searchmoves", kHands, "go searchmoves a2a3 h2h3 depth 5", 5, "", {"a2a3", "h2h3"}, true},
        {"searchmoves after depth", kHands, "go depth 4 searchmoves g1f3", 4, "", {"g1f3"}, true},
        {"one legal move", kOneMove, "go wtime 10000 btime 10000", 0, "", {"a8b8"}, true},
    };
    startUci();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.go);
        const Answer a = go(c.position, c.go);
        ASSERT_FALSE(a.infos.empty());
        Board b;
        gameBoard.copyBoard(b);
        EXPECT_TRUE(playUci(b, a.best)) << a.best;
        if (!c.bests.empty()) {
            EXPECT_TRUE(c.bests.count(a.best)) << a.best;
        }
        const Info& last = a.infos.back();
        if (c.lastDepth) {
            EXPECT_EQ(last.depth, c.lastDepth);
            // A line for every depth up to it, in order.
            std::set<int> depths;
            for (const Info& i : a.infos) depths.insert(i.depth);
            EXPECT_EQ(int(depths.size()), c.lastDepth);
            EXPECT_EQ(*depths.rbegin(), c.lastDepth);
        }
        if (c.lastScore[0]) {
            EXPECT_EQ(last.score, c.lastScore);
        }
        // The last line shows the move played, and every line one searched.
        ASSERT_FALSE(last.pv.empty());
        EXPECT_EQ(last.pv[0], a.best);
        for (const Info& i : a.infos) {
            if (c.onlyThese && !i.pv.empty()) {
                EXPECT_TRUE(c.bests.count(i.pv[0])) << i.pv[0];
            }
        }
    }
}

// A node limit ends the search by itself, a few percent past it at most
// (the threads' shared count is tested with the threads).
TEST_F(UciGo, ANodeLimitEndsTheSearchNearIt) {
    startUci();
    for (long long limit : {1000LL, 20000LL, 200000LL}) {
        SCOPED_TRACE(std::to_string(limit) + " nodes");
        const Answer a = go(kHands, "go nodes " + std::to_string(limit));
        EXPECT_GE(a.nodes, limit);
        EXPECT_LE(a.nodes, limit + limit / 20);
        EXPECT_LE(a.infos.back().nodes, a.nodes);
    }
}

// MultiPV: each depth gives its k lines ranked 1..k with different first
// moves; the best line's move is played.
TEST_F(UciGo, SeveralLinesPerDepth) {
    startUci();
    for (int k : {2, 3, 5}) {
        SCOPED_TRACE(k);
        line("setoption name MultiPV value " + std::to_string(k));
        const Answer a = go(kHands, "go depth 4");
        // k lines a depth, then at most the closing line, of the best move.
        ASSERT_GE(int(a.infos.size()), 4 * k);
        ASSERT_LE(int(a.infos.size()), 4 * k + 1);
        EXPECT_EQ(a.infos.back().multipv, 1);
        EXPECT_EQ(a.infos.back().pv[0], a.best);
        for (int d = 0; d < 4; ++d) {
            std::set<std::string> firsts;
            for (int j = 0; j < k; ++j) {
                const Info& i = a.infos[std::size_t(d * k + j)];
                EXPECT_EQ(i.depth, d + 1);
                EXPECT_EQ(i.multipv, j + 1);
                ASSERT_FALSE(i.pv.empty());
                firsts.insert(i.pv[0]);
            }
            EXPECT_EQ(int(firsts.size()), k);
        }
        EXPECT_EQ(a.infos[std::size_t(3 * k)].pv[0], a.best);
    }
    line("setoption name MultiPV value 1");
}

}  // namespace
