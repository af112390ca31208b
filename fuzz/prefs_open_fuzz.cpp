// Whatever file sits where the preferences live (a foreign file, a torn or bit-flipped database),
// opening it must not crash, must log at most one line, must never delete the player's bytes,
// and must leave a store that saves and reads back.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using rc::PlayerPrefs;

[[noreturn]] void Fail(const char* what) {
    __builtin_printf("prefs_open: %s\n", what);
    std::abort();
}

fs::path g_dir;
std::string g_template;  // a real store file with a few keys of each kind
int g_warnings = 0;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ClearDir() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_dir, ec)) fs::remove_all(entry.path(), ec);
}

// The store as the game leaves it after a few saves, checkpointed into the main file.
std::string MakeTemplate() {
    const fs::path file = g_dir / "template.sqlite";
    if (!PlayerPrefs::Open(file)) Fail("cannot create the template store");
    PlayerPrefs::SetInt("STARS", 12);
    PlayerPrefs::SetFloat("odometer", 1234.5f);
    PlayerPrefs::SetString("car", std::string("Car3\0paint", 10));
    for (int i = 0; i < 40; ++i) PlayerPrefs::SetInt("mission" + std::to_string(i), i);
    if (!PlayerPrefs::Save()) Fail("cannot save the template store");
    PlayerPrefs::Close();
    std::string bytes = ReadAll(file);
    ClearDir();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // tmpfs when there is one: the store fsyncs every save.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    g_dir = base / ("rc-fuzz-prefs-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    rc::Log::SetSink([](rc::LogLevel level, std::string_view) {
        if (level <= rc::LogLevel::Warning) ++g_warnings;
    });
    g_template = MakeTemplate();
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::string bytes;
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0:  // any bytes at all
            bytes = in.ConsumeRemainingBytesAsString();
            break;
        case 1: {  // a real store with bytes overwritten: reaches SQLite's own corruption checks
            bytes = g_template;
            while (in.remaining_bytes() >= 3 && !bytes.empty()) {
                const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1);
                bytes[at] = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
            }
            break;
        }
        default:  // a real store cut short, or with a tail appended
            bytes = g_template.substr(0, in.ConsumeIntegralInRange<std::size_t>(0, g_template.size()));
            bytes += in.ConsumeRemainingBytesAsString();
            break;
    }

    ClearDir();
    const fs::path file = g_dir / "prefs.sqlite";
    WriteAll(file, bytes);

    g_warnings = 0;
    const bool opened = PlayerPrefs::Open(file);
    if (g_warnings > 1) Fail("more than one warning for one open");
    (void)PlayerPrefs::ToJson().dump();

    // The player's bytes are either still at the path or, unchanged, in exactly one file beside it.
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(g_dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("prefs.sqlite.corrupt-", 0) != 0 || name.find("-wal") != std::string::npos ||
            name.find("-shm") != std::string::npos || name.find("-journal") != std::string::npos)
            continue;
        ++aside;
        if (ReadAll(entry.path()) != bytes) Fail("the file moved aside differs from the original");
    }
    if (aside > 1) Fail("the file was moved aside more than once");
    if (aside == 0 && !bytes.empty() && !fs::exists(file)) Fail("the original file is gone");

    if (opened) {
        PlayerPrefs::SetInt("fuzz.check", 77);
        PlayerPrefs::SetString("fuzz.text", "kept");
        if (PlayerPrefs::Save()) {
            PlayerPrefs::Close();
            g_warnings = 0;
            if (!PlayerPrefs::Open(file)) Fail("a store we just saved does not reopen");
            if (PlayerPrefs::GetInt("fuzz.check") != 77 || PlayerPrefs::GetString("fuzz.text") != "kept")
                Fail("a saved key did not read back");
            for (const auto& entry : fs::directory_iterator(g_dir))
                if (entry.path().filename().string().find(".corrupt-") != std::string::npos && aside == 0)
                    Fail("a store we just saved was moved aside");
        }
    }
    PlayerPrefs::Close();
    return 0;
}
