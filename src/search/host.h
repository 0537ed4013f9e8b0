// The engine around a search, as the search sees it: one interface in place
// of hooks installed in a set order. The front end implements it and wires
// it into the search context once, at start-up; a context without a host
// (tests of the search alone) is timed by the game's clock.
#pragma once

struct SearchContext;
struct SearchInfo;

class SearchHost {
public:
    // Asked at every polling pass: true stops the search now running. The
    // front end decides, since its limits differ (UCI's movetime, infinite
    // and ponder searches; xboard's clock through timeIsUp of the time
    // control).
    virtual bool timeIsUp(const SearchContext& ctx) = 0;
    // Every line the search has for the outside: its thinking lines, the
    // analysis status line and its result (search/report.h).
    virtual void report(const SearchInfo& info) = 0;
    // Whether every thinking line goes out: the engine's own dialect drops
    // a line that comes within 20 ms of the last outside analysis.
    virtual bool wantsEveryLine() const { return false; }

protected:
    ~SearchHost() = default;
};
