// What every mission controller needs around it: its collaborators in the scene, the running
// mission's record, the failure report, the intro skip input, rounding and the side gauge layout.
#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace rc {

class CameraMove;
class CarPhysics;
class GameObject;
class ManageMission;
class OneMission;
class Write;

namespace kit {

// Looked up by scene-object name; null when the scene lacks them.
Write* FindWrite();                  // on "Main Camera"
ManageMission* FindManageMission();  // on "Missions"
CameraMove* FindCameraMove();        // on "Main Camera"
GameObject* PlayerCar();
CarPhysics* PlayerCarPhysics();

// The running mission's record; a default record when none runs, so thresholds read as 0.
const OneMission& Mission();

// The on-screen controls of Config::AllControl.
void ShowControls(bool show);
void ShowObject(GameObject* obj, bool show);

// Where the player is put when the won mission is continued.
void ForcePosition(const GameObject* forcePos);

// The HUD's failure reason, then the loss.
void Fail(Write* write, ManageMission* manager, std::string_view msg);

// A touch or mouse press, or the Back key, that started this frame.
bool SkipPressed();

// value to one decimal, halves to even on value x 10.
float RoundTenthHalfEven(float value);
// The number a one-decimal text of value reads back as (what the HUD shows).
float ShownTenth(float value);
// floor of the horizontal x-z gap, then / 1.5: the leader distance of the follow missions.
float FollowDistance(const Vector3& a, const Vector3& b);

// The horizontal gauge at the right edge under the HUD's mission lines.
struct SideGauge {
    float w = 0, h = 0, fillMax = 0, fillMin = 0;
    // Frame and marker sizes from Config::WidthRatio.
    void Layout();
    // The frame's y while drawing: under the HUD's gauge lines.
    static float DrawY(const Write& write);
    // Nothing is drawn while the message box is open, or outside driving and waiting to start.
    static bool Hidden(const Write* write);
};

}  // namespace kit
}  // namespace rc
