/*
 * Holds one JSON document in a function-local static and reads typed values from it by dotted
 * path. Load and LoadJson replace the whole document, and the typed getters go through Get,
 * falling back to the caller's default when the value is missing or of another type.
 */
#include "engine/core/Settings.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/Log.h"

namespace rc {

namespace {

nlohmann::json& Doc() {
    static nlohmann::json doc = nlohmann::json::object();
    return doc;
}

// A lasting null object, so that Get can return a reference even when nothing is found.
const nlohmann::json& Null() {
    static const nlohmann::json null;
    return null;
}

// Settings files are small; anything larger is not one of ours.
constexpr std::uintmax_t kMaxBytes = 1 << 20;

}  // namespace

bool Settings::Load(const std::filesystem::path& file, std::string& error) {
    // Clearing first means that every early return below leaves an empty object, not the previous
    // settings.
    Reset();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxBytes) {
        error = file.string() + ": not a settings file (unreadable or larger than 1 MiB)";
        Log::Warning(error);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The false argument turns parse exceptions off; bad text yields a discarded value, tested
    // next.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = file.string() + ": not a JSON object; using the defaults";
        Log::Warning(error);
        return false;
    }
    Doc() = std::move(doc);
    return true;
}

void Settings::LoadJson(nlohmann::json doc) { Doc() = doc.is_object() ? std::move(doc) : nlohmann::json::object(); }

void Settings::Reset() { Doc() = nlohmann::json::object(); }

// Takes one key per pass: "services.statsHost" looks up "services", then "statsHost", and stops
// when the path is empty. An empty path returns the whole document. The reference points into the
// document, so don't keep it across a Load, LoadJson or Reset.
const nlohmann::json& Settings::Get(std::string_view path) {
    const nlohmann::json* node = &Doc();
    while (!path.empty()) {
        const size_t dot = path.find('.');
        const std::string key(path.substr(0, dot));
        if (!node->is_object()) return Null();
        auto it = node->find(key);
        if (it == node->end()) return Null();
        node = &*it;
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    }
    return *node;
}

// A key stored as JSON null counts as absent.
bool Settings::Has(std::string_view path) { return !Get(path).is_null(); }

std::string Settings::GetString(std::string_view path, std::string def) {
    const nlohmann::json& v = Get(path);
    return v.is_string() ? v.get<std::string>() : def;
}

int Settings::GetInt(std::string_view path, int def) {
    const nlohmann::json& v = Get(path);
    // A value written as 3.0 is a float in JSON, so it gives the default here, while GetNumber
    // accepts both forms.
    return v.is_number_integer() ? v.get<int>() : def;
}

double Settings::GetNumber(std::string_view path, double def) {
    const nlohmann::json& v = Get(path);
    return v.is_number() ? v.get<double>() : def;
}

bool Settings::GetBool(std::string_view path, bool def) {
    const nlohmann::json& v = Get(path);
    return v.is_boolean() ? v.get<bool>() : def;
}

const nlohmann::json& Settings::All() { return Doc(); }

}  // namespace rc
