#include "game/missions/MissionCar.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/Config.h"

namespace rc {

GameObject* MissionCar::Object() {
    if (auto* c = dynamic_cast<Component*>(Config::MyPlayer.object())) return c->gameObject();
    return GameObject::Find("Player");
}

Rigidbody* MissionCar::Body() {
    GameObject* car = Object();
    return car ? car->GetComponent<Rigidbody>() : nullptr;
}

void MissionCar::ResetInputs(bool /*turn*/) {}

void MissionCar::ResetPhysics() { StopMotion(); }

void MissionCar::SetDrag(float drag) {
    if (Rigidbody* b = Body()) b->drag = drag;
}

void MissionCar::SetKinematic(bool kinematic) {
    if (Rigidbody* b = Body()) b->isKinematic = kinematic;
}

void MissionCar::StopMotion() {
    if (Rigidbody* b = Body()) {
        b->setVelocity(Vector3{0, 0, 0});
        b->setAngularVelocity(Vector3{0, 0, 0});
    }
}

void MissionCar::SetPose(const Vector3& position, const Quaternion& rotation) {
    GameObject* car = Object();
    if (!car) return;
    car->transform().setRotation(rotation);
    car->transform().setPosition(position);
}

float MissionCar::GetMaxspeed() { return 0; }

void MissionCar::SetMaxspeed(float /*maxs*/) {}

float MissionCar::Speed() {
    GameObject* car = Object();
    Rigidbody* b = car ? car->GetComponent<Rigidbody>() : nullptr;
    return b ? Vector3::Dot(b->velocity(), car->transform().forward()) : 0.0f;
}

void MissionCar::SetCameraHeight(float /*y*/) {}

void MissionCar::SetCameraAngleDefault(float /*angle*/) {}

}  // namespace rc
