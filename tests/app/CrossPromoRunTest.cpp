// Whole headless runs with the cross-promotion server on this machine: the advert reaches the
// pause dialog, its view is counted, and the next run shows it from the cache with the server gone.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/FreshProcess.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Settings.h"
#include "engine/core/Texture2D.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"
#include "game/services/crosspromo/OVO_HandlerCanvas.h"
#include "game/services/crosspromo/OVO_Manager.h"
#include "packages/LocalServer.h"

namespace rc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The collector's hits with this event category.
std::vector<std::multimap<std::string, std::string>> Events(const testing::LocalServer& server,
                                                            const std::string& category) {
    std::vector<std::multimap<std::string, std::string>> out;
    for (const auto& s : server.seen()) {
        if (s.path != "/collect") continue;
        auto ec = s.params.find("ec");
        if (ec != s.params.end() && ec->second == category) out.push_back(s.params);
    }
    return out;
}

std::string Png(float shade) {
    Texture2D t(8, 8);
    t.Fill(Color(shade, 0.2f, 0.4f, 1));
    auto bytes = t.EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

// What the advert on the pause dialog showed, read every frame of the run. Headless runs go as
// fast as the machine can; each frame also gives the local transfers a moment of real time.
struct Seen {
    bool dialogShown = false;
    bool assigned = false;
    std::string spriteName;
    std::string packageName;
};

class AdvertWatch final : public Component {
public:
    Seen* out = nullptr;
    void Update() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        GameObject* advert = GameObject::Find("OVOAdvert");
        if (!advert || !out) return;
        out->dialogShown = true;
        const auto* handler = advert->GetComponent<OVO_HandlerCanvas>();
        const auto* image = advert->GetComponent<ui::Image>();
        if (!handler || !image) return;
        out->assigned = handler->isTextureAssigned;
        out->packageName = handler->activePackageName;
        out->spriteName = image->sprite ? image->sprite->name() : std::string();
    }
};

class CrossPromoRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("rc-promo-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(data());
        ASSERT_TRUE(server_.running());
    }
    void TearDown() override {
        Settings::Reset();
        fs::remove_all(dir_);
    }
    fs::path data() const { return dir_ / "data"; }

    // Three adverts of other games in the pause dialog's slot, one in the second slot.
    void ServeDocument() {
        const auto entry = [this](const std::string& slotid, const std::string& pkg) {
            return json{{"slotid", slotid},
                        {"updatetime", 100},
                        {"active", true},
                        {"adurl", "https://play.example/details?id=" + pkg},
                        {"imgurl", server_.url("/uploads/adverts/" + slotid + ".png")}};
        };
        server_.Route("/ad/1.json", {200, json{{"slots",
                                           {entry("1a", "com.orvatune.alpha"), entry("1b", "com.orvatune.beta"),
                                            entry("1c", "com.quillbeegames.gamma"), entry("2a", "com.orvatune.delta")}}}
                                         .dump(),
                                     "application/json"});
        float shade = 0.2f;
        for (const char* id : {"1a", "1b", "1c", "2a"})
            server_.Route(std::string("/uploads/adverts/") + id + ".png", {200, Png(shade += 0.15f), "image/png"});
        server_.Route("/collect", {200, "", "text/plain"});
    }

    void WriteSettings() {
        std::ofstream(data() / "settings.json")
            << json{{"services",
                     {{"crosspromo", {{"host", server_.url("")}, {"upgradeToHttps", false}}},
                      {"analytics", {{"collector", server_.url("/collect")}}}}}}
                   .dump();
    }

    static void FreshProcess() { test::FreshProcess(); }

    // Free roam with the tutorial done: drive a moment, escape to the pause dialog, stay there.
    json Run(Seen& seen) {
        FreshProcess();
        const fs::path script = dir_ / "pause.json";
        const fs::path paused = dir_ / "paused.json";
        std::ofstream(script) << R"([
            {"at": 3.0, "key": "escape", "down": true},
            {"at": 3.1, "key": "escape", "down": false},
            {"at": 12.0, "dump": ")" << paused.string() << R"("},
            {"at": 12.5, "quit": true}])";
        ParseResult parsed =
            ParseCommandLine({"--headless", "--scene", "FreeFlight", "--data-dir", data().string(), "--script",
                              script.string(), "--seconds", "20"});
        EXPECT_EQ(parsed.error, "");
        {
            Game game(parsed.options);
            std::string error;
            EXPECT_TRUE(game.Init(error)) << error;
            GameObject* watch = GameObject::Create("AdvertWatch");
            DontDestroyOnLoad(watch);
            watch->AddComponent<AdvertWatch>()->out = &seen;
            EXPECT_EQ(game.Run(), 0);
        }
        std::ifstream in(paused);
        return in ? json::parse(in, nullptr, false) : json();
    }

    testing::LocalServer server_;
    fs::path dir_;
};

TEST_F(CrossPromoRun, AdvertReachesThePauseDialogAndTheNextRunShowsItFromTheCacheOffline) {
    ServeDocument();
    WriteSettings();
    ASSERT_TRUE(PlayerPrefs::Open(data() / "prefs.sqlite"));
    PlayerPrefs::SetInt("tutorial", 0);
    ASSERT_TRUE(PlayerPrefs::Save());
    PlayerPrefs::Close();

    Seen first;
    json s = Run(first);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["config"]["Step"], Config::stepPause);
    EXPECT_EQ(s["objects"]["OVOAdvert"]["activeInHierarchy"], true) << "the pause dialog is not up";
    EXPECT_EQ(server_.countPrefix("/ad/1.json"), 1u);
    for (const char* id : {"1a", "1b", "1c"}) {
        EXPECT_EQ(server_.countPrefix(std::string("/uploads/adverts/") + id + ".png"), 1u) << id;
        EXPECT_TRUE(fs::exists(data() / (std::string("OVO_") + id + ".png"))) << id;
    }
    ASSERT_TRUE(first.dialogShown);
    EXPECT_TRUE(first.assigned);
    ASSERT_EQ(first.spriteName.rfind("OVO_1", 0), 0u) << first.spriteName;
    EXPECT_EQ(first.packageName.find("com."), 0u) << first.packageName;
    // The view went to the collector with the advert's game as its label.
    const auto views = Events(server_, "OVO Views");
    ASSERT_FALSE(views.empty());
    auto label = views.front().find("el");
    ASSERT_NE(label, views.front().end());
    EXPECT_EQ(label->second, first.packageName);
    EXPECT_FALSE(s["prefs"]["OVOAdvertData"].get<std::string>().empty());

    // Second run, the server gone: the saved tree and the cached files are all there is.
    const std::size_t requests = server_.countPrefix("/");
    server_.Stop();
    Seen second;
    json t = Run(second);
    ASSERT_TRUE(t.is_object());
    EXPECT_EQ(t["config"]["Step"], Config::stepPause);
    EXPECT_EQ(server_.countPrefix("/"), requests);
    ASSERT_TRUE(second.dialogShown);
    EXPECT_TRUE(second.assigned);
    EXPECT_EQ(second.spriteName.rfind("OVO_1", 0), 0u) << second.spriteName;
    EXPECT_EQ(second.packageName.find("com."), 0u) << second.packageName;
}

}  // namespace
// The autopilot plays off the network, whatever the settings name: its missions must come out
// the same on every machine, not with whatever adverts a server sends. So does any run whose
// settings say "services.offline".
TEST_F(CrossPromoRun, AutopilotAndOfflineRunsAskNoServerForAnything) {
    ServeDocument();
    for (const bool autopilot : {true, false}) {
        SCOPED_TRACE(autopilot ? "autopilot" : "services.offline");
        WriteSettings();
        if (!autopilot) {
            json doc = json::parse(std::ifstream(data() / "settings.json"));
            doc["services"]["offline"] = true;
            std::ofstream(data() / "settings.json") << doc.dump();
        }
        FreshProcess();
        std::vector<std::string> args{"--headless", "--scene", "FreeFlight", "--data-dir", data().string(), "--seconds", "8"};
        if (autopilot) args.push_back("--autopilot");
        ParseResult parsed = ParseCommandLine(args);
        ASSERT_EQ(parsed.error, "");
        {
            Game game(parsed.options);
            std::string error;
            ASSERT_TRUE(game.Init(error)) << error;
            EXPECT_EQ(game.Run(), 0);
        }
        EXPECT_EQ(server_.countPrefix("/"), 0u);
    }
}

}  // namespace rc
