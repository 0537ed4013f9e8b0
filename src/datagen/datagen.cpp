/*
 * Generates self-play chunks into one directory in a way that lets a run be stopped, resumed and
 * split over several processes. runDatagen takes the lock, installs the evaluation, checks the
 * manifest against the settings, removes half-written files and only then plays, and this order
 * matters. The workers coordinate through files alone: a .part file claims a chunk, and its rename
 * to .bin marks it finished. A worker plays all games of a chunk into memory, writes them out
 * together and reports the tally with the directory's new totals.
 */
#include "datagen/datagen.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/settings.h"
#include "eval/nnue/network.h"

namespace fs = std::filesystem;

namespace {

// One write per line, so that the workers' lines do not interleave.
__attribute__((format(printf, 2, 0))) void writeLine(int fd, const char* format, va_list args) {
    // A line holds at most 511 bytes of text; the rest is cut.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    const ssize_t written = ::write(fd, line, std::strlen(line));
    (void)written;
}

// Progress, on standard output unless the run is quiet.
__attribute__((format(printf, 2, 3))) void say(const DatagenSettings& s, const char* format, ...) {
    if (!s.log) return;
    va_list args;
    va_start(args, format);
    writeLine(STDOUT_FILENO, format, args);
    va_end(args);
}

// Failures, always, on standard error.
__attribute__((format(printf, 1, 2))) void complain(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(STDERR_FILENO, format, args);
    va_end(args);
}

// Accepts a whole decimal number from low to high, both included, and touches value only on
// success.
bool readNumber(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text, &end, 10);
    // end == text catches an empty word, and *end a tail such as the k of "100k". errno catches
    // overflow; it is cleared above because strtoll sets it on failure but does not reset it on
    // success.
    if (errno != 0 || end == text || *end != '\0' || n < low || n > high) return false;
    value = n;
    return true;
}

// FNV-1a over the weights of the net in use: two nets of one name differ.
std::uint64_t netChecksum(const nnue::Network& net) {
    // The sum runs over the object's bytes in memory, so it depends on the layout of Network and
    // the machine's byte order as well as on the weights.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&net);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < sizeof net; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
    return hash;
}

// The slot the run's net goes into: the one its variant's boards are
// evaluated with.
nnue::NetSlot runSlot(const DatagenSettings& s) {
    return s.variant == Variant::Bughouse ? nnue::NetSlot::Bughouse : nnue::NetSlot::Crazyhouse;
}

// Installs the run's evaluation: the net it names, or none (by hand).
bool useRunEvaluation(const DatagenSettings& s) {
    // Set for both kinds of run, so that a run by hand also turns off an earlier choice of a net.
    editMode().useNet = !s.net.empty();
    if (s.net.empty()) return true;
    std::string error;
    const nnue::NetSlot slot = runSlot(s);
    const bool loaded = s.net == "builtin" ? nnue::loadEmbeddedNetwork(error, slot)
                                           : nnue::loadNetworkFile(s.net.c_str(), error, slot);
    if (!loaded) complain("datagen: cannot use the net %s: %s\n", s.net.c_str(), error.c_str());
    return loaded;
}

// Everything that fixes a chunk's records; a resumed run must match it. A run
// by hand writes no net line, as the first generation's directories have none,
// and a crazyhouse run no variant line, as no directory before bughouse has one.
// A bughouse run's net is the bughouse slot's, named "bughouse-net": the
// bughouse directories made while bughouse boards were evaluated by hand
// whatever the net word said have a "net" line over games by hand, and a run
// that evaluates with the net must not take them for its own.
std::string manifestText(const DatagenSettings& s) {
    // The text is compared whole with the one on disk, so a changed word, order or number format
    // here makes existing directories refuse to resume.
    std::ostringstream text;
    const SelfPlaySettings& p = s.play;
    const bool bughouse = s.variant == Variant::Bughouse;
    text << "format 1\n";
    // manifestVariant looks for this line with a line break on both sides; the format line before
    // it supplies the first one.
    if (bughouse) text << "variant bughouse\n";
    text << "record-bytes " << kRecordBytes << "\nseed " << s.seed << "\nchunk-games " << s.chunkGames
         << "\nnodes " << p.nodes << "\nrandom-plies " << p.minRandomPlies << ' ' << p.maxRandomPlies
         << "\nopening-score-limit " << p.openingScoreLimit << "\nfirst-kept-ply " << p.firstKeptPly << '\n';
    if (bughouse)
        text << "ply-cap " << s.bughouse.plyCap << "\nwait-plies " << s.bughouse.waitPlies << '\n';
    else
        text << "move-cap " << p.moveCap << '\n';
    text << "resign " << p.resignScore << ' ' << p.resignPlies << '\n';
    const nnue::Network* net = nnue::activeNetwork(runSlot(s));
    // The slot can still hold a net from an earlier run while this one evaluates by hand, so the
    // run's own setting is tested too.
    if (!s.net.empty() && net) {
        char checksum[24];
        std::snprintf(checksum, sizeof checksum, "%016llx", (unsigned long long)netChecksum(*net));
        // Only the file name goes in, without its folder, so a net that was moved still matches.
        text << (bughouse ? "bughouse-net " : "net ") << fs::path(nnue::networkSource(runSlot(s))).filename().string()
             << ' ' << checksum << '\n';
    }
    return text.str();
}

const char* variantName(Variant v) { return v == Variant::Bughouse ? "bughouse" : "crazyhouse"; }

// The variant a manifest's games are of.
Variant manifestVariant(const std::string& text) {
    // A text without the line, even an empty one, counts as crazyhouse.
    return text.find("\nvariant bughouse\n") != std::string::npos ? Variant::Bughouse : Variant::Crazyhouse;
}

// An unreadable file comes back as an empty string. That differs from every manifest, so the run
// is refused rather than resumed.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct DirectoryTotals {
    long long chunks = 0;
    long long positions = 0;
};

// Counts finished chunks only, since the extension of a claimed one is .part. Positions are worked
// out from file sizes: a file of 4800 bytes counts as 100 records of 48 bytes. A directory that
// cannot be opened gives zeros.
DirectoryTotals countChunks(const std::string& directory) {
    DirectoryTotals t;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("chunk-", 0) != 0 || entry.path().extension() != ".bin") continue;
        ++t.chunks;
        t.positions += (long long)(entry.file_size(error) / kRecordBytes);
    }
    return t;
}

// write may take fewer bytes than asked or be broken off by a signal, so the loop goes on from
// where it got to. Without records nothing is written and the result is true, which leaves an
// empty chunk file.
bool writeAll(int fd, const std::vector<PositionRecord>& records) {
    const auto* bytes = reinterpret_cast<const char*>(records.data());
    std::size_t left = records.size() * sizeof(PositionRecord);
    while (left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        left -= std::size_t(n);
    }
    return true;
}

// What a chunk's games came to, for its progress line.
struct ChunkTally {
    int results[3] = {0, 0, 0};  // by whiteResult (crazyhouse) or team1Result (bughouse) + 1
    int ends[kGameEnds] = {};
    long long plies[2] = {0, 0};  // a crazyhouse game's in [0], a bughouse game's by board
    long long tooManyMen = 0;

    void add(const GameOutcome& o) {
        // Results run from -1 to 1, so a loss lands in index 0, a draw in 1 and a win in 2.
        ++results[o.whiteResult + 1];
        ++ends[int(o.end)];
        plies[0] += o.plies;
    }
    void add(const BughouseOutcome& o) {
        ++results[o.team1Result + 1];
        ++ends[int(o.end)];
        plies[kBoardA] += o.plies[kBoardA];
        plies[kBoardB] += o.plies[kBoardB];
        tooManyMen += o.tooManyMen;
    }
    int ended(GameEnd end) const { return ends[int(end)]; }
};

ChunkTally playChunk(SearchContext& ctx, const DatagenSettings& s, long long chunk,
                     std::vector<PositionRecord>& records) {
    ChunkTally tally;
    for (int g = 0; g < s.chunkGames; ++g) {
        // Game numbers run on across chunks: with 100 games a chunk, chunk 3 holds 300 to 399,
        // whichever worker plays it. readDatagenWords limits games to 2^31 and a chunk to 100000,
        // so even rounded up to whole chunks the number fits 32 bits.
        const auto game = std::uint32_t(chunk * s.chunkGames + g);
        if (s.variant == Variant::Bughouse)
            tally.add(playBughouseGame(ctx, s.play, s.bughouse, s.seed, game, records));
        else
            tally.add(playSelfPlayGame(ctx, s.play, s.seed, game, records));
    }
    return tally;
}

void reportChunk(const DatagenSettings& s, long long chunk, int worker, const ChunkTally& t, std::size_t positions,
                 double seconds) {
    // The chunk has its final name by now, so the totals include it, along with what other workers
    // have finished so far.
    const DirectoryTotals totals = countChunks(s.directory);
    const double games = s.chunkGames;
    // A time of zero would mean dividing by zero, so the rate is then given as 0.
    const double rate = seconds > 0 ? double(positions) / seconds : 0.0;
    if (s.variant == Variant::Bughouse) {
        // The results are printed from index 2 down, as wins, draws and losses of team 1.
        say(s, "datagen: chunk %lld (worker %d): %d bughouse games, %.1f plies a game (A %.1f, B %.1f), %zu positions "
            "(%lld more on boards of over 32 men, not kept) in %.1f s, %.1f positions/s per core; team 1 +%d =%d -%d; "
            "ends mate %d stuck %d resign %d repetition %d cap %d; %lld positions in %lld chunks\n",
            chunk, worker, s.chunkGames, double(t.plies[kBoardA] + t.plies[kBoardB]) / games,
            double(t.plies[kBoardA]) / games, double(t.plies[kBoardB]) / games, positions, t.tooManyMen, seconds,
            rate, t.results[2], t.results[1], t.results[0], t.ended(GameEnd::Mate), t.ended(GameEnd::Stuck),
            t.ended(GameEnd::Resign), t.ended(GameEnd::Repetition), t.ended(GameEnd::MoveCap), totals.positions,
            totals.chunks);
        return;
    }
    say(s, "datagen: chunk %lld (worker %d): %d games, %.1f plies a game, %zu positions in %.1f s, "
        "%.1f positions/s per core; White +%d =%d -%d; ends mate %d resign %d repetition %d cap %d "
        "stalemate %d; %lld positions in %lld chunks\n",
        chunk, worker, s.chunkGames, double(t.plies[0]) / games, positions, seconds, rate, t.results[2],
        t.results[1], t.results[0], t.ended(GameEnd::Mate), t.ended(GameEnd::Resign), t.ended(GameEnd::Repetition),
        t.ended(GameEnd::MoveCap), t.ended(GameEnd::Stalemate), totals.positions, totals.chunks);
}

// Plays every chunk not yet written or claimed; returns the status.
int runWorker(SearchContext& ctx, const DatagenSettings& s, long long chunks, int worker) {
    std::vector<PositionRecord> records;
    // One pass is enough: a skipped chunk is either finished or claimed by another worker, whose
    // failure makes the whole run return 1.
    for (long long chunk = 0; chunk < chunks; ++chunk) {
        const std::string path = chunkPath(s.directory, chunk);
        const std::string part = path + ".part";
        if (fs::exists(path)) continue;
        // With O_EXCL creating the file is the claim: of several workers trying at once only one
        // succeeds, and the others get EEXIST.
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // another worker has it
            complain("datagen: cannot create %s: %s\n", part.c_str(), std::strerror(errno));
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        records.clear();
        const ChunkTally tally = playChunk(ctx, s, chunk, records);
        const bool written = writeAll(fd, records);
        // Closed before the test below, so that the descriptor is released after a failed write
        // too and an error that shows up only at close still counts.
        const bool closed = ::close(fd) == 0;
        // The rename comes last and stays within one directory, so the .bin name appears only on a
        // fully written file. After a failure the .part file remains until the next run removes
        // it.
        if (!written || !closed || std::rename(part.c_str(), path.c_str()) != 0) {
            complain("datagen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        reportChunk(s, chunk, worker, tally, records.size(), seconds);
    }
    return 0;
}

}  // namespace

// Pads the index to six digits, as in chunk-000007.bin for 7; an index with more digits gives a
// longer name. countChunks relies on the prefix and the extension.
std::string chunkPath(const std::string& directory, long long index) {
    char name[32];
    std::snprintf(name, sizeof name, "chunk-%06lld.bin", index);
    return (fs::path(directory) / name).string();
}

bool readDatagenWords(int count, const char* const* words, DatagenSettings& s, std::string& error) {
    if (count < 1 || words[0][0] == '\0') {
        error = "datagen needs an output directory";
        return false;
    }
    s.directory = words[0];
    // Names and values come in pairs, so a name in last place lacks its value. A name given twice
    // keeps the later value, and an error leaves the settings read before it changed.
    for (int i = 1; i < count; i += 2) {
        const std::string name = words[i];
        if (i + 1 >= count) {
            error = "datagen: no value after " + name;
            return false;
        }
        long long v = 0;
        const char* text = words[i + 1];
        bool ok = true;
        // Each assignment stands behind && and runs only once its value has passed the check. The
        // comma then yields true whatever was assigned, so that seed 0 is accepted.
        if (name == "games")
            ok = readNumber(text, 1, 1LL << 31, v) && (s.games = v, true);
        else if (name == "workers")
            ok = readNumber(text, 1, 256, v) && (s.workers = int(v), true);
        else if (name == "nodes")
            ok = readNumber(text, 100, 100000000, v) && (s.play.nodes = v, true);
        else if (name == "seed")
            ok = readNumber(text, 0, 1LL << 62, v) && (s.seed = std::uint64_t(v), true);
        else if (name == "chunk")
            ok = readNumber(text, 1, 100000, v) && (s.chunkGames = int(v), true);
        else if (name == "net")
            ok = text[0] != '\0' && (s.net = text, true);
        else if (name == "variant")
            ok = (std::strcmp(text, "crazyhouse") == 0 && (s.variant = Variant::Crazyhouse, true)) ||
                 (std::strcmp(text, "bughouse") == 0 && (s.variant = Variant::Bughouse, true));
        else {
            error = "datagen: unknown setting " + name + " (games, workers, nodes, seed, chunk, net, variant)";
            return false;
        }
        if (!ok) {
            error = "datagen: bad value for " + name + ": " + text;
            return false;
        }
    }
    return true;
}

int runDatagen(SearchContext& ctx, const DatagenSettings& s) {
    std::error_code error;
    // The error is not looked at, because what counts is whether the directory is there
    // afterwards, made now or earlier.
    fs::create_directories(s.directory, error);
    if (!fs::is_directory(s.directory)) {
        complain("datagen: cannot make the directory %s\n", s.directory.c_str());
        return 1;
    }
    const std::string lockPath = (fs::path(s.directory) / "datagen.lock").string();
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    // The lock belongs to the open file, so a datagen.lock left on disk blocks nobody by itself.
    // Forked workers inherit the descriptor, and the lock lasts until the last copy is closed.
    // Holding it is what allows the .part files to be removed below, as no other run can then be
    // writing one.
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        complain("datagen: %s is in use by another run\n", s.directory.c_str());
        if (lock >= 0) ::close(lock);
        return 1;
    }
    // Must come before manifestText, which reads the net's name and checksum from the slot, and
    // before the fork, so that the workers inherit the net.
    if (!useRunEvaluation(s)) {
        ::close(lock);
        return 1;
    }
    const fs::path manifest = fs::path(s.directory) / "datagen.cfg";
    const std::string wanted = manifestText(s);
    if (fs::exists(manifest)) {
        const std::string made = readFile(manifest);
        // Another variant would fail the comparison of the whole text as well; testing it first
        // gives the clearer message.
        if (manifestVariant(made) != s.variant) {
            complain("datagen: %s holds %s games; a %s run cannot go on in it\n", s.directory.c_str(),
                     variantName(manifestVariant(made)), variantName(s.variant));
            ::close(lock);
            return 1;
        }
        if (made != wanted) {
            complain("datagen: %s was made with other settings (see %s)\n", s.directory.c_str(), manifest.string().c_str());
            ::close(lock);
            return 1;
        }
    } else {
        // The temporary stream closes at the end of the statement, so the manifest is written out
        // before a chunk is claimed.
        std::ofstream(manifest, std::ios::binary) << wanted;
    }
    // Chunks a stopped run left half-written are played again.
    for (const auto& entry : fs::directory_iterator(s.directory, error))
        if (entry.path().extension() == ".part") fs::remove(entry.path(), error);

    // Done before the fork, so that the workers start from the same state.
    pinSelfPlaySettings();
    // Rounds up to whole chunks: 1050 games at 100 a chunk give (1050 + 99) / 100 = 11.
    const long long chunks = (s.games + s.chunkGames - 1) / s.chunkGames;
    const DirectoryTotals before = countChunks(s.directory);
    // The joined net name is a temporary that lives until this call has returned, so its c_str
    // stays valid throughout.
    say(s, "datagen: %s, %sseed %llu, %lld nodes a move, %s, %lld chunks of %d games (%lld there, %lld positions), "
        "%d workers\n",
        s.directory.c_str(), s.variant == Variant::Bughouse ? "bughouse, " : "", (unsigned long long)s.seed, s.play.nodes,
        s.net.empty() ? "evaluation by hand" : ("net " + nnue::networkSource(runSlot(s))).c_str(), chunks, s.chunkGames,
        before.chunks, before.positions, s.workers);
    int status = 0;
    if (s.workers == 1) {
        status = runWorker(ctx, s, chunks, 0);
    } else {
        // fork copies unwritten stdio buffers; emptying them first keeps a worker from writing the
        // same text again.
        std::fflush(nullptr);
        std::vector<pid_t> children;
        for (int w = 0; w < s.workers; ++w) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // A worker ends with the run that started it.
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                // The signal comes only if the parent dies after the prctl. If it died earlier,
                // the worker already belongs to process 1 and ends here.
                if (::getppid() == 1) ::_exit(1);
                ::_exit(runWorker(ctx, s, chunks, w));
            }
            if (pid < 0) {
                // No more workers are started, but those already running are waited for and can
                // still play the remaining chunks; the run returns 1 all the same.
                complain("datagen: cannot start worker %d: %s\n", w, std::strerror(errno));
                status = 1;
                break;
            }
            children.push_back(pid);
        }
        for (const pid_t pid : children) {
            int childStatus = 0;
            // A signal may break off the wait, which is then repeated for the same child.
            while (::waitpid(pid, &childStatus, 0) < 0 && errno == EINTR) {
            }
            // A worker killed by a signal has no exit code, so WIFEXITED is tested first.
            if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) status = 1;
        }
    }
    // Counted from the files, since the workers' tallies stay in their own processes.
    const DirectoryTotals after = countChunks(s.directory);
    say(s, "datagen: %s %s: %lld positions in %lld chunks\n", s.directory.c_str(), status == 0 ? "done" : "stopped",
        after.positions, after.chunks);
    ::close(lock);
    return status;
}
