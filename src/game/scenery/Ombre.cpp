/*
 * Keeps a shadow plane under the car and drives the water spray on its left and right. Start finds
 * the scene objects by name and saves the spray directions; UpdateSlipWater switches a side on or
 * off, and Update places the shadow each frame and scales the running spray and its sound with the
 * car's speed. Scene objects that are not found are skipped.
 */
#include "game/scenery/Ombre.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/vehicle/CarPhysics.h"

namespace rc {

namespace {
constexpr float kMaxDrop = 20;
}  // namespace

// For a unit normal, a slope leaning along x or z passes up to about 30 degrees: (0.4, 0.92, 0)
// passes, (0.6, 0.8, 0) does not.
bool Ombre::isHorizontale(const Vector3& n) { return n.y > 0.5f && std::fabs(n.x) < 0.5f && std::fabs(n.z) < 0.5f; }

void Ombre::Start() {
    ombrePlane = GameObject::Find("OmbrePlane");
    waterSlip = GameObject::Find("SlipWater");
    if (GameObject* slip = waterSlip.get()) {
        if (slip->transform().childCount() > 0)
            waterSlipL = slip->transform().GetChild(0)->gameObject()->GetComponent<ParticleEmitter>();
        if (slip->transform().childCount() > 1)
            waterSlipR = slip->transform().GetChild(1)->gameObject()->GetComponent<ParticleEmitter>();
        audioWater = slip->GetComponent<AudioSource>();
    }
    // The direction is saved once because Update overwrites velocity, with zero at a standstill,
    // and could not recover it from there. A missing or still emitter falls back to straight up.
    auto direction = [](const ParticleEmitter* e) {
        const Vector3 v = e ? e->velocity : Vector3{};
        return v.magnitude() > 1e-4f ? v.normalized() : Vector3::up();
    };
    sprayDirL_ = direction(waterSlipL.get());
    sprayDirR_ = direction(waterSlipR.get());
    UpdateSlipWater(0, false);
    UpdateSlipWater(1, false);
    if (GameObject* plane = ombrePlane.get()) material = plane->GetComponent<MeshRenderer>();
    if (MeshRenderer* m = material.get()) newColor = m->material.color;
}

void Ombre::UpdateSlipWater(int LR, bool onoff) {
    ParticleEmitter* spray = LR == 0 ? waterSlipL.get() : waterSlipR.get();
    (LR == 0 ? activeWaterSlipL : activeWaterSlipR) = onoff;
    if (spray) spray->emit = onoff;
    // Both sides share one sound, so it is started only when it is not already playing; the second
    // side joining does not restart it.
    AudioSource* sound = audioWater.get();
    if (!sound) return;
    if (!onoff)
        sound->Stop();
    else if (!sound->isPlaying())
        sound->Play();
}

void Ombre::Update() {
    const Vector3 raised = transform()->position() + Vector3::up();
    RaycastHit hit;
    const bool grounded = Physics::Raycast(raised, Vector3::down(), hit, kMaxDrop, layerMask);
    distance = grounded ? hit.distance : kMaxDrop;

    if (GameObject* plane = ombrePlane.get()) {
        Transform& t = plane->transform();
        newPosition = raised;
        // distance is measured from the raised point, so the plane ends 0.1 above the ground: with
        // the origin and the ground at 5, 6 - 1 + 0.1 gives 5.1. Without a hit it hangs 19.9 below
        // the raised point.
        newPosition.y -= distance - 0.1f;
        t.setPosition(newPosition);
        // Lean the shadow with the ground, then turn it with the car.
        const Vector3 target = grounded ? hit.normal : Vector3::up();
        const Vector3 up = Utils::SmoothVector(t.up(), target, 6).normalized();
        t.setRotation(Quaternion::FromToRotation(Vector3::up(), up) *
                      Quaternion::AngleAxis(transform()->localRotation().eulerAngleY(), Vector3::up()));
    }
    if (MeshRenderer* m = material.get()) {
        // Fades with height: 0.87 with the ground 1 below the ray's start, 0.3 at kMaxDrop or
        // without a hit.
        newColor.a = Mathf::Lerp(0.9f, 0.3f, (grounded ? hit.distance : kMaxDrop) / kMaxDrop);
        m->material.color = newColor;
    }
    if (GameObject* slip = waterSlip.get())
        slip->transform().SetPositionAndRotation(transform()->position(), transform()->rotation());

    if (Config::Step == Config::stepFinFailed) {
        // UpdateSlipWater clears the flag, so each side is stopped once and not on every frame
        // after the failure.
        if (activeWaterSlipL) UpdateSlipWater(0, false);
        if (activeWaterSlipR) UpdateSlipWater(1, false);
        return;
    }
    if (!activeWaterSlipL && !activeWaterSlipR) return;
    const CarPhysics* car = gameObject()->GetComponent<CarPhysics>();
    const float speed = car ? car->Speed01 : 0.0f;
    // The spray keeps the direction it was authored with; its start speed follows the car.
    const float startSpeed = Mathf::Lerp(0, 6, speed);
    if (ParticleEmitter* l = waterSlipL.get(); l && l->emit) l->velocity = sprayDirL_ * startSpeed;
    if (ParticleEmitter* r = waterSlipR.get(); r && r->emit) r->velocity = sprayDirR_ * startSpeed;
    if (AudioSource* sound = audioWater.get()) sound->volume = Mathf::Lerp(0.1f, 0.5f, speed);
}

}  // namespace rc
