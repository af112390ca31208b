/*
 * Trails the object tagged "Player" with smoothed heading, height and distance. Start looks the
 * target and its Rigidbody up once. Each LateUpdate then reads this object's own height and yaw
 * back from its transform, moves them toward the car's, and places the object behind the car,
 * looking at it. The distance and both smoothing velocities persist in fields between frames.
 */
#include "game/vehicle/CarSmoothFollow.h"

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"

namespace rc {

namespace {

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
    // Re-bases the target onto the nearest turn, so the smoothing takes the short way round: from
    // 350 to 10 degrees the delta is 20 and the target becomes 370.
    target = current + Mathf::DeltaAngle(current, target);
    return Mathf::SmoothDamp(current, target, velocity, smoothTime, dt);
}

}  // namespace

void CarSmoothFollow::Start() {
    lookAtVector = Vector3(0, lookAtHeight, 0);
    target = GameObject::FindWithTag("Player");
    if (GameObject* t = target.get()) parentRigidbody = t->GetComponent<Rigidbody>();
}

void CarSmoothFollow::LateUpdate() {
    GameObject* car = target.get();
    if (!car) return;
    const float dt = Time::deltaTime;
    const Transform& t = car->transform();
    Transform& self = *transform();
    wantedHeight = t.position().y + height;
    currentHeight = self.position().y;
    wantedRotationAngle = t.eulerAngles().y;
    currentRotationAngle = self.eulerAngles().y;
    currentRotationAngle = SmoothDampAngle(currentRotationAngle, wantedRotationAngle, yVelocity, rotationSnapTime, dt);
    // With heightDamping 2 and a 0.02 s frame this closes 4% of the remaining height gap.
    currentHeight = Mathf::Lerp(currentHeight, wantedHeight, heightDamping * dt);
    const float speed = parentRigidbody ? parentRigidbody->velocity().magnitude() : 0.0f;
    // Distances stay far below half a turn, so the angle smoother serves them as well.
    usedDistance = SmoothDampAngle(usedDistance, distance + speed * distanceMultiplier, zVelocity, distanceSnapTime, dt);
    currentRotation = Quaternion::Euler(0, currentRotationAngle, 0);
    wantedPosition = Vector3(t.position().x, currentHeight, t.position().z) + currentRotation * Vector3(0, 0, -usedDistance);
    self.setPosition(wantedPosition);
    self.LookAt(t.position() + lookAtVector);
}

}  // namespace rc
