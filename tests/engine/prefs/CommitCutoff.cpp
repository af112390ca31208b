/*
 * Counts SQLite commits and refuses those past a limit, through an auto extension that puts a
 * commit hook on each connection opened while it is registered; the budget is one static shared by
 * all the hooks.
 */
#include "CommitCutoff.h"

#include <sqlite3.h>

#include <cassert>

namespace rc::test {
namespace {

struct Budget {
    bool armed = false;
    int allowed = 0;
    int committed = 0;
    int refused = 0;
};

Budget& budget() {
    static Budget b;
    return b;
}

// A non-zero return turns the commit into a rollback.
int onCommit(void*) {
    Budget& b = budget();
    // A connection opened under a cutoff keeps its hook afterwards, so a disarmed budget must let
    // commits pass.
    if (!b.armed) return 0;
    if (b.committed < b.allowed) {
        ++b.committed;
        return 0;
    }
    ++b.refused;
    return 1;
}

int installHook(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, onCommit, nullptr);
    return SQLITE_OK;
}

}  // namespace

CommitCutoff::CommitCutoff(int allowed) {
    Budget& b = budget();
    assert(!b.armed && "one CommitCutoff at a time");
    b = Budget{true, allowed, 0, 0};
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(installHook));
}

CommitCutoff::~CommitCutoff() {
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(installHook));
    budget().armed = false;
}

int CommitCutoff::committed() const { return budget().committed; }
int CommitCutoff::refused() const { return budget().refused; }

}  // namespace rc::test
