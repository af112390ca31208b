// The settings file is hand-edited: any bytes, through the file path and through LoadJson, must
// leave an object whose typed reads fall back to their defaults instead of throwing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) {
    __builtin_printf("settings_load: %s\n", what);
    std::abort();
}

const fs::path& File() {
    static const fs::path file = [] {
        const fs::path dir = fs::temp_directory_path() / ("rc-fuzz-settings-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir / "settings.json";
    }();
    return file;
}

// Paths a game reads, plus ones made of the input's own keys.
void ReadBack(std::string_view extraPath) {
    const char* paths[] = {"", ".", "..", "services", "services.statsHost", "a.b.c", "services..x"};
    for (const char* p : paths) {
        (void)rc::Settings::GetString(p, "d");
        (void)rc::Settings::GetInt(p, 7);
        (void)rc::Settings::GetNumber(p, 1.5);
        (void)rc::Settings::GetBool(p, true);
        (void)rc::Settings::Has(p);
    }
    (void)rc::Settings::GetString(extraPath);
    (void)rc::Settings::GetInt(extraPath);
    (void)rc::Settings::GetNumber(extraPath);
    (void)rc::Settings::GetBool(extraPath);
    if (!rc::Settings::All().is_object()) Fail("settings are not an object");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rc::Log::SetSink([](rc::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string error;
    const bool ok = rc::Settings::Load(File(), error);
    if (ok != error.empty()) Fail("result and error message disagree");
    if (!ok && !rc::Settings::All().empty()) Fail("a refused file left settings behind");
    // The first line doubles as a dotted path to read.
    const std::string_view path = bytes.substr(0, bytes.find('\n'));
    ReadBack(path);

    nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
    rc::Settings::LoadJson(doc.is_discarded() ? nlohmann::json() : std::move(doc));
    ReadBack(path);
    rc::Settings::Reset();
    return 0;
}
