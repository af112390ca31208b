// A small driving scene built in code: the player's car with both control schemes, the camera,
// the on-screen controls on an 800 x 480 screen and the mission objects they call.
#pragma once

#include <gtest/gtest.h>

#include "FakeCarPhysics.h"
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/gui/GUITexture.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/controls/GuiButton.h"
#include "game/controls/GuiButtonRect.h"
#include "game/controls/GuiPad.h"
#include "game/controls/GuiPadHorizontale.h"
#include "game/controls/GuiPadVertical.h"
#include "game/controls/GuiSteerWheel.h"
#include "game/controls/InputClavier.h"
#include "game/controls/InputGyro.h"
#include "game/controls/InputTactil.h"
#include "game/controls/ManageGUI.h"
#include "game/core/Config.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MapGui.h"
#include "game/missions/PauseGui.h"
#include "game/missions/Write.h"
#include "game/vehicle/CameraMove.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/ControlSettings.h"
#include "game/vehicle/MyPlayerManager.h"
#include "game/vehicle/PlayerMove.h"

namespace rc::test {

// With this step 30 frames make one second, so 28 frames are 0.93 s and 32 are 1.07 s; the frame
// counts in the tests rest on it.
inline constexpr float kFrame = 1.0f / 30.0f;

// Puts process-wide state back so that nothing leaks from one test to the next. The screen size is
// set after Screen::Reset, which would otherwise overwrite it. Clearing carCalls also returns
// inertie to -1, a value that differs from both the 0 and the 1 that the tests expect.
inline void ResetGame() {
    Config::Reset();
    Time::Reset();
    Input::Reset();
    Application::Reset();
    AudioListener::Reset();
    SceneManager::Reset();
    Screen::Reset();
    Screen::width = 800;
    Screen::height = 480;
    carCalls() = {};
}

class PlayerScene : public ::testing::Test {
protected:
    // Resets on both sides of a test: before, against leftovers from other fixtures in the binary,
    // and after, so this one leaves none.
    void SetUp() override { ResetGame(); }
    void TearDown() override { ResetGame(); }

    // The scene as the world has it; `touch` picks the phone's scheme. Runs no frame.
    void Build(bool touch, int padMode = 1, bool leftHand = false) {
        // Set before any component exists, so code that reads the platform or pad mode as it wakes
        // already sees the values of this test.
        Application::platform = touch ? RuntimePlatform::Android : RuntimePlatform::Desktop;
        Config::PadMode = padMode;
        Config::leftHand = leftHand;
        rt.BeginBatch();
        camera = GameObject::Create("Main Camera");
        cameraMove = camera->AddComponent<CameraMove>();
        camera->AddComponent<ControlSettings>();
        camera->AddComponent<Write>();
        GameObject::Create("Missions")->AddComponent<ManageMission>();
        pause = GameObject::Create("PauseBox")->AddComponent<PauseGui>();
        // Build can run more than once in a test, and the click object may have outlived the
        // earlier scene; the lookup avoids a second one.
        if (!GameObject::Find("ClicButton")) {
            // A service kept across scene loads, like the world's own.
            GameObject* click = GameObject::Create("ClicButton");
            // 4410 samples at 44100 Hz are a tenth of a second of silence, or three frames.
            // BackKeyByStep looks at isPlaying one frame after the key, so the clip must last
            // longer than one frame.
            click->AddComponent<AudioSource>()->clip = AudioClip::Create("click", std::vector<float>(4410, 0.0f), 1, 44100);
            DontDestroyOnLoad(click);
        }

        GameObject* gui = GameObject::Create("GuiControl");
        // Makes a child of the GUI root and gives it its texture first, so the control added next
        // can find one on its own object.
        auto widget = [&](const char* name) {
            GameObject* o = GameObject::Create(name, gui);
            o->AddComponent<GUITexture>();
            return o;
        };
        throttle = widget("LeftPad")->AddComponent<GuiPadVertical>();
        steerPad = widget("RightPad")->AddComponent<GuiPadHorizontale>();
        wheel = widget("SteerPad")->AddComponent<GuiSteerWheel>();
        brake = widget("BreakButton")->AddComponent<GuiButton>();
        center = widget("CenterPad")->AddComponent<GuiPad>();
        GameObject* mapButton = GameObject::Create("MapButton", gui);
        mapRect = mapButton->AddComponent<GuiButtonRect>();
        map = mapButton->AddComponent<MapGui>();
        manageGui = gui->AddComponent<ManageGUI>();

        car = GameObject::Create("Player");
        car->setTag("Player");
        car->setLayer(8);
        carPhysics = car->AddComponent<CarPhysics>();
        move = car->AddComponent<PlayerMove>();
        car->AddComponent<InputGyro>();
        tactil = car->AddComponent<InputTactil>();
        clavier = car->AddComponent<InputClavier>();
        manager = car->AddComponent<MyPlayerManager>();
        rt.EndBatch();
    }

    // Builds the scene and runs past the start wait: controls shown, step 5.
    void Ready(bool touch, int padMode = 1, bool leftHand = false) {
        Build(touch, padMode, leftHand);
        // 35 frames are about 1.17 s, a few frames more than the one-second start wait.
        Frames(35);
        // A failed ASSERT leaves only this helper; the test that called it carries on.
        ASSERT_EQ(Config::Step, Config::stepInGameButNotReady);
    }
    // Ready, then driving (step 1) with the brake let go.
    void Driving(bool touch, int padMode = 1) {
        // The step is assigned rather than reached through a throttle command, so the brake flag
        // raised during the wait is cleared by hand.
        Ready(touch, padMode);
        Config::Step = Config::stepInGame;
        move->isBreaking = false;
    }

    // Game time advances by a fixed step per frame and does not depend on how fast the test
    // machine runs.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kFrame);
    }
    // Sends the event without running a frame, so several fingers can change within the same
    // frame. Tap, Move and Lift run the frame themselves.
    static void Touch(int id, TouchPhase phase, Vector2 pos) { Input::sink().TouchEvent(id, phase, pos); }
    // A finger down for one frame, then held there for `held` more frames.
    void Tap(int id, Vector2 pos, int held = 0) {
        // With held = 2 this runs three frames, one for Began and two for Stationary. The finger
        // is still down afterwards, until Lift ends it.
        Touch(id, TouchPhase::Began, pos);
        Frames(1);
        for (int i = 0; i < held; ++i) {
            Touch(id, TouchPhase::Stationary, pos);
            Frames(1);
        }
    }
    void Move(int id, Vector2 pos) {
        Touch(id, TouchPhase::Moved, pos);
        Frames(1);
    }
    void Lift(int id, Vector2 pos) {
        // The frame after the event is what lets the controls see the release.
        Touch(id, TouchPhase::Ended, pos);
        Frames(1);
    }
    static Vector2 Center(const Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

    // Both systems are declared before rt because rt is given their addresses: members are
    // destroyed in reverse order, so the systems outlive it.
    InputSystem input;
    GUISystem guiSystem;
    Runtime rt;
    // Exists only for its constructor, which registers the systems while the fixture is being
    // constructed. It must stay below rt, which has to be alive by then; input is added ahead of
    // the GUI.
    struct Systems {
        Systems(Runtime& r, InputSystem& i, GUISystem& g) {
            r.AddSystem(&i);
            r.AddSystem(&g);
        }
    } systems{rt, input, guiSystem};

    // Null until Build fills them, and overwritten by each later Build. The fixture never deletes
    // these objects, and after a scene unload the pointers must not be used until Build has run
    // again.
    GameObject* camera = nullptr;
    CameraMove* cameraMove = nullptr;
    PauseGui* pause = nullptr;
    GuiPadVertical* throttle = nullptr;
    GuiPadHorizontale* steerPad = nullptr;
    GuiSteerWheel* wheel = nullptr;
    GuiButton* brake = nullptr;
    GuiPad* center = nullptr;
    GuiButtonRect* mapRect = nullptr;
    MapGui* map = nullptr;
    ManageGUI* manageGui = nullptr;
    GameObject* car = nullptr;
    CarPhysics* carPhysics = nullptr;
    PlayerMove* move = nullptr;
    InputTactil* tactil = nullptr;
    InputClavier* clavier = nullptr;
    MyPlayerManager* manager = nullptr;
};

}  // namespace rc::test
