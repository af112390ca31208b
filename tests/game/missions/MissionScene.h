// A small game world for the mission flow: the flow's objects, three markers, one bonus star, the
// player's car and a stand-in mission template, run frame by frame on an 800 x 480 screen.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"
#include "game/core/InitMissions.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionFlow.h"
#include "game/missions/MissionServices.h"
#include "game/missions/StarsMain.h"
#include "game/missions/StartMission.h"
#include "game/missions/Write.h"

namespace rc::test {

inline constexpr float kFrame = 1.0f / 30;

// The state every test starts from: a fresh install on an 800 x 480 screen.
inline void ResetGame() {
    Config::Reset();
    PlayerPrefs::DeleteAll();
    Resources::Clear();
    SceneManager::Reset();
    Time::Reset();
    Screen::Reset();
    Screen::width = 800;
    Screen::height = 480;
    AudioListener::Reset();
    MissionServices::Reset();
    InitMissions::setAllMissions();
}

class MissionScene : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGame();
        rt = std::make_unique<Runtime>();
        rt->AddSystem(&gui);
        // The stand-in mission content: one object the tests can look for.
        Resources::RegisterTemplate("mission/M1-prefab", [] { return GameObject::Create("StandIn"); });
        Build();
    }
    void TearDown() override {
        rt.reset();
        ResetGame();
    }

    void Build() {
        rt->BeginBatch();
        flow = BuildMissionFlow();
        m1 = AddMissionMarker(flow.missions, 1, Vector3{100, 0, 0});
        m2 = AddMissionMarker(flow.missions, 2, Vector3{-100, 0, 0});
        m3 = AddMissionMarker(flow.missions, 3, Vector3{0, 0, 300});
        star = AddBonusStar(flow.mainStars, 7, Vector3{0, 0, 50});
        car = GameObject::Create("Player");
        car->setTag("Player");
        car->setLayer(8);
        body = car->AddComponent<Rigidbody>();
        carCollider = car->AddComponent<BoxCollider>();
        DressCar();
        rt->EndBatch();
        manager = flow.missions->GetComponent<ManageMission>();
        write = flow.camera->GetComponent<Write>();
        // The tutorial is done and the car has been let go, as after the first minute of play.
        Config::missionTutorial = false;
        Frame();
        Config::Step = Config::stepInGameButNotReady;
    }

    // Fixtures that need more of the car add it here, before the scene wakes.
    virtual void DressCar() {}

    void Frame() { rt->Frame(kFrame); }
    void Run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) Frame();
    }

    void PlaceCar(const Vector3& p) { car->transform().setPosition(p); }
    void EnterMarker(StartMission* m) {
        m->OnTriggerEnter(*carCollider);
        m->OnTriggerStay(*carCollider);
    }

    static bool Visible(const char* name) {
        GameObject* o = GameObject::Find(name);
        return o && o->activeInHierarchy();
    }
    static std::string TextOf(const char* name) {
        for (const auto& t : ui::UISystem::VisibleTexts())
            if (t["object"] == name) return t["text"].get<std::string>();
        return "<hidden>";
    }
    static bool Press(const char* button) {
        ui::Button* b = ui::UISystem::FindButton(button);
        return b && b->Press();
    }
    // Every label text the HUD drew in the last GUI pass.
    static std::vector<std::string> HudTexts() {
        std::vector<std::string> out;
        for (const auto& c : GUI::ToJson()) out.push_back(c["text"].get<std::string>());
        return out;
    }
    static bool HudShows(const std::string& text) {
        for (const std::string& t : HudTexts())
            if (t == text) return true;
        return false;
    }

    // Marker entered, dialog waited for, go pressed: mission 1 running in step 5.
    void StartMission1() {
        PlaceCar(Vector3{100, 0, 0});
        EnterMarker(m1);
        Run(1.5f + 3.8f + 0.1f);
        ASSERT_TRUE(Press("BtGo"));
        Frame();
    }

    GUISystem gui;
    std::unique_ptr<Runtime> rt;
    MissionFlowObjects flow;
    StartMission *m1 = nullptr, *m2 = nullptr, *m3 = nullptr;
    StarsOne* star = nullptr;
    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
    Collider* carCollider = nullptr;
    ManageMission* manager = nullptr;
    Write* write = nullptr;
};

}  // namespace rc::test
