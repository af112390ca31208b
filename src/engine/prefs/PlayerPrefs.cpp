#include "engine/prefs/PlayerPrefs.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include "engine/core/Log.h"

namespace rc {
namespace {

namespace fs = std::filesystem;

// Stored in the header so a foreign SQLite file at our path is told apart from ours.
constexpr int kApplicationId = 0x52435046;  // "RCPF"
constexpr int kSchemaVersion = 1;

// The kind column; the numbers are on disk, never renumber them.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

// Keys and strings are BLOBs so any byte (NUL, invalid UTF-8) survives, and keys compare by
// bytes exactly as std::string does. Floats are stored as their 32-bit pattern in an INTEGER:
// SQLite turns a NaN REAL into NULL, and the bit pattern round-trips every float exactly.
// One transaction: a process killed between the table and the header's marks would leave a file
// the next start takes for another program's database and moves aside.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs(key BLOB PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID;"
    "PRAGMA application_id = 1380143174;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(kApplicationId == 1380143174, "the literal in kCreateSchema must match");

using Table = std::map<std::string, PlayerPrefs::Value, std::less<>>;

struct Db {
    sqlite3* handle = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;

    ~Db() { close(); }
    void close() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(erase);
        sqlite3_finalize(eraseAll);
        upsert = erase = eraseAll = nullptr;
        if (handle) sqlite3_close_v2(handle);
        handle = nullptr;
    }
};

struct State {
    Table table;
    // Keys set or deleted since the last successful Save; a deleted key is absent from `table`.
    std::set<std::string, std::less<>> dirty;
    // DeleteAll (or a lost file) since the last Save: the next Save empties the file first.
    bool rewriteAll = false;
    bool lastSaveFailed = false;
    // Set between a successful Open and Close; `db.handle` may be null meanwhile when the file
    // was lost and could not be recreated yet.
    bool session = false;
    fs::path path;
    Db db;
};

State& state() {
    static State s;
    return s;
}

std::string errorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void markDirty(std::string_view key) {
    State& s = state();
    if (s.dirty.find(key) == s.dirty.end()) s.dirty.emplace(key);
}

template <class T>
void setValue(std::string_view key, T&& value) {
    State& s = state();
    auto it = s.table.find(key);
    if (it != s.table.end())
        it->second = std::forward<T>(value);
    else
        s.table.emplace(std::string(key), std::forward<T>(value));
    markDirty(key);
}

template <class T>
const T* findValue(std::string_view key) {
    const State& s = state();
    auto it = s.table.find(key);
    return it == s.table.end() ? nullptr : std::get_if<T>(&it->second);
}

// SQLite's integrity report spans several lines; the log gets one per event.
void warnOneLine(std::string message) {
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    Log::Warning("PlayerPrefs: " + message);
}

// --- Opening -----------------------------------------------------------------------------------

// Busy: another connection holds the file (a second copy of the game, a backup tool reading it,
// SQLite rebuilding the WAL index in another process), which says nothing about its contents.
enum class Verdict { Ok, Fresh, Bad, Busy };

struct Inspection {
    Verdict verdict = Verdict::Ok;
    std::string reason;
};

// SQLite reads a short or empty file as an empty database and would write its schema over the
// player's bytes, so anything that is not plainly a database is judged before SQLite sees it.
Inspection inspectFileBytes(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec || !fs::exists(st)) return {Verdict::Fresh, {}};
    if (!fs::is_regular_file(st)) return {Verdict::Bad, "not a regular file"};
    const auto size = fs::file_size(file, ec);
    if (ec) return {Verdict::Bad, "size unreadable: " + ec.message()};
    if (size == 0) return {Verdict::Fresh, {}};
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    char head[16] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head, sizeof head)) return {Verdict::Bad, "unreadable or truncated header"};
    if (std::memcmp(head, kMagic, sizeof head) != 0) return {Verdict::Bad, "not a database"};
    if (size < 512) return {Verdict::Bad, "truncated"};  // the smallest page SQLite writes
    return {Verdict::Ok, {}};
}

// How long Open waits for another connection to let go of the file before giving up on it.
constexpr int kOpenBusyTimeoutMs = 1000;

// A failure of `db`'s last call: Busy when the file was only locked, else Bad.
Inspection failedCall(sqlite3* db, std::string reason) {
    const int code = sqlite3_errcode(db) & 0xff;
    const bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    return {busy ? Verdict::Busy : Verdict::Bad, std::move(reason)};
}

bool pragmaInt(sqlite3* db, const char* sql, int& out) {
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    if (ok) out = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return ok;
}

// Integrity and schema of an opened file. quick_check reads every page once (about a
// millisecond for a thousand keys), which is cheap next to losing a career to a bad sector.
Inspection inspectDatabase(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) != SQLITE_OK)
        return failedCall(db, errorText(db));
    int rc = sqlite3_step(st);
    std::string result;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 0);
        result = text ? reinterpret_cast<const char*>(text) : "";
    } else {
        result = errorText(db);
    }
    if (rc != SQLITE_ROW) {
        Inspection failed = failedCall(db, "integrity check: " + result);
        sqlite3_finalize(st);
        return failed;
    }
    sqlite3_finalize(st);
    if (result != "ok") return {Verdict::Bad, "integrity check: " + result};

    int objects = 0, appId = 0, version = 0;
    if (!pragmaInt(db, "SELECT count(*) FROM sqlite_schema", objects) ||
        !pragmaInt(db, "PRAGMA application_id", appId) || !pragmaInt(db, "PRAGMA user_version", version))
        return failedCall(db, errorText(db));
    // A database without a single table holds nothing to lose (our own file killed before its
    // schema was committed looks like this).
    if (objects == 0) return {Verdict::Fresh, {}};
    if (appId != kApplicationId || version != kSchemaVersion)
        return {Verdict::Bad, "different schema (application_id " + std::to_string(appId) + ", version " +
                                  std::to_string(version) + ")"};
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        Inspection failed = failedCall(db, "different schema: " + errorText(db));
        sqlite3_finalize(st);
        return failed;
    }
    sqlite3_finalize(st);
    return {Verdict::Ok, {}};
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Renames the file and its companions to <file>.corrupt-<time>[-n] (+ -wal, -shm, -journal), so
// the set can still be opened together for a manual rescue. Returns the new name, or empty.
fs::path moveAside(const fs::path& file, std::string& error) {
    std::error_code ec;
    const std::string base = file.string() + ".corrupt-" + timestamp();
    fs::path aside = base;
    for (int n = 1; fs::exists(aside, ec) || fs::exists(aside.string() + "-wal", ec); ++n)
        aside = base + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return {};
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path companion = file.string() + suffix;
        if (fs::exists(companion, ec)) fs::rename(companion, aside.string() + suffix, ec);
    }
    return aside;
}

bool prepareStatements(Db& db) {
    return sqlite3_prepare_v3(db.handle, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1,
                              SQLITE_PREPARE_PERSISTENT, &db.upsert, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db.handle, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                              &db.erase, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db.handle, "DELETE FROM prefs", -1, SQLITE_PREPARE_PERSISTENT, &db.eraseAll,
                              nullptr) == SQLITE_OK;
}

// SQLite hands out a null pointer for an empty blob.
std::string columnBytes(sqlite3_stmt* st, int column) {
    const void* data = sqlite3_column_blob(st, column);
    const int size = sqlite3_column_bytes(st, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// Reads every row it can; rows of an unknown kind or a value of the wrong storage class are
// counted and left in the file untouched (a later version of the game may understand them).
bool loadRows(sqlite3* db, Table& out, int& skipped) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) != SQLITE_BLOB || sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
            ++skipped;
            continue;
        }
        std::string key = columnBytes(st, 0);
        const sqlite3_int64 kind = sqlite3_column_int64(st, 1);
        const int valueType = sqlite3_column_type(st, 2);
        if (kind == kInt && valueType == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                ++skipped;
                continue;
            }
            out.insert_or_assign(std::move(key), PlayerPrefs::Value(static_cast<int>(v)));
        } else if (kind == kFloat && valueType == SQLITE_INTEGER) {
            const sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
                ++skipped;
                continue;
            }
            out.insert_or_assign(std::move(key),
                                 PlayerPrefs::Value(std::bit_cast<float>(static_cast<std::uint32_t>(v))));
        } else if (kind == kString && valueType == SQLITE_BLOB) {
            out.insert_or_assign(std::move(key), PlayerPrefs::Value(columnBytes(st, 2)));
        } else {
            ++skipped;
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

void configure(sqlite3* db) {
    // WAL with synchronous=FULL: every committed Save has its WAL frames fsync'd before COMMIT
    // returns. synchronous=NORMAL in WAL would already survive SIGKILL (the frames are in the
    // kernel's page cache), but not a power cut or a phone shutting down on an empty battery;
    // one fsync per Save is the price of the player's career surviving both.
    exec(db, "PRAGMA journal_mode = WAL");
    exec(db, "PRAGMA synchronous = FULL");
    // A second copy of the game holding the file briefly should delay a Save, not fail it.
    sqlite3_busy_timeout(db, 250);
}

struct OpenResult {
    bool ok = false;
    bool readOnly = false;
    std::string warning;  // at most one line for the whole Open
};

// Opens `file` into `db`, moving a bad file aside and starting fresh. `rows` receives what the
// file holds (nullptr: leave the table alone, the caller rewrites everything).
OpenResult openStore(const fs::path& file, Db& db, Table* rows) {
    OpenResult result;
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec) {
        result.warning = "cannot create the folder of " + file.string() + ": " + ec.message();
        return result;
    }

    std::string badReason;
    fs::path aside;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Inspection insp = inspectFileBytes(file);
        if (insp.verdict != Verdict::Bad) {
            const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
            if (sqlite3_open_v2(file.string().c_str(), &db.handle, flags, nullptr) != SQLITE_OK) {
                insp = {Verdict::Bad, errorText(db.handle)};
                if (!fs::exists(file, ec)) {
                    result.warning = "cannot open " + file.string() + ": " + insp.reason;
                    db.close();
                    return result;
                }
            } else {
                // Until the file is judged, closing must not checkpoint the WAL into it.
                sqlite3_db_config(db.handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                sqlite3_busy_timeout(db.handle, kOpenBusyTimeoutMs);
                if (insp.verdict == Verdict::Ok) insp = inspectDatabase(db.handle);
            }
        }
        if (insp.verdict == Verdict::Busy) {
            // Never move a file aside for being in use: it is most likely the player's whole career.
            result.warning = file.string() + " is in use by another program (" + insp.reason +
                             "); preferences are kept in memory only";
            db.close();
            return result;
        }
        if (insp.verdict != Verdict::Bad) {
            if (insp.verdict == Verdict::Fresh && !exec(db.handle, kCreateSchema)) {
                result.warning = "cannot create " + file.string() + ": " + errorText(db.handle);
                if (!sqlite3_get_autocommit(db.handle)) exec(db.handle, "ROLLBACK");
                db.close();
                return result;
            }
            break;
        }
        db.close();
        if (attempt == 1) {
            result.warning = file.string() + " is still unreadable after moving the old file aside: " + insp.reason;
            return result;
        }
        std::string moveError;
        aside = moveAside(file, moveError);
        if (aside.empty()) {
            // Never delete what we could not move: keep the file and work in memory.
            result.warning = file.string() + " is unreadable (" + insp.reason + ") and could not be moved aside (" +
                             moveError + "); preferences are kept in memory only";
            return result;
        }
        badReason = insp.reason;
    }

    configure(db.handle);
    int skipped = 0;
    if (rows && !loadRows(db.handle, *rows, skipped)) {
        result.warning = "cannot read " + file.string() + ": " + errorText(db.handle);
        rows->clear();
        db.close();
        return result;
    }
    if (!prepareStatements(db)) {
        result.warning = "cannot prepare writes to " + file.string() + ": " + errorText(db.handle);
        if (rows) rows->clear();
        db.close();
        return result;
    }
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    result.ok = true;
    result.readOnly = sqlite3_db_readonly(db.handle, "main") == 1;

    if (!badReason.empty())
        result.warning = file.string() + " was unreadable (" + badReason + "); moved aside to " +
                         aside.filename().string() +
                         " and started with default preferences";
    else if (skipped > 0)
        result.warning = "skipped " + std::to_string(skipped) + " unreadable entr" + (skipped == 1 ? "y" : "ies") +
                         " in " + file.string();
    else if (result.readOnly)
        result.warning = file.string() + " is read-only; changes will not be saved";
    return result;
}

// --- Saving ------------------------------------------------------------------------------------

bool bindBlob(sqlite3_stmt* st, int index, std::string_view bytes) {
    // A null pointer would bind NULL instead of an empty blob.
    static const char kEmpty = 0;
    return sqlite3_bind_blob64(st, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(), SQLITE_STATIC) ==
           SQLITE_OK;
}

bool runStatement(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
}

bool writeEntry(Db& db, const std::string& key, const PlayerPrefs::Value* value) {
    if (!value) {
        return bindBlob(db.erase, 1, key) && runStatement(db.erase);
    }
    sqlite3_stmt* st = db.upsert;
    bool ok = bindBlob(st, 1, key);
    if (const int* i = std::get_if<int>(value)) {
        ok = ok && sqlite3_bind_int(st, 2, kInt) == SQLITE_OK && sqlite3_bind_int64(st, 3, *i) == SQLITE_OK;
    } else if (const float* f = std::get_if<float>(value)) {
        ok = ok && sqlite3_bind_int(st, 2, kFloat) == SQLITE_OK &&
             sqlite3_bind_int64(st, 3, std::bit_cast<std::uint32_t>(*f)) == SQLITE_OK;
    } else {
        ok = ok && sqlite3_bind_int(st, 2, kString) == SQLITE_OK && bindBlob(st, 3, std::get<std::string>(*value));
    }
    if (!ok) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return false;
    }
    return runStatement(st);
}

bool commitPending(State& s, std::string& error) {
    sqlite3* h = s.db.handle;
    if (!exec(h, "BEGIN IMMEDIATE")) {
        error = errorText(h);
        return false;
    }
    bool ok = true;
    if (s.rewriteAll) {
        ok = runStatement(s.db.eraseAll);
        for (auto it = s.table.begin(); ok && it != s.table.end(); ++it) ok = writeEntry(s.db, it->first, &it->second);
    } else {
        for (auto it = s.dirty.begin(); ok && it != s.dirty.end(); ++it) {
            auto found = s.table.find(*it);
            ok = writeEntry(s.db, *it, found == s.table.end() ? nullptr : &found->second);
        }
    }
    if (ok) ok = exec(h, "COMMIT");
    if (!ok) {
        error = errorText(h);
        if (!sqlite3_get_autocommit(h)) exec(h, "ROLLBACK");
    }
    return ok;
}

// The file was deleted or replaced under us: writing on would feed an unlinked inode. Reopen
// the path (again on every Save until that works) and let the commit write the whole table.
bool reopenIfMoved(State& s, std::string& error) {
    if (s.db.handle) {
        int moved = 0;
        if (sqlite3_file_control(s.db.handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved)
            return true;
        s.db.close();
    }
    s.rewriteAll = true;
    OpenResult r = openStore(s.path, s.db, nullptr);
    if (!r.ok) {
        error = "the file disappeared and could not be recreated: " + r.warning;
        return false;
    }
    if (!r.warning.empty()) warnOneLine(r.warning);
    return true;
}

// UTF-8 as it is, with each invalid sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool valid = len > 0 && i + len <= in.size();
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; valid && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(in[i + k]);
            valid = (cc >> 6) == 0x2;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are rejected as JSON would.
        if (valid && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            valid = false;
        if (valid) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

}  // namespace

bool PlayerPrefs::Open(const std::filesystem::path& file) {
    Close();
    State& s = state();
    OpenResult r = openStore(file, s.db, &s.table);
    if (!r.warning.empty()) warnOneLine(r.warning);
    if (r.ok) {
        s.path = file;
        s.session = true;
    }
    return r.ok;
}

void PlayerPrefs::Close() {
    State& s = state();
    if (s.session && (!s.dirty.empty() || s.rewriteAll))
        Log::Info("PlayerPrefs: closed with " + std::to_string(s.dirty.size()) + " unsaved change(s)");
    s.db.close();
    s.table.clear();
    s.dirty.clear();
    s.rewriteAll = false;
    s.lastSaveFailed = false;
    s.session = false;
    s.path.clear();
}

bool PlayerPrefs::IsOpen() { return state().session; }

void PlayerPrefs::SetInt(std::string_view key, int value) { setValue(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { setValue(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string value) { setValue(key, std::move(value)); }

int PlayerPrefs::GetInt(std::string_view key, int def) {
    const int* v = findValue<int>(key);
    return v ? *v : def;
}

float PlayerPrefs::GetFloat(std::string_view key, float def) {
    const float* v = findValue<float>(key);
    return v ? *v : def;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string def) {
    const std::string* v = findValue<std::string>(key);
    return v ? *v : std::move(def);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    const State& s = state();
    return s.table.find(key) != s.table.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    State& s = state();
    auto it = s.table.find(key);
    if (it == s.table.end()) return;
    s.table.erase(it);
    markDirty(key);
}

void PlayerPrefs::DeleteAll() {
    State& s = state();
    s.table.clear();
    s.dirty.clear();
    s.rewriteAll = true;
}

bool PlayerPrefs::Save() {
    State& s = state();
    if (!s.session) return false;
    if (s.dirty.empty() && !s.rewriteAll && s.db.handle) return true;
    std::string error;
    bool ok = reopenIfMoved(s, error) && commitPending(s, error);
    if (!ok) {
        const std::string line = "PlayerPrefs: save to " + s.path.string() + " failed (" + error + "); " +
                                 std::to_string(s.rewriteAll ? s.table.size() : s.dirty.size()) +
                                 " change(s) kept in memory for the next save";
        // The game saves after every write: one warning when saving starts failing, then quiet.
        if (s.lastSaveFailed)
            Log::Debug(line);
        else
            Log::Warning(line);
        s.lastSaveFailed = true;
        return false;
    }
    if (s.lastSaveFailed) Log::Info("PlayerPrefs: saving to " + s.path.string() + " works again");
    s.lastSaveFailed = false;
    s.dirty.clear();
    s.rewriteAll = false;
    return true;
}

std::vector<std::pair<std::string, PlayerPrefs::Value>> PlayerPrefs::All() {
    const State& s = state();
    return {s.table.begin(), s.table.end()};
}

nlohmann::json PlayerPrefs::ToJson() {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : state().table) {
        nlohmann::json& slot = out[toValidUtf8(key)];
        if (const int* i = std::get_if<int>(&value))
            slot = *i;
        else if (const float* f = std::get_if<float>(&value))
            slot = *f;
        else
            slot = toValidUtf8(std::get<std::string>(value));
    }
    return out;
}

}  // namespace rc
