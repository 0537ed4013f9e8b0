// A waiting bughouse engine through the binary: it tells its partner at once,
// uses next to no processor time while it waits, and still answers at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "support/engine_process.h"

namespace {

using qmtest::milliseconds;

// User and system time of a process so far, from /proc/<pid>/stat (fields
// 14 and 15, after the command name in parentheses), in milliseconds.
long long processCpuMs(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    const std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 1));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stoll(field);
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

struct Waiting {
    const char* name;
    const char* fen;
    const char* tell;  // the tell that starts the wait
};

// Mated next move whatever it plays, or without any legal move (a piece
// dropped on g3 or f2 would help); the partner has said it sits, so no
// pieces are assumed. Clocks of 60 s each leave 15 s of waiting.
TEST(BinaryBughouseWait, AWaitingEngineTellsAtOnceAndUsesAlmostNoProcessorTime) {
    const Waiting cases[] = {
        {"mated", "8/8/8/6q1/8/8/P4k2/7K w - -", "tellics ptell sitting (I am mated)\ntellics ptell go\n"},
        {"no legal move", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", "tellics ptell sitting ("},
    };
    for (const Waiting& c : cases) {
        SCOPED_TRACE(c.name);
        char dir[] = "/tmp/qm-bughouse-wait-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        qmtest::EngineProcess engine(dir, {}, {{"HOME", std::string(dir)}, {"DB_DIRECTORY", std::nullopt}});
        for (const char* line : {"xboard", "protocol 2", "variant bughouse", "partner bob", "sd 5"})
            engine.sendLine(line);
        engine.sendLine(std::string("setboard ") + c.fen);
        for (const char* line : {"time 6000", "otim 6000", "ptell sitting", "go"}) engine.sendLine(line);
        // The search to depth 5 is quick; the tell follows it at once.
        ASSERT_TRUE(engine.expect(c.tell, milliseconds(3000))) << engine.output();

        const long long before = processCpuMs(engine.pid);
        ASSERT_GE(before, 0);
        std::this_thread::sleep_for(milliseconds(3000));
        const long long used = processCpuMs(engine.pid) - before;
        EXPECT_LT(used, 300) << "ms of processor time in 3 s of waiting";
        EXPECT_EQ(engine.output().find("\nmove "), std::string::npos);

        // Still listening: a command is taken at once.
        engine.sendLine("ptell help sit");
        EXPECT_TRUE(engine.expect("tellics ptell sit means to sit", milliseconds(500)));
        engine.sendLine("quit");
        engine.closeInput();
        EXPECT_EQ(engine.waitExit(milliseconds(5000)), 0);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
