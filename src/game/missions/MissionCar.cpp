/*
 * Looks up the player's car, its command and physics layers and the chase camera afresh on each
 * call, then passes one small act on to them. Nothing is stored here, so a car or camera replaced
 * between two calls is picked up by the next. A lookup may give null: setters then do nothing, and
 * the readings fall back to zero or false.
 */
#include "game/missions/MissionCar.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/Config.h"
#include "game/vehicle/CameraMove.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/MyPlayerManager.h"
#include "game/vehicle/PlayerMove.h"

namespace rc {

namespace {

// The player manager's own reference wins; the component search on the car object serves when
// there is no manager or its field is unset.
CarPhysics* CarLayer() {
    if (MyPlayerManager* p = Config::MyPlayer.get())
        if (CarPhysics* c = p->carPhysics.get()) return c;
    GameObject* car = MissionCar::Object();
    return car ? car->GetComponent<CarPhysics>() : nullptr;
}

PlayerMove* Commands() {
    if (MyPlayerManager* p = Config::MyPlayer.get())
        if (PlayerMove* m = p->playerMove.get()) return m;
    GameObject* car = MissionCar::Object();
    return car ? car->GetComponent<PlayerMove>() : nullptr;
}

CameraMove* Camera() {
    GameObject* cam = GameObject::Find("Main Camera");
    return cam ? cam->GetComponent<CameraMove>() : nullptr;
}

}  // namespace

GameObject* MissionCar::Object() {
    if (MyPlayerManager* p = Config::MyPlayer.get()) return p->gameObject();
    return GameObject::Find("Player");
}

Rigidbody* MissionCar::Body() {
    GameObject* car = Object();
    return car ? car->GetComponent<Rigidbody>() : nullptr;
}

void MissionCar::ResetInputs(bool turn) {
    // Command layer and direct inputs are alternatives, so `turn` has an effect only where a
    // PlayerMove is found.
    if (PlayerMove* m = Commands()) {
        m->Reset(turn);
    } else if (CarPhysics* c = CarLayer()) {
        // A car without its command layer (a bare test car) still gets stopped.
        c->InputMotor(0);
        c->InputSteer(0);
        c->InputBreak(1);
    }
}

void MissionCar::ResetPhysics() {
    if (CarPhysics* c = CarLayer()) c->ResetPhysics();
}

void MissionCar::SetDrag(float drag) {
    if (Rigidbody* b = Body()) b->drag = drag;
}

bool MissionCar::Drowned() {
    // Gravity being off is the only sign read, and a missing body counts as not drowned.
    const Rigidbody* b = Body();
    return b && !b->useGravity;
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
    // Only the transform is written; stopping the car is left to StopMotion.
    car->transform().setRotation(rotation);
    car->transform().setPosition(position);
}

float MissionCar::GetMaxspeed() {
    const CarPhysics* c = CarLayer();
    return c ? c->GetMaxspeed() : 0.0f;
}

void MissionCar::SetMaxspeed(float maxs) {
    if (CarPhysics* c = CarLayer()) c->SetMaxspeed(maxs);
}

float MissionCar::Speed() {
    if (const CarPhysics* c = CarLayer()) return c->Speed_;
    // No car layer: the same measure straight from the body.
    GameObject* car = Object();
    Rigidbody* b = car ? car->GetComponent<Rigidbody>() : nullptr;
    // Only motion along the nose counts: velocity (3, 0, 4) with forward (0, 0, 1) gives 4, and
    // reversing gives a negative value.
    return b ? Vector3::Dot(b->velocity(), car->transform().forward()) : 0.0f;
}

void MissionCar::SetCameraHeight(float y) {
    if (CameraMove* c = Camera()) c->currentHeight = y;
}

void MissionCar::SetCameraAngleDefault(float angle) {
    if (CameraMove* c = Camera()) c->AngleDefault = angle;
}

}  // namespace rc
