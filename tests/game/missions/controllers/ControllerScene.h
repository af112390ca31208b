// The mission flow with the real car layer and chase camera, a marker for every story mission,
// and small mission contents built by each test: a few gates, stand-in AI cars, an end marker.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Renderer.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/ai/AICarController.h"
#include "game/core/OneMission.h"
#include "game/missions/Clignote.h"
#include "game/missions/EndMission.h"
#include "game/missions/MissionScene.h"
#include "game/vehicle/CameraMove.h"
#include "game/vehicle/CarPhysics.h"
#include "packages/vehicle/CarController.h"

namespace rc::test {

// A trigger box under `parent` at a local point.
inline GameObject* Volume(const std::string& name, GameObject* parent, const Vector3& at) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().setLocalPosition(at);
    go->AddComponent<BoxCollider>()->isTrigger = true;
    return go;
}
// A blinking end marker named "EndMission".
inline EndMission* Finish(GameObject* parent, const Vector3& at, bool warning) {
    GameObject* go = Volume("EndMission", parent, at);
    go->AddComponent<Renderer>();
    go->AddComponent<Clignote>()->isWarning = warning;
    return go->AddComponent<EndMission>();
}
// An AI car that the test moves and finishes itself: its controller never drives.
inline AICarController* StandInCar(const std::string& name, GameObject* parent, const Vector3& at) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().setPosition(at);
    go->setLayer(11);
    go->AddComponent<BoxCollider>();
    AICarController* ai = go->AddComponent<AICarController>();
    ai->CrashIfStoped = false;
    ai->setEnabled(false);
    return ai;
}
inline Collider& ColliderOf(Component* c) { return *c->gameObject()->GetComponent<Collider>(); }

class ControllerScene : public MissionScene {
protected:
    void SetUp() override {
        Input::Reset();
        MissionScene::SetUp();
        rt->AddSystem(&input);
    }

    void DressCar() override {
        vehicle = car->AddComponent<CarController>();
        physics = car->AddComponent<CarPhysics>();
        camera = flow.camera->AddComponent<CameraMove>();
        markers[1] = m1;
        markers[2] = m2;
        markers[3] = m3;
        for (int id = 4; id <= 20; ++id)
            markers[id] = AddMissionMarker(flow.missions, id, Vector3{500.0f * static_cast<float>(id), 0, 2000});
        controls = GameObject::Create("AllControl");
        Config::AllControl = controls;
    }

    // The content of mission `id`: `build` fills the template under its root "Mission".
    void Content(int id, std::function<void(GameObject* mission)> build) {
        Resources::RegisterTemplate("mission/M" + std::to_string(id) + "-prefab", [build] {
            GameObject* root = GameObject::Create("Content");
            build(GameObject::Create("Mission", root));
            return root;
        });
    }

    // Marker, loading dialog, go: the content exists and waits for the first throttle (step 5).
    void Launch(int id) {
        StartMission* m = markers.at(id);
        PlaceCar(m->transform()->position());
        EnterMarker(m);
        Run(1.5f + 3.8f + 0.1f);
        ASSERT_TRUE(Press("BtGo"));
        Frame();
        ASSERT_EQ(Config::currentMISSION->Id, id);
    }
    // The first throttle input lets the car go.
    static void Go() { Config::Step = Config::stepInGame; }

    OneMission& Record(int id) { return *Config::AllMissions.at(static_cast<size_t>(id - 1)); }

    // The player's car at a forward speed in km/h.
    void SetSpeedKmh(float kmh) {
        vehicle->speedCap = 1000;
        car->transform().setRotation(Quaternion::identity());
        body->setVelocity(Vector3::forward() * (kmh / Config::SpeedAdjust));
    }
    void PressBack() {
        Input::sink().KeyEvent(Key::Escape, true);
        Frame();
        Input::sink().KeyEvent(Key::Escape, false);
        Frame();
    }

    // The HUD draws its mission lines only while no message box is open.
    void CloseMessage() {
        write->InstructionEnd();
        Frame();
    }

    bool Lost() const { return Config::Step == Config::stepFinFailed; }
    bool Won() const { return Config::Step == Config::stepWinMission; }
    // The failure text the lost dialog will show.
    std::string Reason() const { return write->hasFailedExplication ? write->failedExplication : "<none>"; }
    // The HUD's mission lines under the objective, as drawn in the last GUI pass.
    bool Gauge(const std::string& line) const { return HudShows(line); }

    InputSystem input;
    CarController* vehicle = nullptr;
    CarPhysics* physics = nullptr;
    CameraMove* camera = nullptr;
    GameObject* controls = nullptr;
    std::map<int, StartMission*> markers;
};

}  // namespace rc::test
