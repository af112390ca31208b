/*
 * Checks typed lookups by dotted path in the global settings, and what remains after loading files
 * of different quality. The settings are static, so the first test resets them when it is done.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Settings.h"

namespace rc {
namespace {

namespace fs = std::filesystem;

TEST(Settings, DottedPathsWithTypedDefaults) {
    Settings::LoadJson(nlohmann::json::parse(R"({"services":{"statsHost":"127.0.0.1:8080","hz":3,"on":true},"x":1.5})"));
    EXPECT_EQ(Settings::GetString("services.statsHost"), "127.0.0.1:8080");
    EXPECT_EQ(Settings::GetInt("services.hz"), 3);
    EXPECT_TRUE(Settings::GetBool("services.on"));
    EXPECT_DOUBLE_EQ(Settings::GetNumber("x"), 1.5);
    EXPECT_DOUBLE_EQ(Settings::GetNumber("services.hz"), 3.0);
    // Missing keys, wrong types and paths through non-objects all give the default.
    EXPECT_EQ(Settings::GetString("services.none", "d"), "d");
    // The value exists but is a string, so the default comes back instead of a conversion or an
    // error.
    EXPECT_EQ(Settings::GetInt("services.statsHost", 7), 7);
    EXPECT_EQ(Settings::GetString("x.y", "d"), "d");
    EXPECT_FALSE(Settings::Has("services.none"));
    Settings::Reset();
}

TEST(Settings, FilesThatCannotBeUsedLeaveTheDefaults) {
    const fs::path dir = fs::temp_directory_path() / "rc-settings-test";
    fs::create_directories(dir);
    struct Case {
        const char* content;
        bool ok;
    };
    // The good file comes first, so each failing case also shows that a failed load discards the
    // earlier "b". "[1,2]" is valid JSON but not an object. An empty file fails, unlike a missing
    // one.
    const Case cases[] = {{R"({"a":"b"})", true}, {"{not json", false}, {"[1,2]", false}, {"", false}};
    for (const Case& c : cases) {
        std::ofstream(dir / "settings.json", std::ios::trunc) << c.content;
        std::string error;
        EXPECT_EQ(Settings::Load(dir / "settings.json", error), c.ok) << c.content;
        EXPECT_EQ(Settings::GetString("a"), c.ok ? "b" : "") << c.content;
        EXPECT_EQ(error.empty(), c.ok);
    }
    std::string error;
    EXPECT_TRUE(Settings::Load(dir / "absent.json", error)) << "a missing file is an empty one";
    EXPECT_TRUE(Settings::All().empty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace rc
