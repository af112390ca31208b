/*
 * Applies a driver's inputs to wheel colliders and derives engine sound and brake lights from
 * them. FixedUpdate writes steering and torques and records braking, while Update picks a gear
 * from the speed, sets the sound's pitch and switches the lights. The gear affects only the sound:
 * motor torque does not depend on it.
 */
#include "game/vehicle/SimpleCarPhysic.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace rc {

void SimpleCarPhysic::Awake() {
    // References already assigned are kept; only empty ones are filled from this object.
    if (!body) body = GetComponent<Rigidbody>();
    if (!audioSource) audioSource = GetComponent<AudioSource>();
    if (AudioSource* s = audioSource.get()) {
        s->setEnabled(true);
        if (!s->clip) s->clip = SoundBank::Get("engine");
        s->loop = true;
        s->Play();
    }
}

void SimpleCarPhysic::OnEnable() {
    // Lights and flag are reset together, because BrakeLights acts only when the flag disagrees
    // with the braking state.
    for (const Ref<GameObject>& light : brakeLigths)
        if (GameObject* l = light.get()) l->SetActive(false);
    isBrakingLight = false;
    // The marker's local position is scaled by the car's own scale: an offset of 0.5 on a car
    // scaled by 2 becomes 1. Without a marker the body keeps its centre of mass.
    if (GameObject* com = CoM.get())
        if (Rigidbody* rb = body.get())
            rb->setCenterOfMass(Vector3::Scale(com->transform().localPosition(), transform()->localScale()));
    CurrentGear = 0;
}

void SimpleCarPhysic::FixedUpdate() {
    const float steering = Mathf::Clamp(steerInput, -1.0f, 1.0f);
    const float brake = brakeInput;
    const float throttle = gasInput;
    for (const Ref<WheelCollider>& ref : FrontWheels) {
        if (WheelCollider* w = ref.get()) {
            // Full input turns the front wheels 40 degrees, half input 20.
            w->steerAngle = steering * 40.0f;
            w->brakeTorque = brakeTorque * brake;
        }
    }
    for (const Ref<WheelCollider>& ref : BackWheels) {
        if (WheelCollider* w = ref.get()) {
            w->motorTorque = EngineTorque * throttle;
            w->brakeTorque = brakeTorque * brake;
        }
    }
    if (brake > 0.1f) {
        isBreaking = true;
        // Refreshed on every braked physics step, so the light delay runs from the last one.
        timeBrakingLight = Time::time;
    } else {
        isBreaking = false;
    }
}

void SimpleCarPhysic::Update() {
    EngineSound();
    BrakeLights();
}

void SimpleCarPhysic::EngineSound() {
    RPM = speed * 100.0f;
    const int gears = static_cast<int>(GearRatio.size());
    EngineRPM = RPM * GearRatio[static_cast<size_t>(CurrentGear)];
    // Takes the lowest gear that stays under the maximum. At speed 10 RPM is 1000: first gear
    // gives 3500, so the 2.5 ratio is chosen, at 2500.
    if (EngineRPM >= MaxEngineRPM) {
        for (int i = 0; i < gears; ++i) {
            if (RPM * GearRatio[static_cast<size_t>(i)] < MaxEngineRPM) {
                CurrentGear = i;
                break;
            }
        }
    }
    if (EngineRPM <= MinEngineRPM) {
        // Searches from the top for the highest gear above the minimum. At speed 8 in top gear,
        // 800 is too low and the 1.5 ratio gives 1200. At standstill no gear qualifies and the
        // current one stays.
        for (int i = gears - 1; i >= 0; --i) {
            if (RPM * GearRatio[static_cast<size_t>(i)] > MinEngineRPM) {
                CurrentGear = i;
                break;
            }
        }
    }
    // Idle plays at 0.75, and the cap of 2 is reached at 1.25 times MaxEngineRPM.
    if (AudioSource* s = audioSource.get()) s->pitch = std::min(std::fabs(EngineRPM / MaxEngineRPM) + 0.75f, 2.0f);
}

void SimpleCarPhysic::BrakeLights() {
    auto setLights = [&](bool on) {
        for (const Ref<GameObject>& light : brakeLigths)
            if (GameObject* l = light.get()) l->SetActive(on);
        isBrakingLight = on;
    };
    if (isBreaking && !isBrakingLight) setLights(true);
    else if (!isBreaking && isBrakingLight && Time::time - timeBrakingLight > 2.0f) setLights(false);
}

}  // namespace rc
