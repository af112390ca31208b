// The computer cars' simple car model: throttle, brake and steering straight onto the wheels, plus gear sound and brake lights.
#pragma once

#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class AudioSource;
class GameObject;
class Rigidbody;
class WheelCollider;

// The AI racer controller writes gasInput, steerInput, brakeInput and speed; this applies them.
class SimpleCarPhysic : public Component {
public:
    std::vector<Ref<WheelCollider>> FrontWheels;  // steered and braked
    std::vector<Ref<WheelCollider>> BackWheels;   // driven and braked
    float speed = 0;  // km/h, written by the driver
    bool isBreaking = false;
    float EngineTorque = 1500;
    float brakeTorque = 1500;
    std::array<float, 5> GearRatio{3.5f, 2.5f, 2.0f, 1.5f, 1.0f};
    int CurrentGear = 0;
    float MaxEngineRPM = 3000;
    float MinEngineRPM = 1000;
    float EngineRPM = 0;
    float RPM = 0;
    std::vector<Ref<GameObject>> brakeLigths;
    Ref<GameObject> CoM;  // centre-of-mass marker, may be empty
    Ref<Rigidbody> body;
    Ref<AudioSource> audioSource;
    float direction = 1;  // +1 forward, -1 reversing: read by the driver, not by the model
    float gasInput = 0;
    float steerInput = 0;
    float brakeInput = 0;
    bool isBrakingLight = false;
    float timeBrakingLight = 0;

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void Update() override;

private:
    void EngineSound();
    void BrakeLights();
};

}  // namespace rc
