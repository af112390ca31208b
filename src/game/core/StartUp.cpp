#include "game/core/StartUp.h"

#include <algorithm>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/gui/GUIStyle.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/core/CosSinFast.h"
#include "game/core/InitMissions.h"
#include "game/core/OneMission.h"
#include "game/core/Utils.h"
#include "packages/vehicle/VehicleSettings.h"

namespace rc {

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace

void StartUp::Awake() {
    // Coming back to the first scene must not reload progress over what the run has changed.
    if (!Config::isInitailzed) InitOnce();
    if (Config::DEBUG) Utils::Log(std::string("LOW FPS : ") + BoolText(Config::LOW_FPS));
    EnsureServices();
    SelectDrivingPreset(forceModeNormalDrift);
    if (initCAR) SpawnCar();
}

void StartUp::InitOnce() {
    Screen::sleepTimeout = SleepTimeout::NeverSleep;
    QualitySettings::SetQualityLevel(1, true);
    Application::targetFrameRate = 30;
    ClassifyScreen();
    InitMissions::setAllMissions();
    LoadPreferences();
    Config::guiskin = Resources::LoadAsset<GUISkin>("MainGui");
    Config::AllControl = GameObject::Find("AllControl");
    CosSinFast::InitTab();
    Config::isInitailzed = true;
}

void StartUp::ClassifyScreen() {
    // The game is landscape whatever way round the device reports itself.
    const int width = std::max(Screen::width, Screen::height);
    const int height = std::min(Screen::width, Screen::height);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Config::screenDPI = Application::isEditor ? 149.0f : Screen::dpi;

    if (width >= 1280 && Config::screenDPI != 0.0f) {
        const float inches = w / Config::screenDPI;
        if (inches > 5.5f)
            Config::Tablette = true;
        else if (inches >= 4.0f)
            Config::MiniTablette = true;
    }
    if (width < 700) Config::Mini = true;

    if (Config::DEBUG)
        Utils::Log(std::string("Mini : ") + BoolText(Config::Mini) + " - Tablette : " + BoolText(Config::Tablette) +
                   " - MiniTablette : " + BoolText(Config::MiniTablette) + " - DPI : " + FormatNumber(Screen::dpi) +
                   "(" + std::to_string(Screen::width) + ")");

    // The layout screen keeps its short side at 480 units on wide screens and its long side at 800
    // otherwise, so one unit is square on every device.
    Config::WidthRealRatio = w / 800.0f;
    if (w / h > 1.82f)
        Config::FictifWidth = 480.0f * w / h;
    else
        Config::FictifHeight = 800.0f * h / w;
    Config::WidthRatio = w / Config::FictifWidth;
    Config::HeightRatio = h / Config::FictifHeight;
    Config::HeightRealRatio = h / 480.0f;
}

void StartUp::LoadPreferences() {
    Config::STARS = PlayerPrefs::GetInt(PrefKeys::stars, 0);
    Config::CAR = PlayerPrefs::GetInt(PrefKeys::car, PrefKeys::carDefault);
    Config::COLORCAR = Color{PlayerPrefs::GetFloat(PrefKeys::colorR, PrefKeys::colorRDefault),
                             PlayerPrefs::GetFloat(PrefKeys::colorG, PrefKeys::colorGDefault),
                             PlayerPrefs::GetFloat(PrefKeys::colorB, PrefKeys::colorBDefault), 1.0f};
    Config::MaxSpeed = PlayerPrefs::GetFloat(PrefKeys::maxspeed, 0);
    Config::DistanceKM = PlayerPrefs::GetFloat(PrefKeys::distancekm, 0);
    Config::LOW_FPS = PlayerPrefs::GetInt(PrefKeys::lowfps, 0) != 0;
    Config::leftHand = PlayerPrefs::GetInt(PrefKeys::lefthand, 0) != 0;
    Config::PadMode = PlayerPrefs::GetInt(PrefKeys::pad, PrefKeys::padDefault);
    Config::Quality = PlayerPrefs::GetInt(PrefKeys::quality, 0);
    Config::missionTutorial = PlayerPrefs::GetInt(PrefKeys::tutorial, PrefKeys::tutorialDefault) == 1;
    Config::muteAll = PlayerPrefs::GetInt(PrefKeys::muteall, 0) != 0;
    AudioListener::pause = Config::muteAll;
    Config::muteMusic = PlayerPrefs::GetInt(PrefKeys::mutemusic, 0) != 0;
    Config::forceLOWFPS = PlayerPrefs::GetInt(PrefKeys::forcelowfps, 0) != 0;
    LoadPub();
}

void StartUp::LoadPub() { Config::PubProvider = PlayerPrefs::GetInt(PrefKeys::pubprovider, 0); }

void StartUp::EnsureServices() {
    // Each service carries DontDestroy, so looking it up by name keeps one per run across scenes.
    static constexpr const char* kServices[] = {"ClicButton", "OVOController", "GoogleAnalytics", "Admob"};
    for (const char* name : kServices) {
        if (GameObject::Find(name)) continue;
        const ObjectTemplate* tmpl = Resources::Load(name);
        if (!tmpl) continue;
        if (GameObject* obj = Instantiate(*tmpl)) obj->setName(name);
    }
}

void StartUp::SelectDrivingPreset(int forceModeNormalDrift) {
    // Once drift is on it stays on for the run: nothing here ever turns MODE_DRIFT back off by itself.
    if (forceModeNormalDrift == 2 || Config::MODE_DRIFT) {
        Config::MODE_DRIFT = true;
        VehicleSettings::behaviorType = VehicleSettings::BehaviorType::Drift;
    } else {
        Config::MODE_DRIFT = false;
        VehicleSettings::behaviorType = VehicleSettings::BehaviorType::Custom;
    }
}

void StartUp::SpawnCar() {
    const Vector3 pos{PlayerPrefs::GetFloat(PrefKeys::lastposX, PrefKeys::lastposXDefault),
                      PlayerPrefs::GetFloat(PrefKeys::lastposY, PrefKeys::lastposYDefault),
                      PlayerPrefs::GetFloat(PrefKeys::lastposZ, PrefKeys::lastposZDefault)};
    // A stored car number without a template leaves the scene without a player, silently.
    const ObjectTemplate* tmpl = Resources::Load("car/Car" + std::to_string(Config::CAR));
    if (!tmpl) return;
    if (GameObject* car = Instantiate(*tmpl, pos, Quaternion::identity())) car->setName("Player");
}

}  // namespace rc
