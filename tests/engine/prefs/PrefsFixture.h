// Shared fixture: a scratch folder per test and a log sink that keeps the warnings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"

namespace rc::test {

namespace fs = std::filesystem;

// Reads in binary so that no bytes are translated. A file that cannot be opened gives an empty
// string, the same as an empty file.
inline std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The parent folder must exist already: a failed open is not reported.
inline void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// PlayerPrefs and Log keep global state, so SetUp and TearDown have to leave both as the next test
// expects them.
class PrefsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterized tests have slashes in their names, which would otherwise turn into nested
        // folders.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test runs in parallel processes apart.
        dir_ = fs::temp_directory_path() / ("rc_prefs_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "data" / "prefs.sqlite";
        PlayerPrefs::Close();
        savedLevel_ = Log::Level();
        Log::SetLevel(LogLevel::Warning);
        // The sink captures this, so TearDown must remove it before the fixture is destroyed.
        Log::SetSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Warning) warnings_.emplace_back(line);
        });
    }
    void TearDown() override {
        // Closes the store before its folder is deleted.
        PlayerPrefs::Close();
        Log::SetSink({});
        Log::SetLevel(savedLevel_);
        // With an error_code, a failed cleanup does not throw.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Files in the store's folder whose name holds `part` (the moved-aside ones).
    std::vector<fs::path> FilesContaining(const std::string& part) const {
        // The folder must exist by now, since directory_iterator throws if it does not.
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(file_.parent_path()))
            if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path());
        return out;
    }

    // Drops unsaved changes, as Close does not save. A failed ASSERT here returns from this
    // helper, not from the calling test.
    void Reopen() {
        PlayerPrefs::Close();
        ASSERT_TRUE(PlayerPrefs::Open(file_));
    }

    fs::path dir_;
    fs::path file_;
    std::vector<std::string> warnings_;
    LogLevel savedLevel_ = LogLevel::Warning;
};

}  // namespace rc::test
