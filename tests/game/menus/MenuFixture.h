// A fresh install and process for menu and garage tests: the real scenes, headless, frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/gui/GUISystem.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"
#include "game/menus/CamGarage.h"
#include "game/menus/Menu46.h"
#include "game/menus/MenuServices.h"
#include "packages/notifications/LocalNotification.h"
#include "world/GarageScene.h"
#include "world/MenuScene.h"
#include "world/Services.h"
#include "world/Skin.h"

namespace rc::testing {

// The fixture owns the systems and hands the Runtime raw pointers to them. The clocks, the build
// counts and the input and GUI systems run on through NewProcess(), while the Runtime and the
// audio system are made anew, so component pointers from before a restart must not be used after
// it.
class MenuFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 30.0f;

    void SetUp() override {
        // The process id keeps test programs that run side by side apart.
        dir = std::filesystem::temp_directory_path() /
              ("rc_menus_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        PlayerPrefs::DeleteAll();
        LocalNotification::Reset();
        // These callbacks capture the fixture and read its fields at each call, so a test can move
        // the time by assignment. They must not outlive it, hence the Reset() in TearDown().
        LocalNotification::SetClock([this] { return unixNow; });
        LocalNotification::SetDeliverer([this](const ScheduledNotification&) { ++delivered; });
        LocalNotification::Open(dir / "notifications.json");
        NewProcess();
    }

    void TearDown() override {
        EndProcess();
        PlayerPrefs::DeleteAll();
        LocalNotification::Reset();
        Settings::Reset();
        std::filesystem::remove_all(dir);
    }

    // Another start of the game on the same installation: the preferences and the notification
    // schedule stay, everything of the run goes.
    void NewProcess() {
        // The old run ends before the statics its objects may use are reset. On the call from
        // SetUp() both pointers are still null, which reset() accepts.
        EndProcess();
        Config::Reset();
        Resources::Clear();
        SceneManager::Reset();
        SceneManager::ClearRegistry();
        Application::Reset();
        AudioListener::Reset();
        Screen::Reset();
        Time::Reset();
        Input::Reset();
        MenuServices::Reset();
        Menu46::loadingLevel = nullptr;
        CamGarage::clock = [this] { return since2010; };
        world::RegisterSkin();
        world::RegisterServices();
        world::RegisterCarModels();
        SceneManager::Register("Menu", [this] {
            ++menuBuilds;
            world::BuildMenuScene();
        });
        SceneManager::Register("Garage", [this] {
            ++garageBuilds;
            world::BuildGarageScene();
        });
        // The tests check that the world is reached, not what is in it, so a lone camera will do.
        SceneManager::Register("FreeFlight", [this] {
            ++worldBuilds;
            GameObject::Create("Main Camera");
        });
        audio = std::make_unique<AudioSystem>(AudioBackendKind::Null);
        rt = std::make_unique<Runtime>();
        rt->AddSystem(&input);
        rt->AddSystem(audio.get());
        rt->AddSystem(&gui);
    }

    void EndProcess() {
        // The Runtime goes before the audio system it points to.
        rt.reset();
        audio.reset();
        CamGarage::clock = nullptr;
    }

    // A failed ASSERT_TRUE leaves only this function; the calling test goes on.
    void Open(const char* scene) { ASSERT_TRUE(SceneManager::LoadSceneNow(scene)); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Both clocks move after the frame, so the frame itself still sees the time as the
            // test left it.
            rt->Frame(kFrame);
            since2010 += kFrame;
            unixNow += kFrame;
        }
    }
    // Rounded, since a quotient such as 0.3 / kFrame may come out just under 9 and a plain cast
    // would drop a frame.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kFrame))); }

    // Clicks a visible button by name as a script does; false when none is visible.
    static bool Click(const char* name) {
        ui::Button* b = ui::UISystem::FindButton(name);
        return b && b->Press();
    }
    static bool Shown(const char* name) {
        // A missing object counts as hidden, so a false result does not prove that the name
        // exists.
        GameObject* obj = GameObject::Find(name);
        return obj && obj->activeInHierarchy();
    }
    void PressKey(Key key) {
        Input::sink().KeyEvent(key, true);
        Frames(1);
        Input::sink().KeyEvent(key, false);
        Frames(1);
    }

    template <class T>
    static T* Find(const char* object) {
        GameObject* obj = GameObject::Find(object);
        return obj ? obj->GetComponent<T>() : nullptr;
    }
    static Menu46* Menu() { return Find<Menu46>("Menu"); }
    static CamGarage* Garage() { return Find<CamGarage>("Main Camera"); }

    std::filesystem::path dir;
    // Double, because a float near 450 million moves in steps of 32 and would swallow the 1/30 s
    // of a frame.
    double since2010 = 450'000'000;
    double unixNow = 1'712'304'000;
    int delivered = 0;
    int menuBuilds = 0, garageBuilds = 0, worldBuilds = 0;
    InputSystem input;
    GUISystem gui;
    std::unique_ptr<AudioSystem> audio;
    // Declared last and so destroyed first, while the systems it points to still exist.
    std::unique_ptr<Runtime> rt;
};

}  // namespace rc::testing
