/*
 * Turns a wheel model to match its collider's steering and adds a spin angle that accumulates from
 * the car's speed.
 */
#include "game/vehicle/SimpleCarWheel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/vehicle/SimpleCarPhysic.h"

namespace rc {

void SimpleCarWheel::Update() {
    // Takes the flag before flipping it, so the first Update is skipped and the second poses.
    const bool posing = i;
    i = !i;
    if (!posing) return;
    const WheelCollider* w = CorrespondingCollider.get();
    if (!w) return;
    transform()->setRotation(w->transform()->rotation() * Quaternion::Euler(RotationValue, w->steerAngle, 0));
    const float speed = mySimpleCar ? mySimpleCar->speed : 0.0f;
    // The spin rate stops growing at speed 45, where it reaches 1800 degrees per second.
    RotationValue += std::min(speed * 40.0f, 1800.0f) * Time::deltaTime;
    if (RotationValue > 360.0f) RotationValue -= 360.0f;
}

}  // namespace rc
