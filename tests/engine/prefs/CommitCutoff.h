// Cuts the preference store's commits off after a count, as a process killed between two saves would.
#pragma once

#include <filesystem>

namespace rc::test {

// While one lives, every SQLite connection the process opens (PlayerPrefs::Open's among them)
// lets `allowed` commits through and then turns each further one into a rollback: the file holds
// exactly what a crash after that many saves would leave. Reopen the store to read it back.
// One at a time.
class CommitCutoff {
public:
    explicit CommitCutoff(int allowed);
    ~CommitCutoff();
    CommitCutoff(const CommitCutoff&) = delete;
    CommitCutoff& operator=(const CommitCutoff&) = delete;

    // Commits let through so far, and those refused.
    int committed() const;
    int refused() const;
};

}  // namespace rc::test
