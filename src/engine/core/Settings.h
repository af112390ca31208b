// The game's settings file: server addresses, identifiers and switches that are not the player's progress.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rc {

// A JSON object read once at start ("settings.json" in the data directory, or a file named on the
// command line). Keys are dotted paths into it ("services.statsHost"). A missing file is an
// empty object; an unreadable or malformed file is logged once and treated as empty, so every
// value falls back to its default. Values of the wrong type also read as the default.
class Settings {
public:
    // False (and an empty settings object) when the file exists but cannot be used; `error` says why.
    static bool Load(const std::filesystem::path& file, std::string& error);
    static void LoadJson(nlohmann::json doc);
    static void Reset();

    static std::string GetString(std::string_view path, std::string def = "");
    static int GetInt(std::string_view path, int def = 0);
    static double GetNumber(std::string_view path, double def = 0);
    static bool GetBool(std::string_view path, bool def = false);
    static bool Has(std::string_view path);
    // The value at a path, or null.
    static const nlohmann::json& Get(std::string_view path);

    static const nlohmann::json& All();
};

}  // namespace rc
