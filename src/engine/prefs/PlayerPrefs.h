// The player's key-value preferences and progress: typed values in memory, committed to one SQLite file on Save.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace rc {

// Main thread only, like every engine call the game makes.
//
// Set*/Delete* change the in-memory table at once; Save() commits every change made since the
// last successful Save in one transaction. Whatever was not saved is gone if the process dies,
// so the game saves after each write that matters. Get*/HasKey read memory only and never
// allocate or touch the disk.
//
// Without Open (tests, or after Open failed) the store lives in memory and Save() returns false
// because nothing reached a file.
class PlayerPrefs {
public:
    using Value = std::variant<int, float, std::string>;

    // Opens or creates the store file and its parent directories, replacing whatever the
    // in-memory table held. A file that cannot be read as our store is moved aside (never
    // deleted) and a fresh one started; see the README. False when no file could be opened; the
    // store then keeps working in memory.
    static bool Open(const std::filesystem::path& file);
    // Closes the file WITHOUT saving and empties the table: the app calls Save() before Close()
    // at quit, so a Close on an error path never commits a half-made change.
    static void Close();
    static bool IsOpen();

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string value);

    // A key stored with another type reads as the default: an int is not a float here.
    static int GetInt(std::string_view key, int def = 0);
    static float GetFloat(std::string_view key, float def = 0.0f);
    // Returns a copy: allocates only when the stored value is longer than the small-string buffer.
    static std::string GetString(std::string_view key, std::string def = "");

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Commits every pending change in one transaction. True once it is on disk; false (logged)
    // when the write failed or no file is open, in which case the changes stay pending in memory
    // and the next Save retries them.
    static bool Save();

    // Every entry, sorted by key bytes: state dumps and tests.
    static std::vector<std::pair<std::string, Value>> All();
    // Object key -> number or string. Bytes that are not UTF-8 (in keys or values) become U+FFFD
    // so the document always dumps; use All() for the exact bytes.
    static nlohmann::json ToJson();
};

}  // namespace rc
