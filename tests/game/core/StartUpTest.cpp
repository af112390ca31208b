/*
 * Drives the StartUp component through its global effects: saved preferences, screen size and
 * registered templates go in, and Config, the engine settings, the shared service objects and the
 * player car come out. These inputs and results sit in statics, so the fixture wipes them around
 * each test, and a test sets its inputs, wakes a StartUp, then reads the statics back. A repeated
 * StartUp keeps the loaded Config values until Config::Reset, so tests that need a fresh load call
 * that first. The Toast tests reuse the fixture and advance its runtime frame by frame to watch a
 * message appear and expire.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gui/GUIStyle.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"
#include "game/core/CosSinFast.h"
#include "game/core/DontDestroy.h"
#include "game/core/StartUp.h"
#include "game/core/Toast.h"
#include "packages/vehicle/VehicleSettings.h"

using namespace rc;

namespace {

// The order matters: the service test compares the creation sequence with this array element by
// element.
const char* const kServices[] = {"ClicButton", "OVOController", "GoogleAnalytics", "Admob"};

// A fresh process: empty in-memory preferences, no templates, default device.
class StartUpTest : public ::testing::Test {
protected:
    // The wipe runs on both sides because statics outlive a test: before, to drop what other code
    // left, and after, while the runtime member still exists, to leave nothing behind.
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        Config::Reset();
        PlayerPrefs::DeleteAll();
        Resources::Clear();
        SceneManager::Reset();
        SceneManager::ClearRegistry();
        Screen::Reset();
        Application::Reset();
        AudioListener::Reset();
        QualitySettings::Reset();
        VehicleSettings::Reset();
        Time::Reset();
    }

    // Builds a StartUp as a scene does: fields set before the object wakes.
    StartUp* Start(bool initCAR = false, int forceModeNormalDrift = 0) {
        // The component does not wake until EndBatch, and by the time that returns StartUp has
        // done its work. Callers can therefore assert straight after Start without running a
        // frame.
        rt.BeginBatch();
        auto* s = GameObject::Create("StartUp")->AddComponent<StartUp>();
        s->initCAR = initCAR;
        s->forceModeNormalDrift = forceModeNormalDrift;
        rt.EndBatch();
        return s;
    }

    // Objects already marked for destruction still sit in the runtime's list, so they are left
    // out; otherwise a discarded duplicate would be counted until it is removed.
    int CountNamed(const std::string& name) const {
        int n = 0;
        for (GameObject* o : rt.objects())
            if (o->name() == name && !o->destroyPending()) ++n;
        return n;
    }

    // A member rather than a local, so it exists before SetUp runs and each test gets its own set
    // of objects.
    Runtime rt;
};

TEST_F(StartUpTest, FreshInstallStartsWithTheDefaults) {
    Start();
    EXPECT_TRUE(Config::isInitailzed);
    EXPECT_EQ(Config::STARS, 0);
    EXPECT_EQ(Config::CAR, 1);
    EXPECT_EQ(Config::COLORCAR, Color(0.4862745f, 0, 0, 1));
    EXPECT_EQ(Config::PadMode, 1);
    EXPECT_EQ(Config::Quality, 0);
    EXPECT_TRUE(Config::missionTutorial);
    EXPECT_FALSE(Config::muteAll);
    EXPECT_FALSE(Config::LOW_FPS);
    EXPECT_EQ(Config::PubProvider, 0);
    EXPECT_EQ(Config::AllMissions.size(), 20u);
    EXPECT_EQ(Screen::sleepTimeout, SleepTimeout::NeverSleep);
    // Config::Quality and the engine's quality level are different scales: a stored 0 goes with
    // engine level 1 here.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    EXPECT_EQ(Application::targetFrameRate, 30);
    // The argument is a quarter turn. The lookup table must have been filled for it to read close
    // to 1.
    EXPECT_NEAR(CosSinFast::Sine(1.5707964f), 1, 1e-4);
    // Nothing registered under "MainGui" and no "AllControl" in the scene: left empty, no crash.
    EXPECT_EQ(Config::guiskin, nullptr);
    EXPECT_FALSE(Config::AllControl);
}

// For the keys that the fresh install test also checks, the values here differ from the defaults,
// so a key that was not read would show up as a failure.
TEST_F(StartUpTest, SavedPreferencesAreLoaded) {
    PlayerPrefs::SetInt("stars", 37);
    PlayerPrefs::SetInt("car", 4);
    // Just three colour channels are stored; the loaded colour is expected with alpha 1.
    PlayerPrefs::SetFloat("color-r", 0.1f);
    PlayerPrefs::SetFloat("color-g", 0.2f);
    PlayerPrefs::SetFloat("color-b", 0.3f);
    PlayerPrefs::SetFloat("maxspeed", 55.5f);
    PlayerPrefs::SetFloat("distancekm", 12.25f);
    PlayerPrefs::SetInt("lowfps", 1);
    PlayerPrefs::SetInt("lefthand", 1);
    PlayerPrefs::SetInt("pad", 0);
    PlayerPrefs::SetInt("quality", -1);
    PlayerPrefs::SetInt("tutorial", 0);
    PlayerPrefs::SetInt("muteall", 1);
    PlayerPrefs::SetInt("mutemusic", 1);
    PlayerPrefs::SetInt("forcelowfps", 1);
    PlayerPrefs::SetInt("pubprovider", 3);
    Resources::RegisterAsset<GUISkin>("MainGui", [] { return std::make_shared<GUISkin>(); });
    // Has to exist before Start, because StartUp picks the object up by its name while it wakes.
    GameObject* allControl = GameObject::Create("AllControl");

    Start();
    EXPECT_EQ(Config::STARS, 37);
    EXPECT_EQ(Config::CAR, 4);
    EXPECT_EQ(Config::COLORCAR, Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_FLOAT_EQ(Config::MaxSpeed, 55.5f);
    EXPECT_FLOAT_EQ(Config::DistanceKM, 12.25f);
    EXPECT_TRUE(Config::LOW_FPS);
    EXPECT_TRUE(Config::leftHand);
    EXPECT_EQ(Config::PadMode, 0);
    EXPECT_EQ(Config::Quality, -1);
    EXPECT_FALSE(Config::missionTutorial);
    EXPECT_TRUE(Config::muteAll);
    EXPECT_TRUE(AudioListener::pause);
    EXPECT_TRUE(Config::muteMusic);
    EXPECT_TRUE(Config::forceLOWFPS);
    EXPECT_EQ(Config::PubProvider, 3);
    EXPECT_NE(Config::guiskin, nullptr);
    EXPECT_EQ(Config::AllControl.get(), allControl);
}

// The tutorial flag is a comparison with 1, not a test for non-zero: 2 and -1 both read as false,
// whereas Utils::IntToBool would turn them into true.
TEST_F(StartUpTest, TutorialRunsOnlyForOneAndSoundFollowsMuteAll) {
    struct Case {
        int tutorial;
        bool expected;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        // Without this the second case onwards would keep the flag loaded by the first, since
        // StartUp does not reload an initialised Config. The preferences themselves are not
        // touched by it.
        Config::Reset();
        PlayerPrefs::SetInt("tutorial", c.tutorial);
        AudioListener::pause = true;  // left paused by an earlier scene
        Start();
        EXPECT_EQ(Config::missionTutorial, c.expected) << "tutorial " << c.tutorial;
        EXPECT_FALSE(AudioListener::pause) << "muteall absent unpauses the listener";
    }
}

// The first Start loads Config; the second must leave it alone. Stars stay at 12 although the
// preference now says 99, and the mission list stays at 19 entries, where a rebuild would bring
// back the removed one. The screen class also remains that of 1920 by 1080 at 400 dpi.
TEST_F(StartUpTest, SecondStartUpKeepsWhatTheRunChanged) {
    Screen::width = 1920;
    Screen::height = 1080;
    Screen::dpi = 400;
    Start();
    Config::STARS = 12;  // won since the first scene
    Config::missionTutorial = false;
    Config::AllMissions.pop_back();
    PlayerPrefs::SetInt("stars", 99);
    Screen::width = 640;
    Screen::height = 360;

    Start();
    EXPECT_EQ(Config::STARS, 12);
    EXPECT_FALSE(Config::missionTutorial);
    EXPECT_EQ(Config::AllMissions.size(), 19u);
    EXPECT_TRUE(Config::MiniTablette);
    EXPECT_FALSE(Config::Mini);
    EXPECT_FLOAT_EQ(Config::FictifHeight, 450);
}

// One screen and the layout expected from it. The Fictif pair is a virtual canvas: 1920 by 1080
// maps to 800 by 450, so both ratios are 1920 / 800 = 1080 / 450 = 2.4. HeightRealRatio instead
// divides the real height by a fixed 480, giving 1080 / 480 = 2.25.
struct ScreenCase {
    const char* name;
    int width, height;
    float dpi;
    bool editor;
    bool Tablette, MiniTablette, Mini;
    float FictifWidth, FictifHeight, WidthRatio, HeightRatio, HeightRealRatio;
};

// Deriving from StartUpTest gives each parameter the same full reset, so one screen's class cannot
// leak into the next.
class ScreenClass : public StartUpTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenClass, ClassAndLayoutRatios) {
    const ScreenCase& c = GetParam();
    Screen::width = c.width;
    Screen::height = c.height;
    Screen::dpi = c.dpi;
    // Must be set before Start: in the editor the reported dpi is ignored and 149 is used, which
    // is why the Editor case passes 400 but expects 149.
    Application::isEditor = c.editor;
    Start();
    EXPECT_EQ(Config::Tablette, c.Tablette);
    EXPECT_EQ(Config::MiniTablette, c.MiniTablette);
    EXPECT_EQ(Config::Mini, c.Mini);
    EXPECT_FLOAT_EQ(Config::FictifWidth, c.FictifWidth);
    EXPECT_FLOAT_EQ(Config::FictifHeight, c.FictifHeight);
    EXPECT_FLOAT_EQ(Config::WidthRatio, c.WidthRatio);
    EXPECT_FLOAT_EQ(Config::HeightRatio, c.HeightRatio);
    EXPECT_FLOAT_EQ(Config::HeightRealRatio, c.HeightRealRatio);
    EXPECT_FLOAT_EQ(Config::screenDPI, c.editor ? 149.0f : c.dpi);
}

// Portrait expects the same results as FullHd400, so the longer side counts as the width. Physical
// size matters: 1280 pixels are 4 inches at 320 dpi (MiniTablette) but 3.2 at 400 (no class).
// Pixels matter too: Small and DensePhone both measure 3.2 by 1.8 inches, yet only Small is Mini.
// A dpi of 0 gives no class. Case names become part of the test names, so they must be unique and
// use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenClass,
    ::testing::Values(
        ScreenCase{"FullHd400", 1920, 1080, 400, false, false, true, false, 800, 450, 2.4f, 2.4f, 2.25f},
        ScreenCase{"Portrait", 1080, 1920, 400, false, false, true, false, 800, 450, 2.4f, 2.4f, 2.25f},
        ScreenCase{"Wide", 2160, 1080, 400, false, false, true, false, 960, 480, 2.25f, 2.25f, 2.25f},
        ScreenCase{"NoDpi", 1280, 720, 0, false, false, false, false, 800, 450, 1.6f, 1.6f, 1.5f},
        ScreenCase{"Phone", 1280, 720, 320, false, false, true, false, 800, 450, 1.6f, 1.6f, 1.5f},
        ScreenCase{"DensePhone", 1280, 720, 400, false, false, false, false, 800, 450, 1.6f, 1.6f, 1.5f},
        ScreenCase{"Tablet", 2560, 1600, 240, false, true, false, false, 800, 500, 3.2f, 3.2f, 3.3333333f},
        ScreenCase{"Editor", 1280, 800, 400, true, true, false, false, 800, 500, 1.6f, 1.6f, 1.6666666f},
        ScreenCase{"Small", 640, 360, 200, false, false, false, true, 800, 450, 0.8f, 0.8f, 0.75f},
        ScreenCase{"JustNotSmall", 700, 420, 200, false, false, false, false, 800, 480, 0.875f, 0.875f, 0.875f}),
    [](const auto& info) { return std::string(info.param.name); });

// Both starts write to the same sink, and the list is compared as a whole, so a line from the
// first, non-DEBUG start would fail the test. The 1.5 in front of each line is the time set below.
TEST_F(StartUpTest, DebugWritesTheScreenClassAndLowFpsLines) {
    std::vector<std::string> lines;
    // The level is process-wide and ResetAll does not touch it, so it is remembered here and put
    // back after the capture.
    const LogLevel level = Log::Level();
    Log::SetLevel(LogLevel::Info);
    Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
    Screen::width = 1920;
    Screen::height = 1080;
    Screen::dpi = 400;
    Time::realtimeSinceStartup = 1.5f;
    Start();  // quiet without DEBUG
    Config::Reset();
    // Set after Config::Reset, and before Start, which writes the lines while waking.
    Config::DEBUG = true;
    Start();
    // The sink holds a reference to the local list, so it must be removed before the test returns.
    Log::SetSink({});
    Log::SetLevel(level);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"1.5 : Mini : False - Tablette : False - MiniTablette : True - DPI : 400(1920)",
                                        "1.5 : LOW FPS : False"}));
}

// Three scene loads, each waking its own StartUp, must build each service a single time.
// DontDestroy on the template root carries the objects over from one scene to the next.
TEST_F(StartUpTest, ServicesAreCreatedOnceInOrderAndSurviveSceneLoads) {
    std::vector<std::string> built;
    for (const char* name : kServices) {
        Resources::RegisterTemplate(name, [&built, name] {
            built.push_back(name);
            GameObject* o = GameObject::Create("template root");
            o->AddComponent<DontDestroy>();
            return o;
        });
    }
    SceneManager::Register("Menu", [] { GameObject::Create("StartUp")->AddComponent<StartUp>(); });
    SceneManager::Register("FreeFlight", [] { GameObject::Create("StartUp")->AddComponent<StartUp>(); });

    ASSERT_TRUE(SceneManager::LoadSceneNow("Menu"));
    EXPECT_EQ(built, std::vector<std::string>(std::begin(kServices), std::end(kServices)));
    // A Ref reads as null once its object is gone, so the later check on it proves that this very
    // object survived, not that a replacement with the same name was made.
    Ref<GameObject> admob(GameObject::Find("Admob"));
    ASSERT_TRUE(admob);

    ASSERT_TRUE(SceneManager::LoadSceneNow("FreeFlight"));
    rt.Frame(1.0f / 30);
    // Lower case on purpose: the scene was registered as "Menu", and the lookup must still find
    // it.
    ASSERT_TRUE(SceneManager::LoadSceneNow("menu"));
    rt.Frame(1.0f / 30);
    EXPECT_EQ(built.size(), 4u);
    for (const char* name : kServices) EXPECT_EQ(CountNamed(name), 1) << name;
    EXPECT_TRUE(admob);
    // The instances take the service's name in place of the one their factory gave them, so none
    // is left under the factory's name.
    EXPECT_EQ(CountNamed("template root"), 0);
}

// A service without a template is passed over and does not stop the others: OVOController, second
// in the list, is still created after ClicButton is missing.
TEST_F(StartUpTest, MissingServiceTemplatesAreSkipped) {
    Resources::RegisterTemplate("OVOController", [] { return GameObject::Create("x"); });
    Start();
    EXPECT_EQ(CountNamed("OVOController"), 1);
    EXPECT_EQ(CountNamed("ClicButton"), 0);
    EXPECT_EQ(CountNamed("Admob"), 0);
}

// The template path is built from Config::CAR, so 1 loads "car/Car1" and 3 loads "car/Car3", and
// the spawned object is renamed "Player".
TEST_F(StartUpTest, PlayerCarSpawnsFromTheChosenTemplateAtTheSavedPosition) {
    std::vector<std::string> loaded;
    for (const char* path : {"car/Car1", "car/Car3"})
        Resources::RegisterTemplate(path, [&loaded, path] {
            loaded.push_back(path);
            return GameObject::Create("car body");
        });

    Start(true);
    GameObject* player = GameObject::Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(loaded, std::vector<std::string>{"car/Car1"});
    // With no saved position the car starts at this fixed point.
    EXPECT_EQ(player->transform().position(), Vector3(-1113, 41, -1456));
    EXPECT_EQ(player->transform().rotation(), Quaternion::identity());
    Destroy(player);
    // Destroy takes effect over a frame; running one here makes sure the next Find returns the new
    // car, not the old one.
    rt.Frame(1.0f / 30);

    PlayerPrefs::SetFloat("lastposX", 10.5f);
    PlayerPrefs::SetFloat("lastposY", 2);
    PlayerPrefs::SetFloat("lastposZ", -7);
    // The car comes from the live Config value, with no preference written, while the position is
    // read from the preferences at each spawn, even though Config is already initialised.
    Config::CAR = 3;  // bought in the garage since start-up
    Start(true);
    player = GameObject::Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(loaded.back(), "car/Car3");
    EXPECT_EQ(player->transform().position(), Vector3(10.5f, 2, -7));
}

TEST_F(StartUpTest, NoPlayerWithoutTheSwitchOrTheTemplate) {
    Resources::RegisterTemplate("car/Car1", [] { return GameObject::Create("car body"); });
    Start(false);
    EXPECT_EQ(GameObject::Find("Player"), nullptr);

    PlayerPrefs::SetInt("car", 9);
    // Needed so that the car number 9 is read from the preferences; the Start above has already
    // initialised Config.
    Config::Reset();
    Start(true);
    EXPECT_EQ(Config::CAR, 9);
    EXPECT_EQ(GameObject::Find("Player"), nullptr);
    EXPECT_EQ(GameObject::Find("car body"), nullptr);
}

// Only a force value of 2 switches drift on; 0 and 1 leave the mode as it was. Once on, it stays
// on with a force of 0, so a later scene without the switch still gets the Drift preset.
TEST_F(StartUpTest, DrivingPresetFollowsTheSwitchAndStaysDriftForTheRun) {
    using B = VehicleSettings::BehaviorType;
    struct Case {
        int force;
        bool driftBefore, driftAfter;
        B preset;
    } cases[] = {{0, false, false, B::Custom},
                 {1, false, false, B::Custom},
                 {2, false, true, B::Drift},
                 {0, true, true, B::Drift},
                 {2, true, true, B::Drift}};
    for (const Case& c : cases) {
        // Starts from the opposite preset, so the check passes only if StartUp really writes the
        // value.
        VehicleSettings::behaviorType = c.preset == B::Drift ? B::Custom : B::Drift;
        Config::MODE_DRIFT = c.driftBefore;
        Start(false, c.force);
        EXPECT_EQ(Config::MODE_DRIFT, c.driftAfter) << "force " << c.force << " drift " << c.driftBefore;
        EXPECT_EQ(VehicleSettings::behaviorType, c.preset) << "force " << c.force << " drift " << c.driftBefore;
    }
}

class ToastTest : public StartUpTest {
protected:
    void SetUp() override {
        // The base reset must come first: run after the toast has woken, it would clear the
        // Config::myToast reference made at that moment.
        StartUpTest::SetUp();
        // Batching delays Toast's waking until the hierarchy is complete. The label sits two
        // levels below the banner, so the search has to go deeper than direct children.
        rt.BeginBatch();
        banner = GameObject::Create("Toast");
        GameObject* frame = GameObject::Create("Frame", banner);
        label = GameObject::Create("Label", frame)->AddComponent<ui::Text>();
        toast = banner->AddComponent<Toast>();
        rt.EndBatch();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(0.1f);
    }
    // These three pointers are not owned here and dangle once the banner is destroyed; the last
    // test therefore reads only Config::myToast afterwards.
    GameObject* banner = nullptr;
    ui::Text* label = nullptr;
    Toast* toast = nullptr;
};

TEST_F(ToastTest, RegistersHiddenAndFindsItsLabel) {
    EXPECT_EQ(Config::myToast.get(), toast);
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_EQ(toast->toastText.get(), label);
    EXPECT_EQ(toast->count, 0);
}

// At 0.1 seconds a frame, 39 frames are 3.9 seconds and the banner is still up; 41 are 4.1 seconds
// and it is gone. Checking on either side of 4.0 leaves room for float rounding, and count must
// end at exactly 0, not slightly below.
TEST_F(ToastTest, ShowsTheMessageForFourSeconds) {
    Config::myToast->showToast("Car bought !");
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_EQ(label->text, "Car bought !");
    EXPECT_FLOAT_EQ(toast->count, 4);
    Frames(39);
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_GT(toast->count, 0);
    Frames(2);
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_EQ(toast->count, 0);

    // A second message restarts the full four seconds.
    toast->showToast("Not enough stars");
    Frames(20);
    toast->showToast("Again");
    // By now 50 frames, or 5 seconds, have passed since "Not enough stars" but only 3 since
    // "Again", so the banner is visible only if the timer was restarted.
    Frames(30);
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_EQ(label->text, "Again");
}

// Config outlives the scene, so its reference has to turn null when the banner goes; callers can
// then test it before showing a message.
TEST_F(ToastTest, ReferenceReadsNullOnceTheSceneIsGone) {
    Destroy(banner);
    rt.Frame(0.1f);
    EXPECT_FALSE(Config::myToast);
}

}  // namespace
