// The command layer of the player's car: every control scheme drives the car, the camera and the map through it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class CameraMove;
class CarPhysics;
class ControlSettings;
class ManageGUI;
class MapGui;
class ResponseCurve;

// Each command acts only in the steps that allow it, so a scheme can send every frame without
// knowing whether the game is waiting, driving, paused or showing a dialog.
class PlayerMove : public Component {
public:
    Ref<CameraMove> myCameraMove;  // "Main Camera"
    Ref<ManageGUI> myGui;          // "GuiControl"
    Ref<MapGui> myMap;             // "MapButton"
    Ref<CarPhysics> myCar;         // same object
    // Owned by the ControlSettings on "Main Camera"; null falls back to a straight line.
    const ResponseCurve* TURN_CURVE_WHEEL = nullptr;
    const ResponseCurve* TURN_CURVE_TILT = nullptr;
    bool isBreaking = false;

    // Steps 1 and 5: full throttle either way whatever the magnitude; in step 5 the first
    // non-zero value starts the drive instead.
    void Forward(float force);
    // Step 1 only, shaped by the steering scheme of Config::PadMode.
    void Turn(float force);
    void Breaks(bool onoff);
    void ResetView(bool b);
    void RotateView(float x, float y);
    void ShowMap(bool b);
    // Stops the car where it stands (any step): no throttle, a slight random steer when `turn`,
    // handbrake on.
    void Reset(bool turn);
    // Called once by MyPlayerManager: finds the collaborators and holds the car by its brake.
    void StartMe();

    // The steering value Turn passes to the car for `force` in the current PadMode.
    float SteerFor(float force) const;

private:
    Ref<ControlSettings> settings_;
};

}  // namespace rc
