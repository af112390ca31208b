/*
 * Animates props by frame time, so their speed does not depend on the frame rate. RotateY and
 * rotate add to the current rotation, while the other two keep a running value and set the angle
 * from it.
 */
#include "game/scenery/Motion.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace rc {

void RotateY::Start() {
    // Replaces any speed set before Start.
    rotationSpeedInit = 500;
    rotation = Vector3{0, rotationSpeedInit, 0};
}

void RotateY::Update() { transform()->Rotate(rotation * Time::deltaTime); }

void rotate::LateUpdate() { transform()->Rotate(axis * Time::deltaTime); }

void Muehlenrad::Update() {
    zrot += 50 * Time::deltaTime;
    transform()->setLocalEulerAngles(Vector3{0, 0, zrot});
}

void SinRotate::Start() { Init = transform()->localEulerAngles().y; }

void SinRotate::Update() {
    constexpr float kTwoPi = 6.2831855f;
    timeX += Time::deltaTime * HzX;
    // Dropping a full period keeps timeX small without a jump in the sine. HzX is in radians per
    // second: at 1, a full swing takes about 6.28 seconds.
    if (timeX > kTwoPi) timeX -= kTwoPi;
    Vector3 e = transform()->localEulerAngles();
    e.y = Init + DistX * std::sin(timeX);
    transform()->setLocalEulerAngles(e);
}

}  // namespace rc
