// What happens to the player's file when it is damaged, foreign, or cannot be written.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <random>
#include <thread>

#include "CommitCutoff.h"
#include "PrefsFixture.h"

namespace rc::test {
namespace {

// Changes the file through a plain SQLite connection, behind the back of PlayerPrefs. A failed
// ASSERT returns from this helper only, so the caller carries on unless it checks for failures
// itself.
void RawExec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // Copied before the buffer is freed; err stays null when the statements succeed.
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    // Checked last, because a failed ASSERT returns at once and would skip the free and the close
    // above.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The generator's sequence is fixed by the standard, so one seed gives the same bytes on every run
// and a failing case can be repeated.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// A healthy store of a few pages, closed (so the WAL is folded into the file).
std::string MakeValidStore(const fs::path& file) {
    EXPECT_TRUE(PlayerPrefs::Open(file));
    // These 200 numbers and the one string below make the 201 entries that the skipped-rows test
    // counts.
    for (int i = 0; i < 200; ++i) PlayerPrefs::SetInt("mission_" + std::to_string(i), i);
    PlayerPrefs::SetString("ovo.cache", RandomBytes(64 * 1024, 3));
    EXPECT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    // The callers go on to damage the main file alone; a WAL left beside it could still hold good
    // pages and would blur what is being tested.
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
    return ReadBytes(file);
}

// One way to spoil the player's file: make leaves the damaged thing at the given path. The name
// becomes part of the test's name, so it may hold only letters, digits and underscores.
struct BadFile {
    const char* name;
    std::function<void(const fs::path&)> make;
    // Set when make also writes the -wal and -shm companions, which must then move aside along
    // with the main file.
    bool withWal = false;
};

void Truncate(const fs::path& file, std::uintmax_t size) { fs::resize_file(file, size); }

const BadFile kBadFiles[] = {
    {"truncated_to_10_bytes", [](const fs::path& f) { MakeValidStore(f), Truncate(f, 10); }},
    {"truncated_to_100_bytes", [](const fs::path& f) { MakeValidStore(f), Truncate(f, 100); }},
    {"truncated_to_half", [](const fs::path& f) { Truncate(f, MakeValidStore(f).size() / 2); }},
    {"zeroed", [](const fs::path& f) { WriteBytes(f, std::string(MakeValidStore(f).size(), '\0')); }},
    {"random_bytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(8192, 1)); }},
    {"text_file", [](const fs::path& f) { WriteBytes(f, "stars=12\ncar=Car2\n"); }},
    {"header_then_garbage",
     [](const fs::path& f) {
         // The first 100 bytes are SQLite's database header, so the file looks genuine until its
         // pages are read.
         const std::string good = MakeValidStore(f);
         WriteBytes(f, good.substr(0, 100) + RandomBytes(good.size() - 100, 2));
     }},
    {"pages_scrambled_in_the_middle",
     [](const fs::path& f) {
         // Overwrites bytes 4096 to 12287 and keeps the length, so the header and the file size
         // still look right.
         std::string bytes = MakeValidStore(f);
         const std::string noise = RandomBytes(8192, 5);
         bytes.replace(4096, noise.size(), noise);
         WriteBytes(f, bytes);
     }},
    {"another_programs_database",
     [](const fs::path& f) { RawExec(f, "CREATE TABLE scores(id INTEGER, name TEXT); INSERT INTO scores VALUES(1,'x');"); }},
    {"prefs_table_with_other_columns",
     [](const fs::path& f) { RawExec(f, "CREATE TABLE prefs(name TEXT, val TEXT); INSERT INTO prefs VALUES('a','b');"); }},
    {"newer_schema_version", [](const fs::path& f) { MakeValidStore(f), RawExec(f, "PRAGMA user_version = 2;"); }},
    {"random_bytes_with_wal_and_shm",
     [](const fs::path& f) {
         WriteBytes(f, RandomBytes(4096, 8));
         WriteBytes(f.string() + "-wal", RandomBytes(5000, 9));
         WriteBytes(f.string() + "-shm", RandomBytes(32768, 10));
     },
     true},
    {"a_folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }

class PlayerPrefsBadFile : public PrefsFixture, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PlayerPrefsBadFile, IsMovedAsideAndTheStoreStartsEmpty) {
    // The makers write straight to the path, and some of them do not go through PlayerPrefs::Open,
    // so the folder has to exist first.
    fs::create_directories(file_.parent_path());
    GetParam().make(file_);
    // Stops here if the bad file could not be made, since the checks below would then judge
    // something else.
    ASSERT_FALSE(::testing::Test::HasFailure());
    const bool isFolder = fs::is_directory(file_);
    // Read before Open, which moves the file away. A folder has no bytes to compare, so a marker
    // inside it is checked instead.
    const std::string original = isFolder ? "" : ReadBytes(file_);
    const std::string originalWal = GetParam().withWal ? ReadBytes(file_.string() + "-wal") : "";
    // Some makers open a real store first; only warnings from the Open under test should count.
    warnings_.clear();

    ASSERT_TRUE(PlayerPrefs::Open(file_));
    EXPECT_TRUE(PlayerPrefs::All().empty());
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("moved aside"), std::string::npos) << warnings_[0];
    EXPECT_EQ(warnings_[0].find('\n'), std::string::npos) << "one line: " << warnings_[0];

    // Exactly one moved-aside file, byte for byte the player's original.
    std::vector<fs::path> aside;
    for (const auto& p : FilesContaining(".corrupt-")) {
        // The companions carry the same marker in their names, so they are left out to count main
        // files only.
        const std::string name = p.filename().string();
        if (!name.ends_with("-wal") && !name.ends_with("-shm")) aside.push_back(p);
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(aside[0].filename().string().starts_with("prefs.sqlite.corrupt-")) << aside[0];
    EXPECT_NE(warnings_[0].find(aside[0].filename().string()), std::string::npos) << warnings_[0];
    if (isFolder)
        EXPECT_TRUE(fs::exists(aside[0] / "inside"));
    else
        EXPECT_EQ(ReadBytes(aside[0]), original);
    if (GetParam().withWal) {
        EXPECT_EQ(ReadBytes(aside[0].string() + "-wal"), originalWal);
        EXPECT_TRUE(fs::exists(aside[0].string() + "-shm"));
    }

    // The fresh store at the player's path works normally from here on.
    PlayerPrefs::SetInt("stars", 4);
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 4);
    // Still the one warning from the first Open: the fresh store must reopen without complaint.
    EXPECT_EQ(warnings_.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerPrefsBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

using PlayerPrefsFile = PrefsFixture;

TEST_F(PlayerPrefsFile, UnreadableRowsAreSkippedAndTheRestKept) {
    MakeValidStore(file_);
    // Keys are stored as blobs, so x'6B31' is k1 and so on to k6. Each row breaks one rule:
    // 1099511627776 is 2^40 and 4294967296 is 2^32, both too large for 32 bits.
    RawExec(file_,
            "INSERT INTO prefs VALUES(x'6B31', 9, 1);"                 // unknown kind
            "INSERT INTO prefs VALUES(x'6B32', 0, 'text');"            // int kind, text value
            "INSERT INTO prefs VALUES('k3', 0, 1);"                    // key stored as text
            "INSERT INTO prefs VALUES(x'6B34', 1, 1099511627776);"     // float bits out of range
            "INSERT INTO prefs VALUES(x'6B35', 0, 4294967296);"        // int out of range
            "INSERT INTO prefs VALUES(x'6B36', 2, 12);");              // string kind, integer value
    warnings_.clear();
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("skipped 6"), std::string::npos) << warnings_[0];
    EXPECT_EQ(PlayerPrefs::All().size(), 201u);
    EXPECT_EQ(PlayerPrefs::GetInt("mission_199"), 199);
    for (const char* bad : {"k1", "k2", "k3", "k4", "k5", "k6"}) EXPECT_FALSE(PlayerPrefs::HasKey(bad)) << bad;
    EXPECT_TRUE(FilesContaining(".corrupt-").empty()) << "a readable file stays where it is";

    // Writing a skipped key replaces its bad row.
    PlayerPrefs::SetInt("k1", 11);
    ASSERT_TRUE(PlayerPrefs::Save());
    warnings_.clear();
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("k1"), 11);
    ASSERT_EQ(warnings_.size(), 1u);
    // Six bad rows less the one just replaced; saving must leave the other five as they were.
    EXPECT_NE(warnings_[0].find("skipped 5"), std::string::npos) << warnings_[0];
}

// The first start killed while it creates the file, after any number of its commits: the next
// start finds a store it can use and moves nothing aside.
TEST_F(PlayerPrefsFile, FirstStartKilledWhileCreatingTheFileLeavesOneTheNextStartUses) {
    for (int allowed = 0; allowed <= 3; ++allowed) {
        SCOPED_TRACE("commits let through: " + std::to_string(allowed));
        // Each round begins with no folder at all, so every one is a true first start.
        fs::remove_all(file_.parent_path());
        warnings_.clear();
        {
            // The block ends the cutoff before the next Open, which must be free to commit. The
            // results inside are ignored, because a refused commit may make Open fail.
            CommitCutoff cut(allowed);
            PlayerPrefs::Open(file_);
            PlayerPrefs::Close();
        }
        ASSERT_TRUE(PlayerPrefs::Open(file_));
        EXPECT_TRUE(FilesContaining(".corrupt-").empty());
        PlayerPrefs::SetInt("stars", 3);
        ASSERT_TRUE(PlayerPrefs::Save());
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("stars"), 3);
        PlayerPrefs::Close();
    }
}

// Another program holding the file while the game opens it (a second copy of the game, a backup
// reading it): a lock that goes within a moment is waited for; one that stays leaves the store
// in memory for this run. Either way the file is the player's career and is never moved aside.
TEST_F(PlayerPrefsFile, FileHeldByAnotherConnectionIsWaitedForAndNeverMovedAside) {
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    PlayerPrefs::SetInt("stars", 42);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    struct Case {
        const char* name;
        int holdMs;  // how long the other connection keeps the file locked
        bool opens;
    };
    // The two times bracket how long Open waits: it must outlast 200 ms and give up before 1500
    // ms.
    const Case cases[] = {{"let go after 200 ms", 200, true}, {"held throughout", 1500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings_.clear();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file_.string().c_str(), &other), SQLITE_OK);
        // Exclusive locking keeps even readers out, WAL or not.
        ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Captures other and c by reference, so the thread must be joined before this round of the
        // loop ends.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            // In exclusive locking mode a commit keeps the file lock; closing the connection is
            // what gives it up.
            sqlite3_close(other);
        });
        const bool opened = PlayerPrefs::Open(file_);
        EXPECT_EQ(opened, c.opens);
        if (opened) {
            EXPECT_EQ(PlayerPrefs::GetInt("stars"), 42);
            EXPECT_TRUE(warnings_.empty());
        } else {
            ASSERT_EQ(warnings_.size(), 1u);
            EXPECT_NE(warnings_[0].find("in use"), std::string::npos) << warnings_[0];
            // Values can still be set in memory, but Save must not claim they reached the file.
            EXPECT_FALSE(PlayerPrefs::Save());
        }
        // Waits until the lock is surely gone, so that the Open below tests the file's contents
        // and not the timing.
        release.join();
        PlayerPrefs::Close();
        EXPECT_TRUE(FilesContaining(".corrupt-").empty());
        ASSERT_TRUE(PlayerPrefs::Open(file_));
        EXPECT_EQ(PlayerPrefs::GetInt("stars"), 42);
        PlayerPrefs::Close();
    }
}

TEST_F(PlayerPrefsFile, FolderThatCannotBeCreatedFallsBackToMemory) {
    // A plain file with the folder's name makes creating the folder impossible, even for root.
    WriteBytes(file_.parent_path(), "a file where the data folder should be");
    EXPECT_FALSE(PlayerPrefs::Open(file_));
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_EQ(warnings_.size(), 1u);
    PlayerPrefs::SetInt("stars", 2);
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 2);
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(ReadBytes(file_.parent_path()), "a file where the data folder should be");
}

TEST_F(PlayerPrefsFile, ReadOnlyFolderFallsBackToMemory) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes through permission bits";
    fs::create_directories(file_.parent_path());
    // The folder can be listed and entered, but nothing new can be created in it.
    fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(PlayerPrefs::Open(file_));
    EXPECT_FALSE(PlayerPrefs::IsOpen());
    EXPECT_EQ(warnings_.size(), 1u);
    // Gives write permission back so that the folder can be cleaned up afterwards.
    fs::permissions(file_.parent_path(), fs::perms::owner_all);
}

// Removing only the database, or it with its companions, while the game runs.
class PlayerPrefsFileRemoved : public PrefsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(PlayerPrefsFileRemoved, NextSaveRecreatesItWithEverything) {
    const bool withCompanions = GetParam();
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    PlayerPrefs::SetInt("stars", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    // On POSIX the open connection keeps writing to the unlinked file, so a save could seem to
    // succeed with nothing left at the path; the store has to notice.
    fs::remove(file_);
    if (withCompanions) {
        fs::remove(file_.string() + "-wal");
        fs::remove(file_.string() + "-shm");
    }
    PlayerPrefs::SetInt("car", 2);
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    // Not set again since its save, so writing only the changed keys would lose it.
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 5) << "saved before the file vanished";
    EXPECT_EQ(PlayerPrefs::GetInt("car"), 2);
    EXPECT_TRUE(warnings_.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerPrefsFileRemoved, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "with_wal_and_shm" : "database_only"; });

TEST_F(PlayerPrefsFile, FailingSaveKeepsValuesAndRetries) {
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    PlayerPrefs::SetInt("stars", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    // The data folder is replaced by a plain file: nothing can be written there.
    fs::remove_all(file_.parent_path());
    WriteBytes(file_.parent_path(), "blocker");
    PlayerPrefs::SetInt("car", 2);
    EXPECT_FALSE(PlayerPrefs::Save());
    // The second failure must stay quiet: the count below allows one warning for both.
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(warnings_.size(), 1u) << "one warning when saving starts failing";
    EXPECT_TRUE(PlayerPrefs::IsOpen());
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("car"), 2);

    // With the blocker gone there is still no folder, so this Save has to create it again as well
    // as the file.
    fs::remove(file_.parent_path());
    ASSERT_TRUE(PlayerPrefs::Save());
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("car"), 2);
}

// A full disk, made real with a file-size limit in a child process.
TEST_F(PlayerPrefsFile, DiskFullSaveFailsThenSucceedsOnceThereIsRoom) {
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    PlayerPrefs::SetInt("stars", 5);
    ASSERT_TRUE(PlayerPrefs::Save());
    // Closed before the fork, because an SQLite connection must not be carried into a child
    // process.
    PlayerPrefs::Close();
    // 1 MiB, four times the limit set below. It is made before the fork so that parent and child
    // compare against the same bytes.
    const std::string big = RandomBytes(1 << 20, 4);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child's test results would never reach the parent, so it reports through its exit code,
    // and _exit skips the parent's inherited cleanup and buffers.
    if (pid == 0) {
        // Writing past the limit raises this signal, which kills the process by default; when it
        // is ignored the write fails with an error, much as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        if (!PlayerPrefs::Open(file_)) _exit(10);
        // Only the soft limit is lowered, so the child can raise it again later without special
        // rights.
        rlimit limit{256 * 1024, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
        PlayerPrefs::SetString("ovo.cache", big);
        PlayerPrefs::SetInt("stars", 6);
        if (PlayerPrefs::Save()) _exit(12);
        // A failed save must leave the values readable in memory.
        if (PlayerPrefs::GetString("ovo.cache") != big || PlayerPrefs::GetInt("stars") != 6) _exit(13);
        limit.rlim_cur = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(14);
        // Nothing is set again in between, so the failed changes must still be waiting to be
        // written.
        if (!PlayerPrefs::Save()) _exit(15);
        PlayerPrefs::Close();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "child died with signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10 open, 12 save reported success on a full disk, 13 values lost, "
                                         "15 retry failed";
    ASSERT_TRUE(PlayerPrefs::Open(file_));
    EXPECT_EQ(PlayerPrefs::GetInt("stars"), 6);
    EXPECT_EQ(PlayerPrefs::GetString("ovo.cache"), big);
    // The child's warnings went to its own copy of the list; this one covers the parent's two
    // opens.
    EXPECT_TRUE(warnings_.empty());
}

}  // namespace
}  // namespace rc::test
