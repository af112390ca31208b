/*
 * Translates commands from the input schemes into calls on the car, camera, map and brake display,
 * filtered by Config::Step. StartMe must run first, since it resolves the references that the
 * commands use; a collaborator that was not found is skipped. The car begins braked in the waiting
 * step, and the first non-zero Forward releases it and moves the game to stepInGame, which is also
 * what enables Turn.
 */
#include "game/vehicle/PlayerMove.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/controls/ManageGUI.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/missions/MapGui.h"
#include "game/vehicle/CameraMove.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/ControlSettings.h"

namespace rc {

namespace {

// Below this a throttle value is axis noise, not a command.
constexpr float kZeroForce = 1e-5f;
// The buttons give no magnitude to shape: they steer at most this much.
constexpr float kButtonSteer = 0.7f;
constexpr float kResetSteer = 0.05f;

bool Driving() { return Config::Step == Config::stepInGame; }
bool DrivingOrWaiting() { return Config::Step == Config::stepInGame || Config::Step == Config::stepInGameButNotReady; }

// Curves are defined for magnitudes only, so the sign is taken off and put back: -0.5 through the
// default wheel curve gives -0.375. Without a curve the force comes back unchanged.
float Shape(const ResponseCurve* curve, float force) {
    const float m = std::fabs(force);
    return (curve ? curve->Evaluate(m) : m) * Mathf::Sign(force);
}

}  // namespace

void PlayerMove::StartMe() {
    if (GameObject* cam = GameObject::Find("Main Camera")) {
        myCameraMove = cam->GetComponent<CameraMove>();
        if (ControlSettings* cs = cam->GetComponent<ControlSettings>()) {
            TURN_CURVE_WHEEL = &cs->TURN_CURVE_WHEEL;
            TURN_CURVE_TILT = &cs->TURN_CURVE_TILT;
            // Kept beside the two raw curve pointers so that SteerFor can tell whether their owner
            // still exists.
            settings_ = cs;
        }
    }
    if (GameObject* gui = GameObject::Find("GuiControl")) myGui = gui->GetComponent<ManageGUI>();
    if (GameObject* map = GameObject::Find("MapButton")) myMap = map->GetComponent<MapGui>();
    myCar = GetComponent<CarPhysics>();

    // Must match the brake applied below, because Breaks ignores a request equal to this flag;
    // left false, a later release would be dropped.
    isBreaking = true;
    if (CarPhysics* car = myCar.get()) car->InputBreak(1);
    if (ManageGUI* g = myGui.get()) g->RefreshBreakTexture(false);
}

void PlayerMove::Forward(float force) {
    CarPhysics* car = myCar.get();
    if (Config::Step == Config::stepInGame) {
        if (!car) return;
        if (std::fabs(force) < kZeroForce) {
            car->InputMotor(0);
            car->AddInertie(1);
        } else {
            // Only the direction counts: 0.2 and 1 both give full forward throttle.
            car->InputMotor(Mathf::Sign(force));
            car->AddInertie(0);
        }
    } else if (Config::Step == Config::stepInGameButNotReady && force != 0) {
        // The first throttle input only lets go of the brake; it drives from the next call.
        Config::Step = Config::stepInGame;
        isBreaking = false;
        if (car) car->InputBreak(0);
        if (ManageGUI* g = myGui.get()) g->RefreshBreakTexture(true);
    }
}

float PlayerMove::SteerFor(float force) const {
    // The curves belong to the camera's settings; read them only while those are alive.
    const bool curves = settings_.get() != nullptr;
    // Mode 1 scales linearly, so a full press of -1 steers -0.7. Mode 2 uses the wheel curve and
    // any other value the tilt curve.
    switch (Config::PadMode) {
        case 1: return kButtonSteer * force;
        case 2: return Shape(curves ? TURN_CURVE_WHEEL : nullptr, force);
        default: return Shape(curves ? TURN_CURVE_TILT : nullptr, force);
    }
}

void PlayerMove::Turn(float force) {
    if (!Driving()) return;
    if (CarPhysics* car = myCar.get()) car->InputSteer(SteerFor(force));
}

void PlayerMove::Breaks(bool onoff) {
    // Schemes may repeat the same state every frame; only a change reaches the car and the
    // display.
    if (!DrivingOrWaiting() || onoff == isBreaking) return;
    if (ManageGUI* g = myGui.get()) g->RefreshBreakTexture(!onoff);
    isBreaking = onoff;
    if (CarPhysics* car = myCar.get()) car->InputBreak(onoff ? 1.0f : 0.0f);
}

void PlayerMove::ResetView(bool b) {
    if (!DrivingOrWaiting()) return;
    if (CameraMove* cam = myCameraMove.get()) cam->setResetView(b);
}

void PlayerMove::RotateView(float x, float y) {
    if (!DrivingOrWaiting()) return;
    if (CameraMove* cam = myCameraMove.get()) cam->setRotate(x, y, 0);
}

void PlayerMove::ShowMap(bool b) {
    MapGui* map = myMap.get();
    if (!map) return;
    // A request to show the map outside the driving steps hides it instead, and hiding works in
    // every step.
    if (b && DrivingOrWaiting())
        map->wholemapShow();
    else
        map->wholemapHide();
}

void PlayerMove::Reset(bool turn) {
    if (CarPhysics* car = myCar.get()) {
        // Set directly on the car rather than through Forward, Turn and Breaks, whose step checks
        // could drop the commands.
        car->InputMotor(0);
        car->InputSteer(turn ? static_cast<float>(Utils::nbRandomSens()) * kResetSteer : 0.0f);
        car->InputBreak(1);
    }
    if (ManageGUI* g = myGui.get()) g->RefreshBreakTexture(true);
}

}  // namespace rc
