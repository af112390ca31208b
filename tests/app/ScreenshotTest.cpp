// The game's screens rendered through the real window and renderer (off screen when there is no
// display), checked by their pixels: not blank, sky above, and text drawn where the GUI put it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/FreshProcess.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Texture2D.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/missions/ManageMission.h"
#include "game/missions/StartMission.h"

namespace rc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Region {
    double mean = 0, stddev = 0;
};

Region Measure(const Texture2D& img, int x0, int y0, int x1, int y1) {
    double sum = 0, sq = 0;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x) {
            const Color c = img.GetPixel(x, y);
            const double l = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
            sum += l;
            sq += l * l;
            ++n;
        }
    Region r;
    if (n == 0) return r;
    r.mean = sum / n;
    r.stddev = std::sqrt(std::max(0.0, sq / n - r.mean * r.mean));
    return r;
}

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        dir_ = fs::temp_directory_path() / ("rc-screens-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override {
        // RC_KEEP_SHOTS=DIR keeps each case's last screenshot there, for looking at.
        if (const char* keep = std::getenv("RC_KEEP_SHOTS"); keep && fs::exists(dir_ / "shot.png")) {
            std::error_code ec;
            fs::create_directories(keep, ec);
            fs::copy_file(dir_ / "shot.png", fs::path(keep) / (dir_.filename().string() + ".png"),
                          fs::copy_options::overwrite_existing, ec);
        }
        fs::remove_all(dir_);
    }

    static void FreshProcess() { test::FreshProcess(); }

    void TutorialDone() {
        ASSERT_TRUE(PlayerPrefs::Open(dir_ / "data" / "prefs.sqlite"));
        PlayerPrefs::SetInt("tutorial", 0);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
    }

    // Renders `scene` for `seconds` (with an optional script) on a `screen`-sized window and
    // returns the screenshot; the state dump of the same frame goes to `dump`. `prepare` runs once
    // the scene is built, before its first frame. Skips when no window can be opened.
    bool Shoot(const char* scene, const char* seconds, const std::string& script, Texture2D& img, json& dump,
               const char* screen = "1280x720", const std::function<void()>& prepare = {}) {
        FreshProcess();
        std::vector<std::string> args{"--scene", scene, "--seconds", seconds, "--data-dir", (dir_ / "data").string(),
                                      "--screenshot", (dir_ / "shot.png").string(), "--dump-state",
                                      (dir_ / "state.json").string(), "--screen", screen};
        if (!script.empty()) {
            std::ofstream(dir_ / "script.json") << script;
            args.insert(args.end(), {"--script", (dir_ / "script.json").string()});
        }
        ParseResult parsed = ParseCommandLine(args);
        EXPECT_EQ(parsed.error, "");
        {
            Game game(parsed.options);
            std::string error;
            if (!game.Init(error)) {
                ADD_FAILURE() << error;
                return false;
            }
            if (game.headless()) return false;
            if (prepare) prepare();
            EXPECT_EQ(game.Run(), 0);
        }
        std::ifstream in(dir_ / "shot.png", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(img.LoadImage(bytes));
        std::ifstream st(dir_ / "state.json");
        dump = json::parse(st, nullptr, false);
        return true;
    }

    // Most labels of the frame's GUI pass show strokes inside their rectangles.
    static void TextWhereTheGuiSaid(const Texture2D& img, const json& gui) {
        int labels = 0, drawn = 0;
        for (const json& e : gui) {
            if (!e.contains("text") || e["text"].get<std::string>().size() < 3) continue;
            const json& r = e["rect"];
            const int x = static_cast<int>(r["x"].get<double>()), y = static_cast<int>(r["y"].get<double>());
            const int w = static_cast<int>(r["width"].get<double>()), h = static_cast<int>(r["height"].get<double>());
            if (w < 8 || h < 8 || x < 0 || y < 0 || x + w > img.width() || y + h > img.height()) continue;
            ++labels;
            if (Measure(img, x, y, x + w, y + h).stddev > 0.04) ++drawn;
        }
        ASSERT_GT(labels, 0);
        EXPECT_GE(drawn * 10, labels * 7) << drawn << " of " << labels << " labels show text";
    }

    fs::path dir_;
};

TEST_F(Screens, MenuGarageWorldAndLoadingDialogAreDrawn) {
    Texture2D img;
    json dump;
    if (!Shoot("Menu", "1.5", "", img, dump)) GTEST_SKIP() << "no window or OpenGL here";
    EXPECT_GT(Measure(img, 0, 0, img.width(), img.height()).stddev, 0.05) << "the menu is not blank";
    EXPECT_NE(dump["ui"].dump().find("Free Ride"), std::string::npos);

    ASSERT_TRUE(Shoot("Garage", "1.5", "", img, dump));
    EXPECT_GT(Measure(img, 0, 0, img.width(), img.height()).stddev, 0.05) << "the garage is not blank";

    TutorialDone();
    ASSERT_TRUE(Shoot("FreeFlight", "2.5", "", img, dump));
    const Region sky = Measure(img, 0, 0, img.width(), 40), ground = Measure(img, 0, 600, img.width(), 720);
    EXPECT_GT(sky.mean, 0.35) << "a bright sky at the top";
    EXPECT_GT(Measure(img, 0, 0, img.width(), img.height()).stddev, 0.05);
    EXPECT_NE(sky.mean, ground.mean);
    TextWhereTheGuiSaid(img, dump["gui"]);  // the HUD: speed, frame-rate label, pads

    // Drive into the marker ahead: its loading dialog opens 1.5 s later over the world.
    ASSERT_TRUE(Shoot("FreeFlight", "7", R"([{"at":1.5,"key":"up","down":true},{"at":5,"key":"up","down":false}])",
                      img, dump));
    EXPECT_EQ(dump["config"]["Step"], Config::stepLoadingMission);
    EXPECT_NE(dump["ui"].dump().find("- Mission "), std::string::npos) << dump["ui"].dump();
    // The dialog's dark glass sits in the middle of the screen.
    EXPECT_LT(Measure(img, 400, 200, 880, 520).mean, Measure(img, 0, 0, 140, 40).mean);
}

// A screen wider than the menu's 5:3: the backdrop reaches both edges and the menu stands in the
// middle, not against the left edge with an empty strip on the right.
TEST_F(Screens, MenuFillsAWideScreen) {
    Texture2D img;
    json dump;
    if (!Shoot("Menu", "1.5", "", img, dump, "2560x1080")) GTEST_SKIP() << "no window or OpenGL here";
    ASSERT_EQ(img.width(), 2560);
    ASSERT_EQ(img.height(), 1080);
    // The backdrop's gradient is the same at both edges, top and bottom.
    for (const int y : {0, 980}) {
        const Region left = Measure(img, 0, y, 160, y + 100), right = Measure(img, 2400, y, 2560, y + 100);
        EXPECT_NEAR(left.mean, right.mean, 0.03) << "rows from " << y;
    }
    // The reference layout is 800 x 480 at 2.25 pixels a unit, moved right by half the room left
    // over: "Free Ride" (centre 670, 172 on the reference screen) is green on the right of the
    // middle, and nothing of the menu is cut at the right edge.
    const float dx = (2560 / 2.25f - 800) / 2;
    const Color play = img.GetPixel(static_cast<int>((670 + dx) * 2.25f), static_cast<int>(172 * 2.25f));
    EXPECT_GT(play.g, play.r + 0.1f) << "the play button stands where the centred layout puts it";
    EXPECT_GT(play.g, play.b + 0.1f);
    EXPECT_NE(dump["ui"].dump().find("Free Ride"), std::string::npos);
}

// A mission won: the win dialog with its stars, score and buttons over the world.
TEST_F(Screens, WinDialogIsDrawn) {
    Texture2D img;
    json dump;
    TutorialDone();
    // The manager's test launch: straight into the first marker's mission, won 5 s later; the
    // dialog follows the win jingle by a second.
    const auto winAtOnce = [] {
        GameObject* missions = GameObject::Find("Missions");
        ASSERT_NE(missions, nullptr);
        auto* manager = missions->GetComponent<ManageMission>();
        ASSERT_NE(manager, nullptr);
        std::vector<StartMission*> markers;
        missions->GetComponentsInChildren(markers, true);
        ASSERT_FALSE(markers.empty());
        manager->DirectLaunch = true;
        manager->DirectWin = true;
        manager->TestMission = markers.front();
    };
    // The first win brings up a full-screen house advert (the game is offline here), which lies over
    // everything the game draws, the dialog included: its picture, not the dialog's dark glass.
    if (!Shoot("FreeFlight", "8", "", img, dump, "1280x720", winAtOnce)) GTEST_SKIP() << "no window or OpenGL here";
    EXPECT_EQ(dump["config"]["Step"], Config::stepWinMission);
    EXPECT_GT(Measure(img, 150, 90, 1050, 630).mean, Measure(img, 0, 0, 140, 40).mean) << "the advert covers the dialog";

    // Closed with its X (top right), it leaves the dialog. The button is held for half a second so
    // that press and release fall in different frames however slowly a loaded machine draws.
    const std::string closeAdvert = R"([{"at":6.8,"mouse":{"button":0,"down":true,"x":1236,"y":676}},)"
                                    R"({"at":7.3,"mouse":{"button":0,"down":false,"x":1236,"y":676}}])";
    ASSERT_TRUE(Shoot("FreeFlight", "8", closeAdvert, img, dump, "1280x720", winAtOnce));
    EXPECT_EQ(dump["config"]["Step"], Config::stepWinMission);
    const std::string ui = dump["ui"].dump();
    EXPECT_NE(ui.find("Continue"), std::string::npos) << ui;
    EXPECT_NE(ui.find("Retry"), std::string::npos) << ui;
    // The dialog's glass (reference 100..700 x 60..420 at 1.5 pixels a unit) darkens the middle
    // against the sky, and its stars and texts give it detail.
    const Region glass = Measure(img, 150, 90, 1050, 630);
    EXPECT_LT(glass.mean, Measure(img, 0, 0, 140, 40).mean);
    EXPECT_GT(glass.stddev, 0.05) << "not an empty panel";
}

}  // namespace
}  // namespace rc
