// The learn table: lookup for the root search, learning from a game result,
// and the learn file.
#include "tables/learn.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "notation/game.h"
#include "core/console.h"
#include "core/settings.h"
#include "tables/tt.h"

void (*learnSaveMidpointHook)() = nullptr;

namespace {

constexpr auto kTemporaryFile = joinText(kLearnFileName, ".tmp");
constexpr const auto& kTemporaryName = kTemporaryFile.text;

std::uint32_t keyLowOf(std::uint64_t key) { return std::uint32_t(key >> 16); }
std::uint16_t keyHighOf(std::uint64_t key) { return std::uint16_t(key >> 48); }

LearnEntry& slotOf(const Board& board) { return learnTables[board.sideToMove & 1][board.hashKey & kLearnMask]; }

bool holds(const LearnEntry& e, std::uint64_t key) {
    return e.keyLow == keyLowOf(key) && e.keyHigh == keyHighOf(key);
}

// One file record <-> one entry, little-endian whatever the host's order.
void encodeRecord(const LearnEntry& e, unsigned char* out) {
    const std::uint16_t value = std::uint16_t(e.value);
    out[0] = e.reserved0[0];
    out[1] = e.reserved0[1];
    out[2] = std::uint8_t(value);
    out[3] = std::uint8_t(value >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = std::uint8_t(e.keyLow >> (8 * i));
    out[8] = std::uint8_t(e.keyHigh);
    out[9] = std::uint8_t(e.keyHigh >> 8);
    std::memcpy(out + 10, e.reserved1, 6);
}

void decodeRecord(const unsigned char* in, LearnEntry& e) {
    e.reserved0[0] = in[0];
    e.reserved0[1] = in[1];
    e.value = std::int16_t(std::uint16_t(in[2] | in[3] << 8));
    e.keyLow = std::uint32_t(in[4]) | std::uint32_t(in[5]) << 8 | std::uint32_t(in[6]) << 16 |
               std::uint32_t(in[7]) << 24;
    e.keyHigh = std::uint16_t(in[8] | in[9] << 8);
    std::memcpy(e.reserved1, in + 10, 6);
}

// The save and SIGTERM meet here. The handler may run on either thread, so the
// state is one lock-free atomic: a SIGTERM during a save only marks itself
// pending, and the save's end delivers it; a SIGTERM at any other time claims
// the state so that no save can start while the process dies.
enum : int { kIdle, kSaving, kSavingTermPending, kTerminating };
std::atomic<int> saveState{kIdle};
bool guardInstalled = false;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

void endBySigterm() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTERM, &dfl, nullptr);
    raise(SIGTERM);
}

void onSigterm(int) {
    const int savedErrno = errno;
    for (;;) {
        int state = saveState.load();
        if (state == kIdle) {
            if (saveState.compare_exchange_strong(state, kTerminating)) {
                // SIGTERM is blocked inside its handler: the raised one is
                // delivered with the default action as soon as we return.
                endBySigterm();
                break;
            }
        } else if (state == kSaving) {
            if (saveState.compare_exchange_strong(state, kSavingTermPending)) break;
        } else {
            break;
        }
    }
    errno = savedErrno;
}

void reportSaveFailure(const char* what, int error) {
    outputf("Could not save the learn file %s (%s: %s)\n", kLearnFileName, what, std::strerror(error));
}

// Writes every record pair to the temporary file and makes it durable.
int writeTemporaryFile() {
    std::FILE* f = std::fopen(kTemporaryName, "wb");
    if (!f) {
        reportSaveFailure("cannot create temporary file", errno);
        return -1;
    }
    int error = 0;
    unsigned char pair[32];
    for (int i = 0; i < kLearnEntries && error == 0; ++i) {
        encodeRecord(learnTables[0][i], pair);
        encodeRecord(learnTables[1][i], pair + 16);
        if (std::fwrite(pair, 1, sizeof pair, f) != sizeof pair) error = errno ? errno : EIO;
        if (i == kLearnEntries / 2 && learnSaveMidpointHook) learnSaveMidpointHook();
    }
    if (error == 0 && std::fflush(f) != 0) error = errno ? errno : EIO;
    if (error == 0 && fsync(fileno(f)) != 0) error = errno;
    if (std::fclose(f) != 0 && error == 0) error = errno ? errno : EIO;
    if (error != 0) {
        reportSaveFailure("write failed", error);
        std::remove(kTemporaryName);
        return -1;
    }
    return 0;
}

}  // namespace

int learnProbe(const Board& board) {
    if (!mode().learning || !board.isCrazyhouse() || !learnTables[0]) return 0;
    const LearnEntry& e = slotOf(board);
    return holds(e, board.hashKey) ? e.value / 10 : 0;
}

void learnFromResult(int a) {
    // A result that contradicts the decisive score the search had seen
    // teaches only a third as much.
    const int h = learnHorizon;
    if ((h > 0 && a < 0) || (h < 0 && a > 0)) a /= 3;
    if (h < 0) learnHorizon = -h;
    if (learnHorizon == 0) learnHorizon = gameBoard.gamePly();
    const int g = learnHorizon;
    // With a horizon of ply 1 there is nothing to shrink towards (and g / 2
    // would be a division by zero).
    const int shrinkDivisor = -(g / 2);

    // takeBack refuses at the game's first position, which ends the walk
    // whichever side moved first.
    while (takeBack() == 0) {
        ttAgeBy(-1);
        if (gameBoard.gamePly() > g || gameBoard.sideToMove == gameBoard.engineColour) continue;
        if (learnTables[0]) {
            LearnEntry& e = slotOf(gameBoard);
            e.keyLow = keyLowOf(gameBoard.hashKey);
            e.keyHigh = keyHighOf(gameBoard.hashKey);
            e.value = std::int16_t(std::uint16_t(std::uint16_t(e.value) + std::uint16_t(a)));
        }
        if (shrinkDivisor != 0) a += a / shrinkDivisor;
    }

    if (!learnTables[0]) return;
    // Aging: old lessons fade by one percent per learned game.
    for (int i = 0; i < kLearnEntries; ++i) {
        LearnEntry& w = learnTables[0][i];
        LearnEntry& b = learnTables[1][i];
        if (w.value == 0 && b.value == 0) continue;
        w.value = std::int16_t(w.value - w.value / 100);
        b.value = std::int16_t(b.value - b.value / 100);
    }
}

int saveLearnFile() {
    if (!learnTables[0]) return -1;
    // Guard every save even if start-up did not install the handler.
    if (!guardInstalled) installLearnSaveGuard();
    int state = kIdle;
    // A SIGTERM already claimed the process: it is ending, do not start.
    if (!saveState.compare_exchange_strong(state, kSaving)) return -1;

    int result = writeTemporaryFile();
    if (result == 0 && std::rename(kTemporaryName, kLearnFileName) != 0) {
        reportSaveFailure("cannot replace the file", errno);
        std::remove(kTemporaryName);
        result = -1;
    }

    if (saveState.exchange(kIdle) == kSavingTermPending) endBySigterm();
    return result;
}

void loadLearnFile() {
    if (!learnTables[0]) return;
    std::FILE* f = std::fopen(kLearnFileName, "rb");
    if (!f) {
        // Only a file that is not there is created; one that exists but cannot
        // be read is left alone rather than replaced by the current tables.
        if (errno != ENOENT) {
            outputf("Could not read the learn file %s (%s)\n", kLearnFileName, std::strerror(errno));
            return;
        }
        if (saveLearnFile() != 0) return;
        output("Created empty learn file.\n\n");
        f = std::fopen(kLearnFileName, "rb");
        if (!f) return;
    }
    // Whole records only, at most the table's size: a short file fills the
    // entries it holds, a longer one is read up to the table's end.
    unsigned char record[16];
    for (int i = 0; i < kLearnEntries; ++i) {
        bool complete = true;
        for (int side = 0; side < 2 && complete; ++side) {
            if (std::fread(record, 1, sizeof record, f) != sizeof record)
                complete = false;
            else
                decodeRecord(record, learnTables[side][i]);
        }
        if (!complete) break;
    }
    std::fclose(f);
}

void installLearnSaveGuard() {
    guardInstalled = true;
    struct sigaction action {};
    action.sa_handler = onSigterm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}
