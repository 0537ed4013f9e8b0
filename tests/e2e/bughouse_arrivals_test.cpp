// A piece that arrives while the engine thinks on its bughouse move, through
// the binary: the "holding" sent once the search shows its first thinking
// line reaches the running search,
// which starts again on the new hands and plays a move that sees them; the
// restart is noted in the engine's log. The same hands sent again change
// nothing. The strong profile plays (chosen: bughouse's default is the
// classic one).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/engine.h"
#include "support/engine_process.h"

namespace {

using qmtest::milliseconds;

// The engine's log (its only .txt file in its directory), whole.
std::string logOf(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream f(entry.path());
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    return "";
}

// White wins Black's rook with Rxb7 while Black's hand is empty; with a rook
// in Black's hand Rxb7 walks into R@g1#. The partner has said "go", so the
// engine assumes no passed pieces and waits for none.
TEST(BinaryBughouseArrivals, APieceArrivingDuringTheSearchChangesTheMove) {
    const struct {
        const char* name;
        const char* holding;
        bool grabs;
        int notes;
    } cases[] = {
        {"a rook for Black", "holding [] [r] bR", false, 1},
        {"the same hands", "holding [] []", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char dir[] = "/tmp/qm-bughouse-arrivals-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        qmtest::EngineProcess engine(dir, {}, {{"HOME", std::string(dir)}, {"DB_DIRECTORY", std::nullopt}});
        for (const char* line : {"xboard", "protocol 2", "option Profile=strong", "variant bughouse", "partner bob", "st 2", "post",
                                 "setboard 6k1/1r3ppp/8/2b5/8/8/1R4PP/7K w - -", "time 6000", "otim 6000",
                                 "ptell go"})
            engine.sendLine(line);
        ASSERT_TRUE(engine.expect("tellics unseek\n"));  // the greeting's last line: all before "go" is out
        std::size_t from = engine.output().size();
        engine.sendLine("go");
        // A thinking line: the search runs (for about 2 s), and the hands come.
        ASSERT_FALSE(engine.waitLine("", from, milliseconds(5000)).empty()) << engine.output();
        engine.sendLine(c.holding);
        const std::string move = engine.waitLine("move ", from, milliseconds(8000));
        ASSERT_FALSE(move.empty()) << engine.output();
        EXPECT_EQ(move == "move b2b7", c.grabs) << engine.output();
        engine.sendLine("quit");
        engine.closeInput();
        EXPECT_EQ(engine.waitExit(milliseconds(5000)), 0);
        const std::string log = logOf(dir);
        EXPECT_EQ(qmtest::countOf(log, "\n# new hands at ply 1, "), c.notes) << log;
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
