// The helper pool: its threads, their contexts and the root they search.
#include "search/threads.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "search/root.h"
#include "search/timecontrol.h"
#include "tables/tt.h"

namespace {

// A pool used against its rules: the process ends with a message rather
// than let a helper search a root or count nodes that are being rewritten.
[[noreturn]] void poolFault(const char* what) {
    std::fprintf(stderr, "quillmoor: %s\n", what);
    std::abort();
}

}  // namespace

class HelperPool {
public:
    explicit HelperPool(int count);
    ~HelperPool();
    HelperPool(const HelperPool&) = delete;
    HelperPool& operator=(const HelperPool&) = delete;

    int size() const { return int(helpers.size()); }
    // A new root, and every count back to 0 before a helper wakes. Only
    // while every helper is idle (else a fault).
    void start(const SearchContext& main, const Move* list, int n);
    // The root of the last start again, the counts going on. Only while
    // every helper is idle (else a fault).
    void restart();
    void stop();
    // Whether a search has started the helpers and not yet ended them
    // (paused helpers count as active).
    bool active = false;
    // The pauses of the search the last start began (HelpersPaused).
    int pauses = 0;
    long long nodes() const;
    bool idle();

private:
    struct Helper {
        std::unique_ptr<SearchContext> ctx;
        std::thread thread;
    };
    void run(int index);
    void wakeAll();
    void requireIdle(const char* what);

    std::vector<Helper> helpers;
    // The root: written by the main thread only while every helper is idle,
    // read by the helpers as they start.
    std::unique_ptr<Board> root;
    Move rootMoves[kMoveListSize] = {};
    int rootMoveCount = 0;
    const SearchProfile* profile = nullptr;
    bool selective = true;
    Holdings assumedHands = {};

    std::mutex mutex;
    std::condition_variable wake, allIdle;
    unsigned long long generation = 0;  // one more for every start
    int busy = 0;
    bool quitting = false;
    // From the wake to the moment all are idle again: the table is shared.
    bool sharingTable = false;
};

HelperPool::HelperPool(int count) : root(std::make_unique<Board>()) {
    // Every context first: the threads index the vector, which must not move.
    helpers.resize(std::size_t(count));
    for (Helper& h : helpers) {
        h.ctx = std::make_unique<SearchContext>();
        h.ctx->pollsInput = false;
    }
    for (int i = 0; i < count; ++i) helpers[std::size_t(i)].thread = std::thread(&HelperPool::run, this, i);
}

HelperPool::~HelperPool() {
    // A helper looks at `quitting` only between searches, so a running search has to end before
    // the join.
    stop();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    wake.notify_all();
    for (Helper& h : helpers) h.thread.join();
}

void HelperPool::requireIdle(const char* what) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (busy != 0) poolFault(what);
}

void HelperPool::start(const SearchContext& main, const Move* list, int n) {
    requireIdle("helpers given a new root while they search");
    // Counted from here: a poll that reads them before a helper has woken
    // finds this search's nodes, not the last one's.
    for (Helper& h : helpers) h.ctx->counters = NodeCounters{};
    pauses = 0;
    main.board.copyBoard(*root);
    std::memcpy(rootMoves, list, sizeof(Move) * std::size_t(n));
    rootMoves[n] = kNoMove;
    rootMoveCount = n;
    profile = main.profile;
    selective = main.strong.selective;
    std::memcpy(assumedHands, main.assumedHands, sizeof assumedHands);
    active = true;
    wakeAll();
}

void HelperPool::restart() {
    requireIdle("helpers woken again while they search");
    wakeAll();
}

void HelperPool::wakeAll() {
    for (Helper& h : helpers) h.ctx->signals.stopSearch = false;
    if (!sharingTable) ttShareBegin();
    sharingTable = true;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        busy = size();
    }
    wake.notify_all();
}

void HelperPool::stop() {
    for (Helper& h : helpers) h.ctx->signals.stopSearch = true;
    {
        std::unique_lock<std::mutex> lock(mutex);
        allIdle.wait(lock, [this] { return busy == 0; });
    }
    if (sharingTable) ttShareEnd();
    sharingTable = false;
}

long long HelperPool::nodes() const {
    long long total = 0;
    for (const Helper& h : helpers) total += h.ctx->counters.searches + h.ctx->counters.quiesces;
    return total;
}

bool HelperPool::idle() {
    const std::lock_guard<std::mutex> lock(mutex);
    return busy == 0;
}

void HelperPool::run(int index) {
    SearchContext& ctx = *helpers[std::size_t(index)].ctx;
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return quitting || generation != seen; });
        if (quitting) return;
        seen = generation;
        lock.unlock();

        root->copyBoard(ctx.board);
        std::memcpy(ctx.stack.moves[0], rootMoves, sizeof(Move) * std::size_t(rootMoveCount + 1));
        ctx.root.moveCount = rootMoveCount;
        ctx.profile = profile;
        ctx.strong.selective = selective;
        std::memcpy(ctx.assumedHands, assumedHands, sizeof assumedHands);
        ctx.times.allotted = kNoTimeLimit;
        helperRootSearch(ctx, index + 1);

        lock.lock();
        if (--busy == 0) allIdle.notify_all();
    }
}

// The delete stands here because HelperPool is a complete type only in this file, and its
// destructor has to run to join the threads.
void HelperPoolDeleter::operator()(HelperPool* pool) const { delete pool; }

int searchThreads(const SearchContext& main) { return 1 + (main.helpers ? main.helpers->size() : 0); }

void followThreadCount(SearchContext& main) {
    const int wanted = mode().threads - 1;
    if (wanted == searchThreads(main) - 1 || searchRunning(main) || (main.helpers && main.helpers->active)) return;
    // The pool is rebuilt whole: going from 4 threads to 6 joins the 3 old helpers, then makes 5
    // new ones with new contexts.
    main.helpers.reset();
    if (wanted > 0) main.helpers.reset(new HelperPool(wanted));
}

void startHelpers(SearchContext& main, const Move* list, int n) {
    if (main.helpers && n > 0) main.helpers->start(main, list, n);
}

void stopHelpers(SearchContext& main) {
    if (!main.helpers) return;
    main.helpers->stop();
    // Cleared only after the wait, since followThreadCount may replace the pool once it is
    // inactive.
    main.helpers->active = false;
}

long long helperNodes(const SearchContext& main) { return main.helpers ? main.helpers->nodes() : 0; }

bool helpersIdle(const SearchContext& main) { return !main.helpers || main.helpers->idle(); }

int helperPauses(const SearchContext& main) { return main.helpers ? main.helpers->pauses : 0; }

HelpersPaused::HelpersPaused(SearchContext& main) : main(main), paused(main.helpers && main.helpers->active) {
    if (!paused) return;
    main.helpers->stop();
    ++main.helpers->pauses;
}

HelpersPaused::~HelpersPaused() {
    // The pool is looked up again because the command may have ended the search or removed the
    // helpers meanwhile.
    if (!paused || !main.helpers || !main.helpers->active) return;
    // The helpers are already idle here, so ending the search needs only the flag.
    if (main.signals.stopSearch)
        main.helpers->active = false;
    else
        main.helpers->restart();
}
