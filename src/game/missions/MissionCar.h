// What the mission flow does to the player's car and the chase camera: place, stop, hold, cap, reset.
#pragma once

#include "engine/core/Math.h"

namespace rc {

class GameObject;
class Rigidbody;

// The mission manager, the dialogs and the dashboard stop, place and hold the car in many places;
// they all go through here so that each of those acts is written once. Every call is skipped
// when the scene has no player's car.
struct MissionCar {
    // The player's car object: the one Config::MyPlayer sits on, else the object named "Player".
    static GameObject* Object();
    static Rigidbody* Body();

    // Throttle 0, steering 0 (or a small random steer when `turn`), handbrake on.
    static void ResetInputs(bool turn);
    // Back to the normal body state: driving drag, gravity on.
    static void ResetPhysics();
    static void SetDrag(float drag);
    // Drowned cars float with their gravity off until the next ResetPhysics.
    static bool Drowned();
    // A kinematic body neither falls nor slides while a screen covers the world.
    static void SetKinematic(bool kinematic);
    static void StopMotion();
    static void SetPose(const Vector3& position, const Quaternion& rotation);

    // The car's current top speed and its cap during a mission.
    static float GetMaxspeed();
    static void SetMaxspeed(float maxs);
    // Signed forward speed in m/s, as the car layer measures it.
    static float Speed();

    // The chase camera's height target and default pitch.
    static void SetCameraHeight(float y);
    static void SetCameraAngleDefault(float angle);
};

}  // namespace rc
