// Arcade car controller over four ray-cast wheels: engine, gearbox, tyres, steering, assists, effects, crashes.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class AudioSource;
class Collision;
class GameObject;
class Rigidbody;
class WheelCollider;

// One corner of the car: its wheel collider, the mesh that shows it, and its tyre effects.
struct CarWheel {
    Ref<WheelCollider> collider;
    Ref<GameObject> model;       // follows the wheel's world pose each frame (may be empty)
    Ref<GameObject> skidSmoke;   // shown while the tyre slides on a hard surface
    Ref<GameObject> skidDust;    // shown while it slides on the terrain
};

// The player's car: set the inputs each frame (gasInput, brakeInput, steerInput, handbrakeInput)
// and the controller turns them into wheel torques and steer angles at every physics step.
// The tuning fields are scene data of each car model; the driving preset comes from
// VehicleSettings when the controller wakes.
class CarController : public Component {
public:
    enum class WheelDrive { Front, Rear, All };
    static constexpr int kFrontLeft = 0, kFrontRight = 1, kRearLeft = 2, kRearRight = 3;

    // Inputs. gasInput below zero also asks for reverse; brakeInput 0..1; steerInput -1..1 (+ right).
    float gasInput = 0;
    float brakeInput = 0;
    float steerInput = 0;
    float handbrakeInput = 0;

    // Scene references. Left empty, the wheels are taken from the children by their mount position.
    Ref<Rigidbody> rigid;
    std::array<CarWheel, 4> wheels;
    Ref<AudioSource> engineSound;
    Ref<AudioSource> crashSound;
    Ref<AudioSource> skidSound;
    std::vector<Ref<GameObject>> exhaustSmokes;  // engine running
    std::vector<Ref<GameObject>> exhaustFlames;  // brief pops on hard up-shifts
    // Centre of mass in the body's local space; kept low so kerbs and bumps do not roll the car.
    Vector3 COM{0, -0.35f, 0.05f};

    // Engine and gearbox.
    WheelDrive wheelDrive = WheelDrive::Rear;
    float engineTorque = 260;         // N m at the crank, at the peak of the curve
    float minEngineRPM = 900;
    float maxEngineRPM = 7000;
    float peakTorqueRPM = 4200;
    std::vector<float> gearRatios{3.30f, 2.15f, 1.55f, 1.20f, 0.95f};
    float reverseRatio = 3.2f;
    float finalDrive = 3.6f;
    float gearShiftUpRPM = 6300;
    float gearShiftDownRPM = 2600;
    float gearShiftDelay = 0.25f;     // s between shifts, so the box does not hunt
    // Top speed of the engine model, km/h: the drive fades out over the last fadeBelowTopSpeed km/h.
    float maxspeed = 160;
    float fadeBelowTopSpeed = 12;
    // At most this many times the engine's torque when a raised top speed boosts it.
    static constexpr float kMaxBoostTorque = 12.0f;
    // Hard cap, km/h: above it the body's velocity is scaled back at every step. Set equal to
    // maxspeed when the controller wakes; missions lower and restore it.
    float speedCap = 160;

    // Brakes.
    float brakeTorque = 2600;         // N m per wheel at full brake
    float frontBrakeBias = 0.6f;      // share of the braking done by the front axle
    float handbrakeTorque = 4000;     // N m on each rear wheel
    bool ABS = true;                  // keeps each wheel just under locking

    // Steering: full lock at low speed, narrowing to highSpeedSteerAngle at highSpeedSteerAngleAtSpeed.
    float steerAngle = 36;
    float highSpeedSteerAngle = 9;
    float highSpeedSteerAngleAtSpeed = 130;  // km/h
    float steeringSpeed = 6;                 // input units per second the wheel turns

    // Tyres and assists. The preset's stiffness multiplies tyreGrip on each axle.
    float tyreGrip = 1.0f;
    float steeringHelper = 0.35f;
    float tractionHelper = 0.5f;
    float angularDragWhileSliding = 0.2f;
    bool useCounterSteering = false;
    float counterSteeringFactor = 0.6f;
    // Anti-roll bars, N per unit of compression difference across an axle.
    float antiRollFrontHorizontal = 9000;
    float antiRollRearHorizontal = 7000;
    // Downforce, N per (m/s)^2, so the car stays planted at speed.
    float downforce = 1.2f;

    // Effects. qualityLevel is set by the game before the first frame: at 0 the exhaust objects
    // are removed on start and the tyres never show skid effects.
    bool useExhaustFlame = true;
    int qualityLevel = 1;
    float skidThreshold = 0.35f;      // tyre slip (as reported by the wheel) that shows effects

    // Crashes: contacts at least this fast (relative speed, m/s), with anything but the car's own
    // parent object, play the crash sound and call onCrash.
    float minimumCollisionForce = 6;
    std::function<void()> onCrash;

    // Read-outs.
    int currentGear = 0;              // 0 first gear; -1 reverse
    float engineRPM = 0;
    float speed = 0;                  // km/h, signed along the car's forward axis
    bool isSliding = false;

    // The velocity cap, applied on every engine update; public so a caller can apply it at once.
    void ApplySpeedCap();
    // Normalised torque of the engine at `rpm` (1 at the peak).
    float TorqueCurve(float rpm) const;
    // Steering lock in degrees at `kmh`.
    float SteerLimit(float kmh) const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(const Collision& c) override;

private:
    float tunedMaxspeed_ = 0;  // maxspeed as tuned, read at the first step
    void FindWheels();
    void ApplyPreset();
    void Engine(float dt);
    void Steering(float dt);
    void AntiRoll();
    void Assists(float dt);
    void Effects();

    float steer_ = 0;             // smoothed steering input
    float shiftTimer_ = 0;
    float flameTimer_ = 0;
    float oldYaw_ = 0;
    bool reverse_ = false;
    float baseFrontGrip_ = 1, baseRearGrip_ = 1;
};

}  // namespace rc
