/*
 * Gathers the lookups and small calculations the mission controllers share. The finders return
 * null instead of failing, and the helpers that take pointers accept null, so controllers can
 * chain them without checks of their own. State lives in Config and in the objects passed in; the
 * one thing kept here is the empty record that Mission falls back on.
 */
#include "game/missions/controllers/ControllerKit.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionCar.h"
#include "game/missions/MissionText.h"
#include "game/missions/Write.h"
#include "game/vehicle/CameraMove.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/MyPlayerManager.h"

namespace rc::kit {

Write* FindWrite() {
    GameObject* cam = GameObject::Find("Main Camera");
    return cam ? cam->GetComponent<Write>() : nullptr;
}

ManageMission* FindManageMission() {
    GameObject* m = GameObject::Find("Missions");
    return m ? m->GetComponent<ManageMission>() : nullptr;
}

CameraMove* FindCameraMove() {
    GameObject* cam = GameObject::Find("Main Camera");
    return cam ? cam->GetComponent<CameraMove>() : nullptr;
}

GameObject* PlayerCar() { return MissionCar::Object(); }

// The physics registered with Config::MyPlayer is preferred; the search through the car's children
// is used only when the player manager or its reference is missing.
CarPhysics* PlayerCarPhysics() {
    if (MyPlayerManager* p = Config::MyPlayer.get())
        if (CarPhysics* c = p->carPhysics.get()) return c;
    GameObject* car = PlayerCar();
    return car ? car->GetComponentInChildren<CarPhysics>() : nullptr;
}

const OneMission& Mission() {
    // Built on the first call and shared by later ones, so the returned reference stays valid even
    // with no mission running.
    static const OneMission none;
    return Config::currentMISSION ? *Config::currentMISSION : none;
}

void ShowControls(bool show) { ShowObject(Config::AllControl.get(), show); }

void ShowObject(GameObject* obj, bool show) {
    if (obj) obj->SetActive(show);
}

void ForcePosition(const GameObject* forcePos) {
    // Without a target the position and rotation already stored in Config are left as they were.
    if (!forcePos) return;
    Config::ForcePositionCopter = forcePos->transform().position();
    Config::ForceRotationCopter = forcePos->transform().rotation();
}

void Fail(Write* write, ManageMission* manager, std::string_view msg) {
    if (write) {
        // The reason is stored before LostMission is called, so it is already in place for
        // whatever the loss sets off.
        write->hasFailedExplication = true;
        write->failedExplication.assign(msg);
    }
    if (manager) manager->LostMission();
}

bool SkipPressed() {
    if (Input::GetMouseButtonDown(0) || Input::GetKeyDown(Key::Escape)) return true;
    // Only touches in their first phase count, so a finger held down from before does not skip
    // anything.
    for (const Touch& t : Input::touches())
        if (t.phase == TouchPhase::Began) return true;
    return false;
}

float RoundTenthHalfEven(float value) {
    // The product is formed in double because float could push a value onto a half: 0.35f times 10
    // is just under 3.5 and gives 0.3, while in float it would become 3.5 and give 0.4. With the
    // default rounding mode, 0.25 gives 2.5, then 2, then 0.2.
    return static_cast<float>(std::nearbyint(static_cast<double>(value) * 10.0) / 10.0);
}

float ShownTenth(float value) { return std::strtof(FixedText(value, 1).c_str(), nullptr); }

float FollowDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    // The result moves in steps of 2/3: gaps of 5.0 and 5.9 both floor to 5 and give 3.33.
    return std::floor(std::sqrt(dx * dx + dz * dz)) / 1.5f;
}

void SideGauge::Layout() {
    // Must run before the gauge is drawn, as the sizes are 0 until then. fillMin and fillMax are
    // distances from the screen's right edge to the marker's centre; at a ratio of 1 the gauge is
    // 145.92 wide and they are 33.06 and 140.79.
    const float r = Config::WidthRatio;
    w = r * 256 * 0.57f;
    h = r * 50 * 0.54f;
    fillMax = w * 0.96484375f;
    fillMin = w * 0.2265625f;
}

float SideGauge::DrawY(const Write& write) {
    return write.labelRectLeft.y + write.labelRectLeft.height + Config::WidthRatio * 4;
}

bool SideGauge::Hidden(const Write* write) {
    // A false result guarantees that write is not null, which lets OnGUI dereference it straight
    // after this test.
    if (!write || write->isInstruction) return true;
    return Config::Step != Config::stepInGame && Config::Step != Config::stepInGameButNotReady;
}

}  // namespace rc::kit
