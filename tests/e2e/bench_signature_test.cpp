// "quillmoor bench" in the real binary: its node total is the search's
// signature, kept in tests/bench.signature (and the strong profile's in
// tests/bench-strong.signature). A change to what the search does shows up
// here as a different total.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_process.h"
#include "support/scratch_dir.h"

namespace {

using std::chrono::milliseconds;

// The first line of the file that is neither blank nor a comment, as a count;
// -1 when there is none.
long long readSignature(const char* path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        return std::stoll(line);
    }
    return -1;
}

TEST(Bench, TotalMatchesTheSignature) {
    // Each profile's search has its own signature; "bench" alone benches the
    // default profile, the strong one.
    const struct {
        const char* profile;
        std::vector<std::string> arguments;
        const char* signatureFile;
    } cases[] = {
        {"classic", {"bench", "classic"}, QM_BENCH_SIGNATURE},
        {"strong", {"bench"}, QM_BENCH_STRONG_SIGNATURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        const long long signature = readSignature(c.signatureFile);
        ASSERT_GT(signature, 0) << "no signature in " << c.signatureFile;

        qmtest::ScratchDirectory dir("qm-bench-e2e");
        ASSERT_TRUE(dir.ready());
        qmtest::EngineProcess engine{dir.path, c.arguments, {{"HOME", dir.path}, {"DB_DIRECTORY", std::nullopt}}};
        // A sanitizer build takes a few times as long as the release build's seconds.
        ASSERT_EQ(engine.waitExit(milliseconds(120000)), 0) << engine.output();

        // One line per position, each with its count, and the closing line.
        const std::string out = engine.output();
        std::istringstream lines(out);
        std::string line;
        int positions = 0;
        long long sum = 0, total = -1;
        // A line counts only when it reads back exactly as the numbers found in it.
        while (std::getline(lines, line)) {
            using std::to_string;
            char move[16];
            long long a = 0, b = 0, n = 0;
            if (std::sscanf(line.c_str(), "bench %lld: %15s %lld nodes", &a, move, &b) == 3 &&
                line == "bench " + to_string(a) + ": " + move + " " + to_string(b) + " nodes") {
                EXPECT_EQ(a, ++positions) << line;
                sum += b;
            } else if (std::sscanf(line.c_str(), "bench: %lld nodes in %lld ms, %lld nps", &a, &b, &n) == 3 &&
                       line == "bench: " + to_string(a) + " nodes in " + to_string(b) + " ms, " + to_string(n) +
                                   " nps") {
                EXPECT_EQ(total, -1) << "a second closing line: " << line;
                total = a;
            }
        }
        ASSERT_NE(total, -1) << "no closing line \"bench: N nodes in T ms, K nps\" in:\n" << out;
        EXPECT_EQ(positions, 8) << out;
        EXPECT_EQ(sum, total) << "the positions' counts do not add up to the total";
        EXPECT_EQ(total, signature) << "quillmoor bench counted " << total << " nodes, the signature in "
                                    << c.signatureFile << " is " << signature
                                    << ". If the change is meant to alter the search, put " << total
                                    << " into the signature file in the same commit; if not, the change "
                                       "altered the search by mistake.";
    }
}

}  // namespace
