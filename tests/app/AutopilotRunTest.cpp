// The autopilot's headless runs: missions played through the player's controls, the report, and
// replays of recorded runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/FreshProcess.h"

namespace rc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class AutopilotRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() / ("rc-autopilot-" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One run of the game with these flags plus --headless; returns the exit status (2 when refused).
    int Run(std::vector<std::string> args, std::string* refusal = nullptr) {
        test::FreshProcess();
        args.push_back("--headless");
        if (const char* l = std::getenv("RC_TEST_LOG")) args.insert(args.end(), {"--log-level", l});
        ParseResult parsed = ParseCommandLine(args);
        EXPECT_EQ(parsed.error, "");
        Game game(parsed.options);
        std::string error;
        if (!game.Init(error)) {
            if (refusal) *refusal = error;
            return 2;
        }
        return game.Run();
    }

    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

TEST_F(AutopilotRun, AReplayReachesTheSameFinalStateAsTheRecordedRun) {
    const fs::path rec = dir_ / "run.replay.json";
    // Mission 2 from a fresh install: the autopilot backs out of the first start's tutorial, is
    // placed at marker 2, drives into it and presses go.
    ASSERT_EQ(Run({"--mission", "2", "--data-dir", (dir_ / "a").string(), "--seconds", "45", "--record",
                   rec.string(), "--dump-state", (dir_ / "a.json").string()}),
              0);
    ASSERT_TRUE(fs::exists(rec));
    // The run did something worth replaying: the autopilot's clicks and steering are in it.
    const json recording = json::parse(Read(rec));
    int clicks = 0, axes = 0, commands = 0;
    for (const json& e : recording.at("events")) {
        clicks += e.contains("click");
        axes += e.contains("axis");
        commands += e.contains("command");
    }
    EXPECT_GE(clicks, 1);
    EXPECT_GE(commands, 2);
    EXPECT_GE(axes, 20);

    ASSERT_EQ(Run({"--replay", rec.string(), "--data-dir", (dir_ / "b").string(), "--dump-state",
                   (dir_ / "b.json").string()}),
              0);
    const std::string a = Read(dir_ / "a.json"), b = Read(dir_ / "b.json");
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the replay's final state differs from the recorded run's";
    // The run got somewhere: through the marker and the go button into the mission.
    const json dump = json::parse(a);
    EXPECT_EQ(dump.at("config").at("MissionStep"), 2);
    EXPECT_EQ(dump.at("config").at("currentMISSION"), 2);
}

// The whole story from a fresh install, as `--all-missions` plays it: every mission won with at
// least one star, and the report adds up.
TEST_F(AutopilotRun, AllTwentyMissionsAreWonInOrderFromAFreshInstall) {
    const fs::path report = dir_ / "all";
    ASSERT_EQ(Run({"--all-missions", "--data-dir", (dir_ / "data").string(), "--report", report.string(),
                   "--dump-state", (dir_ / "state.json").string()}),
              0);
    const json doc = json::parse(Read(report.string() + ".json"));
    const json& missions = doc.at("missions");
    ASSERT_EQ(missions.size(), 20u);
    int stars = 0;
    for (size_t i = 0; i < missions.size(); ++i) {
        const json& m = missions[i];
        EXPECT_EQ(m.at("mission"), static_cast<int>(i) + 1);
        EXPECT_EQ(m.at("result"), "won") << "mission " << i + 1;
        EXPECT_GE(m.at("stars").get<int>(), 1) << "mission " << i + 1;
        EXPECT_FALSE(m.at("score").get<std::string>().empty()) << "mission " << i + 1;
        stars += m.at("stars").get<int>();
    }
    EXPECT_EQ(doc.at("won"), 20);
    EXPECT_EQ(doc.at("stars"), stars);
    // Saved as the game saves a win: each mission's best stars under "mission_<Id>".
    const json dump = json::parse(Read(dir_ / "state.json"));
    for (size_t i = 0; i < missions.size(); ++i)
        EXPECT_EQ(dump.at("prefs").at("mission_" + std::to_string(i + 1)), missions[i].at("stars")) << i + 1;
}

TEST_F(AutopilotRun, ReplaysOfAnotherVersionOrBrokenFilesAreRefused) {
    const fs::path rec = dir_ / "old.replay.json";
    std::ofstream(rec) << R"({"format": "ridgecrawl-replay", "version": "0.0.1", "seed": 1, "dt": 0.0333,
        "scene": "FreeFlight", "platform": "desktop", "screen": [1280, 720], "frames": 10, "events": []})";
    std::string why;
    EXPECT_EQ(Run({"--replay", rec.string(), "--data-dir", (dir_ / "d").string()}, &why), 2);
    EXPECT_NE(why.find("recorded by version 0.0.1"), std::string::npos) << why;

    const char* broken[] = {
        "not json",
        R"({"format": "something-else"})",
        R"({"format": "ridgecrawl-replay", "version": ")" RC_TEST_VERSION R"(", "seed": 1})",
        R"({"format": "ridgecrawl-replay", "version": ")" RC_TEST_VERSION R"(", "seed": 1, "dt": 0.0333,
            "scene": "FreeFlight", "platform": "desktop", "screen": [1280, 720], "frames": 10,
            "events": [{"at": 0, "axis": {"name": "Vertical", "value": 7}}]})",
    };
    for (const char* text : broken) {
        std::ofstream(rec, std::ios::trunc) << text;
        why.clear();
        EXPECT_EQ(Run({"--replay", rec.string(), "--data-dir", (dir_ / "d").string()}, &why), 2) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

}  // namespace
}  // namespace rc
