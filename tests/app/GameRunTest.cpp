// Whole headless runs of the game, read back through their state dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/FreshProcess.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/missions/ManageMission.h"

namespace rc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the whole game headless inside the test process, driven by command-line flags and timed
// script files, and checks the JSON state it dumps. Each test gets its own temporary directory,
// whose data folder holds the save file. Tests that need earlier progress write it through
// PlayerPrefs and close it before the game starts. Most then go through Run, which resets global
// state, plays one game and returns its final dump; tests that need to act between Init and Run,
// or expect Init to fail, build the Game themselves and must call FreshProcess first.
class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("rc-app-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name can repeat from one execution to the next, so files left by a run that never
        // reached TearDown are cleared before they can pass for saved progress.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every run starts from a fresh process's state, as the real executable does.
    static void FreshProcess() { test::FreshProcess(); }

    // Runs the game with these flags plus --headless --data-dir and a dump; returns the dump.
    json Run(std::vector<std::string> args, int* status = nullptr) {
        FreshProcess();
        const fs::path dump = dir_ / "state.json";
        // A test may call Run twice. With the old dump gone, a second run that writes none yields
        // null instead of the first run's state.
        fs::remove(dump);
        args.insert(args.end(), {"--headless", "--data-dir", (dir_ / "data").string(), "--dump-state", dump.string()});
        ParseResult parsed = ParseCommandLine(args);
        EXPECT_EQ(parsed.error, "");
        // Stays -1 unless Game::Run returns a status. The checks here are EXPECT because ASSERT
        // works only in functions returning void.
        int rc = -1;
        {
            // The inner block destroys the game before its dump is read and before another Run
            // resets the globals under it.
            Game game(parsed.options);
            std::string error;
            EXPECT_TRUE(game.Init(error)) << error;
            rc = game.Run();
        }
        if (status) *status = rc;
        return ReadJson(dump);
    }

    // Gives null when the file can't be opened and a discarded value when it doesn't parse,
    // without throwing. Neither is an object, so is_object() tells callers whether a usable dump
    // came back.
    static json ReadJson(const fs::path& file) {
        std::ifstream in(file);
        if (!in) return json();
        return json::parse(in, nullptr, false);
    }

    // Lives as long as the test, not the run, so a second Run finds the saves the first one left
    // in data.
    fs::path dir_;
};

TEST_F(GameRun, FreshInstallStartsWithDefaults) {
    int status = -1;
    json s = Run({"--seconds", "2"}, &status);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(s.is_object());
    const json& c = s["config"];
    EXPECT_EQ(c["STARS"], 0);
    EXPECT_EQ(c["CAR"], 1);
    ASSERT_EQ(c["COLORCAR"].size(), 4u);
    EXPECT_NEAR(c["COLORCAR"][0].get<double>(), 0.4862745, 1e-6);
    EXPECT_EQ(c["COLORCAR"][1], 0.0);
    EXPECT_EQ(c["COLORCAR"][2], 0.0);
    EXPECT_EQ(c["PadMode"], 1);
    EXPECT_EQ(c["Quality"], 0);
    EXPECT_EQ(c["missionTutorial"], true);
    EXPECT_EQ(c["isInitailzed"], true);
    ASSERT_EQ(c["AllMissions"].size(), 20u);
    EXPECT_EQ(c["AllMissions"][0]["line1"], "First Meet");
    EXPECT_EQ(s["scene"], "Menu");
    // Headless time advances 30 frames a second: 2 s x 30 = 60.
    EXPECT_EQ(s["frame"], 60);
    // The service objects exist once.
    for (const char* name : {"ClicButton", "OVOController", "GoogleAnalytics", "Admob"})
        EXPECT_TRUE(s["objects"].contains(name)) << name;
    // SetUp doesn't create data, so the run itself must have made both the directory and the save
    // file.
    EXPECT_TRUE(fs::exists(dir_ / "data" / "prefs.sqlite"));
}

TEST_F(GameRun, LargeHighDensityScreenGetsTheSmallTabletLayout) {
    json c = Run({"--frames", "1", "--screen", "1920x1080", "--dpi", "400"})["config"];
    EXPECT_EQ(c["MiniTablette"], true);
    EXPECT_EQ(c["Tablette"], false);
    EXPECT_EQ(c["Mini"], false);
    // The fictive size is the screen divided by the 2.4 ratios: 1920 / 2.4 = 800 and 1080 / 2.4 =
    // 450. The real height ratio differs because it is 1080 / 480 = 2.25.
    EXPECT_FLOAT_EQ(c["FictifWidth"].get<float>(), 800.0f);
    EXPECT_FLOAT_EQ(c["FictifHeight"].get<float>(), 450.0f);
    EXPECT_FLOAT_EQ(c["WidthRatio"].get<float>(), 2.4f);
    EXPECT_FLOAT_EQ(c["HeightRatio"].get<float>(), 2.4f);
    EXPECT_FLOAT_EQ(c["HeightRealRatio"].get<float>(), 2.25f);
}

TEST_F(GameRun, WorldSceneStartsTheTutorialOnAFreshInstall) {
    // The car is created at the saved position, then the mission manager launches the first
    // mission at once and puts the car on that mission's start point.
    json s = Run({"--frames", "3", "--scene", "FreeFlight"});
    // Must stop the test here: the position lookups below go through const references, which can't
    // be indexed when the object is missing.
    ASSERT_TRUE(s["objects"].contains("Player"));
    EXPECT_EQ(s["scene"], "FreeFlight");
    EXPECT_EQ(s["config"]["currentMISSION"], 1);
    EXPECT_EQ(s["config"]["MissionStep"], 2);
    const json& car = s["objects"]["Player"]["position"];
    const json& start = s["objects"]["SpawnStart1"]["position"];
    // Indices 0 and 2 are x and z; the height at index 1 is not compared.
    for (int i : {0, 2}) EXPECT_NEAR(car[i].get<float>(), start[i].get<float>(), 0.5f);
}

TEST_F(GameRun, WorldSceneRespawnsAtTheNearestMarkerOnceTheTutorialIsDone) {
    ASSERT_TRUE(PlayerPrefs::Open(dir_ / "data" / "prefs.sqlite"));
    // A stored 0 loads as missionTutorial false, so no mission is launched at the start and
    // MissionStep stays 0, where a fresh install reaches 2.
    PlayerPrefs::SetInt("tutorial", 0);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    json s = Run({"--frames", "3", "--scene", "FreeFlight"});
    EXPECT_EQ(s["config"]["MissionStep"], 0);
    // The nearest marker to the saved position (-1113, 41, -1456) by |dx| + |dz|.
    std::string nearest;
    float best = 1e9f;
    for (auto& [name, obj] : s["objects"].items()) {
        if (name.rfind("ReSpawn", 0) != 0) continue;
        // Adding 1113 and 1456 subtracts the negative saved coordinates. The sum of both axes can
        // choose differently from straight-line distance: offsets (10, 10) score 20 and lose to
        // (0, 15) at 15, though they are nearer in a straight line (14.1).
        const float d = std::fabs(obj["position"][0].get<float>() + 1113) + std::fabs(obj["position"][2].get<float>() + 1456);
        if (d < best) best = d, nearest = name;
    }
    ASSERT_FALSE(nearest.empty());
    const json& car = s["objects"]["Player"]["position"];
    const json& spot = s["objects"][nearest]["position"];
    for (int i : {0, 2}) EXPECT_NEAR(car[i].get<float>(), spot[i].get<float>(), 0.5f);
}

// A stand-in mission: once the player drives (step 1), it rates the run three stars and wins.
class StandInMission final : public Component {
public:
    void Update() override {
        // The latch makes the win happen once, even if later frames still find Step at stepInGame.
        if (won_ || Config::Step != Config::stepInGame) return;
        won_ = true;
        // Stars and score are set before WinMission so that they are in place when it handles the
        // win; the test later looks for both the 3 and the 42.
        Config::winNbStar = 3;
        Config::winScore = "42";
        if (GameObject* m = GameObject::Find("Missions"))
            if (auto* manager = m->GetComponent<ManageMission>()) manager->WinMission();
    }

private:
    bool won_ = false;
};

TEST_F(GameRun, ScriptedRunEntersAMarkerWinsAndContinues) {
    ASSERT_TRUE(PlayerPrefs::Open(dir_ / "data" / "prefs.sqlite"));
    PlayerPrefs::SetInt("tutorial", 0);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    // Needed by hand because this test bypasses Run: it has to register templates between Init and
    // Game::Run.
    FreshProcess();
    // The car starts on the respawn point of the nearest marker, facing it 24 m ahead: drive in,
    // wait for the loading dialog, go, drive off (the stand-in wins), continue.
    const fs::path script = dir_ / "mission.json";
    const fs::path during = dir_ / "won.json";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the game reads it. The raw string is broken off at the dump event to splice in the
    // path.
    std::ofstream(script) << R"([
        {"at": 1.5, "key": "up", "down": true},
        {"at": 5.0, "key": "up", "down": false},
        {"at": 12.0, "click": "BtGo"},
        {"at": 13.0, "key": "up", "down": true},
        {"at": 13.5, "key": "up", "down": false},
        {"at": 15.5, "dump": ")" << during.string() << R"("},
        {"at": 16.0, "click": "BtContinue"},
        {"at": 17.0, "quit": true}])";
    // Written when the run ends at 17 s, after BtContinue, while the script's own dump at 15.5 s
    // catches the win dialog. The 30 s limit only matters if the quit event fails.
    const fs::path dump = dir_ / "state.json";
    ParseResult parsed = ParseCommandLine({"--headless", "--scene", "FreeFlight", "--data-dir", (dir_ / "data").string(),
                                           "--script", script.string(), "--dump-state", dump.string(), "--seconds", "30"});
    ASSERT_EQ(parsed.error, "");
    {
        Game game(parsed.options);
        std::string error;
        ASSERT_TRUE(game.Init(error)) << error;
        for (int id = 1; id <= 20; ++id)
            Resources::RegisterTemplate("mission/M" + std::to_string(id) + "-prefab", [] {
                GameObject* root = GameObject::Create("Mission");
                root->AddComponent<StandInMission>();
                return root;
            });
        EXPECT_EQ(game.Run(), 0);
    }
    json won = ReadJson(during);
    ASSERT_TRUE(won.is_object());
    // Reading a null as int would throw, so a car that missed the marker is reported here with a
    // clear message.
    ASSERT_FALSE(won["config"]["currentMISSION"].is_null()) << "the car entered no marker";
    const int id = won["config"]["currentMISSION"].get<int>();
    EXPECT_EQ(won["config"]["Step"], Config::stepWinMission);
    // The HUD's result line, and the win dialog with the result the controller reported.
    EXPECT_NE(won["gui"].dump().find("Mission  Completed !"), std::string::npos) << won["gui"].dump();
    EXPECT_NE(won["ui"].dump().find(" : 42 "), std::string::npos) << won["ui"].dump();

    json s = ReadJson(dump);
    EXPECT_EQ(s["config"]["Step"], Config::stepInGameButNotReady);
    EXPECT_EQ(s["config"]["MissionStep"], Config::mstepNone);
    // First win at three stars: saved under the mission's key, and 10 stars a star of money.
    EXPECT_EQ(s["prefs"]["mission_" + std::to_string(id)], 3);
    // The balance began at 0, so 3 x 10 = 30 is the whole reward; the saved value and the live one
    // must agree.
    EXPECT_EQ(s["prefs"]["stars"], 30);
    EXPECT_EQ(s["config"]["STARS"], 30);
    EXPECT_FALSE(s["gui"].empty()) << "the HUD draws again in free roam";
}

TEST_F(GameRun, ScriptedRunsGoFromTheMenuIntoTheWorldAndBuyAndPaintInTheGarage) {
    const fs::path toWorld = dir_ / "world.json";
    std::ofstream(toWorld) << R"([{"at": 1.0, "click": "BtPlay"}, {"at": 6.0, "click": "BtGo"}, {"at": 8.0, "quit": true}])";
    json world = Run({"--seconds", "20", "--script", toWorld.string()});
    EXPECT_EQ(world["scene"], "FreeFlight");
    EXPECT_TRUE(world["objects"].contains("Player"));

    ASSERT_TRUE(PlayerPrefs::Open(dir_ / "data" / "prefs.sqlite"));
    // Both runs share one data directory, so this replaces whatever balance the first run left and
    // makes the sum after the purchase exact.
    PlayerPrefs::SetInt("stars", 100);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();
    // In the garage: drag on the colour wheel (bottom right) to paint the first car, then page to
    // the second and buy it with stars. Mouse positions are pixels from the bottom-left.
    const fs::path garage = dir_ / "garage.json";
    // The two mouse events without a button only move the pointer while button 0 is still held,
    // which makes the press a drag. The release repeats the last position.
    std::ofstream(garage) << R"([
        {"at": 1.0, "click": "BtGarage"},
        {"at": 3.0, "mouse": {"button": 0, "down": true, "x": 1190, "y": 90}},
        {"at": 3.3, "mouse": {"x": 1150, "y": 186}},
        {"at": 3.6, "mouse": {"x": 1200, "y": 200}},
        {"at": 3.9, "mouse": {"button": 0, "down": false, "x": 1200, "y": 200}},
        {"at": 5.0, "click": "BtNext"},
        {"at": 7.0, "click": "BtBuyStars"},
        {"at": 9.0, "quit": true}])";
    json s = Run({"--seconds", "20", "--script", garage.string()});
    EXPECT_EQ(s["scene"], "Garage");
    const json& prefs = s["prefs"];
    EXPECT_TRUE(prefs.contains("color-dustrunner-r")) << prefs.dump();
    EXPECT_EQ(prefs["iap-gravelhawk"], 1);
    // The second car costs 12 stars, leaving 88.
    EXPECT_EQ(prefs["stars"], 100 - 12);
    // Cars count from 1, so 2 is the car reached by one BtNext from the default.
    EXPECT_EQ(prefs["car"], 2);
}

TEST_F(GameRun, SavedProgressIsLoaded) {
    ASSERT_TRUE(PlayerPrefs::Open(dir_ / "data" / "prefs.sqlite"));
    PlayerPrefs::SetInt("stars", 7);
    PlayerPrefs::SetInt("car", 3);
    PlayerPrefs::SetInt("pad", 2);
    PlayerPrefs::SetInt("tutorial", 0);
    // Only the green channel is stored; it comes back as COLORCAR[1].
    PlayerPrefs::SetFloat("color-g", 0.5f);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();

    json s = Run({"--frames", "2"});
    EXPECT_EQ(s["config"]["STARS"], 7);
    EXPECT_EQ(s["config"]["CAR"], 3);
    EXPECT_EQ(s["config"]["PadMode"], 2);
    EXPECT_EQ(s["config"]["missionTutorial"], false);
    EXPECT_FLOAT_EQ(s["config"]["COLORCAR"][1].get<float>(), 0.5f);
    EXPECT_EQ(s["prefs"]["stars"], 7);
}

TEST_F(GameRun, CorruptSaveFileIsKeptAsideAndTheGameStartsFresh) {
    // An output stream doesn't create directories, and without data the garbage file would not be
    // written, leaving an ordinary fresh install.
    fs::create_directories(dir_ / "data");
    {
        std::ofstream out(dir_ / "data" / "prefs.sqlite", std::ios::binary);
        // The fixed seed gives the same bytes on every execution, so a failure can be repeated.
        std::mt19937 gen(5);
        for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(gen() & 0xff));
    }
    json s = Run({"--frames", "2"});
    EXPECT_EQ(s["config"]["STARS"], 0);
    int kept = 0;
    // Counts names that begin with prefs.sqlite but have something after it, without fixing the
    // suffix used for the copy set aside.
    for (const auto& e : fs::directory_iterator(dir_ / "data"))
        if (e.path().filename().string().find("prefs.sqlite") == 0 && e.path().filename() != "prefs.sqlite") ++kept;
    EXPECT_GE(kept, 1) << "the unreadable file must be moved aside, not deleted";
}

TEST_F(GameRun, ScriptDumpsAndQuitsOnTime) {
    const fs::path script = dir_ / "script.json";
    const fs::path mid = dir_ / "mid.json";
    std::ofstream(script) << R"([{"at":0.5,"dump":")" << mid.string() << R"("},{"at":1.0,"quit":true}])";
    json s = Run({"--seconds", "10", "--script", script.string()});
    // Events fall on exact frames at 30 a second: the dump at 0.5 s is frame 15 and the quit at
    // 1.0 s is frame 30, well short of the 300 that 10 s would give.
    EXPECT_EQ(s["frame"], 30);
    json m = ReadJson(mid);
    ASSERT_TRUE(m.is_object());
    EXPECT_EQ(m["frame"], 15);
}

TEST_F(GameRun, BadScriptOrSceneIsRefusedBeforeTheRun) {
    const fs::path script = dir_ / "bad.json";
    // Event 0 is valid and event 1 has an unknown action, so the error must give the zero-based
    // index of the bad event.
    std::ofstream(script) << R"([{"at":0.5,"quit":true},{"at":1,"jump":true}])";
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--script", script.string()}, "event 1"},
        {{"--script", (dir_ / "missing.json").string()}, "missing.json"},
        {{"--scene", "Moon"}, "Moon"},
    };
    for (const Case& c : cases) {
        // Init is called once per case in the same process, so state left by the previous refusal
        // has to be reset.
        FreshProcess();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--headless", "--data-dir", (dir_ / "data").string()});
        ParseResult parsed = ParseCommandLine(args);
        // The flags themselves are well formed in all three cases; it is Init that must refuse
        // them, with a message naming the culprit.
        ASSERT_EQ(parsed.error, "");
        Game game(parsed.options);
        std::string error;
        EXPECT_FALSE(game.Init(error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace rc
