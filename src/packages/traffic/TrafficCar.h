// An ambient town car: a wheeled physics body that follows its lanes, keeps its distance and crashes when hit hard.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "packages/traffic/LaneGraph.h"

namespace rc {

class Collision;
class GameObject;
class Rigidbody;
class WheelCollider;

class TrafficCar : public Component {
public:
    // Scene data.
    std::shared_ptr<const LaneGraph> lanes;
    Ref<Rigidbody> body;
    std::array<Ref<WheelCollider>, 4> wheels;  // front left, front right, rear left, rear right
    Ref<GameObject> crashedSmoke;              // shown once crashed

    float engineTorque = 900;       // N m per rear wheel at full throttle
    float brakeTorque = 2500;       // N m per wheel at full brake
    float maxSteerAngle = 35;
    float lookAhead = 9;            // m along the route the car steers at
    float cornerSpeed = 22;         // km/h through sharp turns at junctions
    float detectDistance = 22;      // m of the forward ray that looks for what is ahead
    float stopDistance = 5;         // m gap kept to a standing obstacle (bumper to bumper)
    float timeGap = 1.2f;           // s of gap kept to what is ahead while moving
    int obstacleMask = -1;
    float rideHeight = 0.61f;       // height of the car's origin above the lane when placed
    bool canCrash = true;
    float crashSpeed = 8;           // relative impact speed (m/s) above which the car crashes
    // Called once, when the car crashes.
    std::function<void(TrafficCar&)> onCrash;

    // State.
    int lane = -1;
    int nextLane = -1;
    float targetSpeed = 0;          // m/s the car wants now
    float obstacleDistance = INFINITY;  // gap to what the forward ray hit, INFINITY when clear
    bool isCrashed = false;

    // Puts the car on `lane` at `distance` along it, at rest, not crashed.
    void PlaceOn(int laneIndex, float distance);
    void Crash();
    float Speed() const;  // m/s along the car's heading

    // A complete traffic car under `parent`: 1100 kg box body, four wheels, this component and a
    // hidden smoke object. `layer` goes to every object of the car.
    static TrafficCar* Build(GameObject* parent, int layer = 0);

    void Awake() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& c) override;

private:
    void Route();
    void Look();
    void Drive();
    Vector3 AimPoint() const;
    float routeDistance_ = 0;  // along `lane`
};

}  // namespace rc
