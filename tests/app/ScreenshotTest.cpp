// The game's screens rendered through the real window and renderer (off screen when there is no
// display), checked by their pixels: not blank, sky above, and text drawn where the GUI put it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/FreshProcess.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Texture2D.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"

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
    void TearDown() override { fs::remove_all(dir_); }

    static void FreshProcess() { test::FreshProcess(); }

    void TutorialDone() {
        ASSERT_TRUE(PlayerPrefs::Open(dir_ / "data" / "prefs.sqlite"));
        PlayerPrefs::SetInt("tutorial", 0);
        ASSERT_TRUE(PlayerPrefs::Save());
        PlayerPrefs::Close();
    }

    // Renders `scene` for `seconds` (with an optional script) and returns the screenshot; the
    // state dump of the same frame goes to `dump`. Skips when no window can be opened.
    bool Shoot(const char* scene, const char* seconds, const std::string& script, Texture2D& img, json& dump) {
        FreshProcess();
        std::vector<std::string> args{"--scene", scene, "--seconds", seconds, "--data-dir", (dir_ / "data").string(),
                                      "--screenshot", (dir_ / "shot.png").string(), "--dump-state",
                                      (dir_ / "state.json").string(), "--screen", "1280x720"};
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

}  // namespace
}  // namespace rc
