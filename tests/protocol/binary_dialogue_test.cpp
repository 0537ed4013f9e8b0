// The bughouse partner dialogue through the engine binary, as an interface
// program would hold it: lines to standard input, replies read back from
// standard output.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

#ifdef QM_BINARY
class EngineProcess {
public:
    bool start(const char* binary, const char* dir) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            if (chdir(dir) != 0) _exit(127);
            execl(binary, binary, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toEngine = in[1];
        fromEngine = out[0];
        return true;
    }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(toEngine, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Reads until `wanted` has appeared in the output since the last call
    // (true), or until the time-out (false). What came before it is consumed.
    bool expect(const std::string& wanted, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto at = pending.find(wanted);
            if (at != std::string::npos) {
                seen = pending.substr(0, at + wanted.size());
                pending.erase(0, at + wanted.size());
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fromEngine, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(fromEngine, buffer, sizeof buffer);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int finish() {
        close(toEngine);
        int status = 0;
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            usleep(10000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }

    std::string seen;     // the output up to the last text found
    std::string pending;  // output not yet consumed

private:
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
};

TEST(BinaryDialogue, BughousePartnerDialogue) {
    if (access(QM_BINARY, X_OK) != 0) GTEST_SKIP() << "engine binary not built";
    char dir[] = "/tmp/qm-protocol-dialogue-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    EngineProcess engine;
    ASSERT_TRUE(engine.start(QM_BINARY, dir));

    engine.send("xboard");
    engine.send("partner bob");
    ASSERT_TRUE(engine.expect("tellics ptell Hi.  Thanks for being my partner."));
    ASSERT_TRUE(engine.expect("\ntellics set formula f4 && f1 \ntellics unseek\n"));
    engine.send("variant bughouse");
    ASSERT_TRUE(engine.expect("tellics kibitz Hello from Quillmoor 6c.Turbo2xaR3 \n"));

    engine.send("ptell sit");
    ASSERT_TRUE(engine.expect("tellics ptell sitting\n"));
    engine.send("ptell go");
    engine.send("ptell flag");
    ASSERT_TRUE(engine.expect("tellics flag\n"));
    EXPECT_EQ(engine.seen, "tellics flag\n");  // "go" is acted upon without a reply
    engine.send("ptell abort");
    ASSERT_TRUE(engine.expect("tellics abort\n"));
    engine.send("ptell help sit");
    ASSERT_TRUE(engine.expect("tellics ptell sit means to sit, go means to stop sitting. \n"));

    // The engine plays White; a move told while it thinks ends the thinking,
    // and the engine still answers with a move of its own choice.
    engine.send("time 60000");
    engine.send("otim 60000");
    engine.send("go");
    engine.send("ptell g1f3");
    ASSERT_TRUE(engine.expect("move ", 10000));
    EXPECT_EQ(engine.seen.find("Sorry"), std::string::npos);

    engine.send("ptell whatever now");
    ASSERT_TRUE(engine.expect("tellics ptell Sorry , I didn't understand whatever now\n"));
    engine.send("ptell OK, thanks");
    engine.send("partner");
    ASSERT_TRUE(engine.expect("tellics set formula f4 && f2\n"));
    EXPECT_EQ(engine.seen.find("Sorry"), std::string::npos);  // "OK," is not answered

    engine.send("quit");
    EXPECT_EQ(engine.finish(), 0);
    std::system((std::string("rm -rf ") + dir).c_str());
}
#endif

}  // namespace
