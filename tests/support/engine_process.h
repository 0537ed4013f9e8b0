// The real engine binary started over pipes, for end-to-end tests: lines go to
// its standard input, a thread collects its standard output. A test of a
// broken start-up can close standard descriptors or the reader of standard
// output before the engine runs, and keep its standard error in a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qmtest {

using std::chrono::milliseconds;

// How the engine's standard descriptors are set up: by default a pipe each
// way and the test's own standard error; `broken` takes kStdinClosed and the
// others below.
enum BrokenDescriptor : unsigned {
    kStdinClosed = 1,
    kStdoutClosed = 2,
    kStderrClosed = 4,
    kStdoutUnread = 8,  // standard output is a pipe whose reader is gone
};
struct Wiring {
    unsigned broken = 0;
    std::filesystem::path stderrFile;  // when set, standard error goes there
};

class EngineProcess {
public:
    // Runs QM_BINARY with `args` in `dir`; environment entries with an empty
    // optional are removed.
    EngineProcess(const std::filesystem::path& dir, std::vector<std::string> args,
                  const std::map<std::string, std::optional<std::string>>& env, const Wiring& wiring = {}) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) std::abort();
        if (wiring.broken & kStdoutUnread) {
            close(out[0]);
            out[0] = -1;
        }
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (!wiring.stderrFile.empty()) {
                int err = open(wiring.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (err < 0 || dup2(err, 2) < 0) _exit(127);
                close(err);
            }
            for (int fd : {in[0], in[1], out[0], out[1]})
                if (fd >= 0) close(fd);
            if (wiring.broken & kStdinClosed) close(0);
            if (wiring.broken & kStdoutClosed) close(1);
            if (wiring.broken & kStderrClosed) close(2);
            if (chdir(dir.c_str()) != 0) _exit(127);
            for (auto& [name, value] : env) {
                if (value)
                    setenv(name.c_str(), value->c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
            std::vector<char*> argv;
            std::string binary = QM_BINARY;
            argv.push_back(binary.data());
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toEngine = in[1];
        fromEngine = out[0];
        if (wiring.broken & kStdinClosed) closeInput();
        collector = std::thread([this] { collect(); });
    }
    ~EngineProcess() {
        if (!exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        closeInput();
        collector.join();
        if (fromEngine >= 0) close(fromEngine);
    }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void send(const std::string& text) {
        std::size_t off = 0;
        while (toEngine >= 0 && off < text.size()) {
            ssize_t n = write(toEngine, text.data() + off, text.size() - off);
            if (n <= 0) return;
            off += std::size_t(n);
        }
    }
    void sendLine(const std::string& line) { send(line + "\n"); }
    void closeInput() {
        if (toEngine >= 0) close(toEngine);
        toEngine = -1;
    }

    std::string output() {
        std::lock_guard<std::mutex> lock(mutex);
        return collected;
    }
    bool waitForOutput(const std::string& text, milliseconds limit = milliseconds(10000)) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(milliseconds(5));
        }
        return false;
    }
    // Waits until the output after `from` holds a line that begins with
    // `prefix`; returns that line ("" on time-out) and moves `from` past it.
    std::string waitLine(const std::string& prefix, std::size_t& from, milliseconds limit = milliseconds(10000)) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            const std::string all = output();
            std::size_t pos = from;
            for (;;) {
                const std::size_t nl = all.find('\n', pos);
                if (nl == std::string::npos) break;
                std::string line = all.substr(pos, nl - pos);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                pos = nl + 1;
                if (line.rfind(prefix, 0) == 0) {
                    from = pos;
                    return line;
                }
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        return "";
    }
    // Waits until `wanted` appears in the output not yet consumed; on success
    // everything up to it is consumed and kept in `seen`.
    bool expect(const std::string& wanted, milliseconds limit = milliseconds(5000)) {
        const auto end = Clock::now() + limit;
        for (;;) {
            const std::string all = output();
            const std::size_t at = all.find(wanted, consumed);
            if (at != std::string::npos) {
                seen = all.substr(consumed, at + wanted.size() - consumed);
                consumed = at + wanted.size();
                return true;
            }
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(milliseconds(5));
        }
    }
    // Exit status, or -1 if the process is still running after `limit`
    // (or ended by a signal, which is then kept in endSignal).
    int waitExit(milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                if (WIFSIGNALED(status)) endSignal = WTERMSIG(status);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(milliseconds(2));
        }
        return -1;
    }
    bool running() {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == 0;
    }

    pid_t pid = -1;
    int endSignal = 0;  // the signal that ended the process, if one did
    std::string seen;  // what the last successful expect consumed

private:
    using Clock = std::chrono::steady_clock;
    void collect() {
        char buffer[4096];
        while (fromEngine >= 0) {
            ssize_t n = read(fromEngine, buffer, sizeof buffer);
            if (n <= 0) return;
            std::lock_guard<std::mutex> lock(mutex);
            collected.append(buffer, std::size_t(n));
        }
    }
    int toEngine = -1, fromEngine = -1;
    bool exited = false;
    std::size_t consumed = 0;
    std::thread collector;
    std::mutex mutex;
    std::string collected;
};

}  // namespace qmtest
