// An ambient town car: a wheeled physics body that follows its lanes, keeps its distance and crashes when hit hard.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "packages/traffic/JunctionControl.h"
#include "packages/traffic/LaneGraph.h"

namespace rc {

class Collision;
class GameObject;
class Rigidbody;
class Transform;
struct RaycastHit;
class WheelCollider;

class TrafficCar : public Component {
public:
    // Scene data.
    std::shared_ptr<const LaneGraph> lanes;
    // Right of way at junctions, shared by the cars of one graph; without it the car just drives on.
    std::shared_ptr<JunctionControl> junctions;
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
    float junctionLookout = 35;     // m before a junction where the car asks for its way through
    float stopLine = 5;             // m short of a junction's node where a yielding car's front stops
    int obstacleMask = -1;
    float rideHeight = 0.61f;       // height of the car's origin above the lane when placed
    bool canCrash = true;
    float crashSpeed = 8;           // relative impact speed (m/s) above which the car crashes
    // Called once, when the car crashes.
    std::function<void(TrafficCar&)> onCrash;
    // The cars sharing its roads (the spawner's): as an imposter it keeps its gap to the one
    // ahead on its route among them, having no rays.
    std::shared_ptr<const std::vector<Ref<TrafficCar>>> traffic;
    float imposterAcceleration = 2.5f;  // m/s^2 of an imposter speeding up
    float imposterBraking = 6;          // m/s^2 at most of an imposter slowing down
    float wheelBase = 2.5f;             // m: how tightly an imposter turns for a steering angle

    // State.
    int lane = -1;
    int nextLane = -1;
    float targetSpeed = 0;          // m/s the car wants now
    float obstacleDistance = INFINITY;  // gap to what the forward ray hit, INFINITY when clear
    bool isCrashed = false;
    bool yielding = false;          // waiting for its way through the junction ahead

    // Puts the car on `lane` at `distance` along it, at rest, not crashed (and no longer parked).
    void PlaceOn(int laneIndex, float distance);
    // Takes the car out of the traffic without taking its body out of the physics world (which
    // would rebuild it on the way back): it waits at `spot`, weightless and asleep, until PlaceOn.
    void Park(const Vector3& spot);
    bool parked() const { return parked_; }
    void Crash();
    float Speed() const;  // m/s along the car's heading

    // Far from anyone who could touch it, the car is an imposter: its body kinematic (out of the
    // dynamics), its wheels off, and it moves along its route by itself at the speed it would
    // drive, on the lane's surface. A crashed car stays a physics car.
    void BecomeImposter();
    // Dynamic again with its wheels on, carrying on at the imposter's speed from where it is.
    void BecomePhysical();
    bool imposter() const { return imposter_; }
    // transform()->position(), worked out again only when the car's transform or one above it
    // has changed since it was last asked: every car reads every other's each step.
    Vector3 WorldPosition() const;  // (inline below)

    // A complete traffic car under `parent`: 1100 kg box body, four wheels, this component and a
    // hidden smoke object. `layer` goes to every object of the car.
    static TrafficCar* Build(GameObject* parent, int layer = 0);

    void Awake() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& c) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // A step works out the aim point (AimPoint) once, after Route, and a physics car its forward
    // and up vectors once: nothing in between moves the car or its place on the route.
    void Route();
    void Look(const Vector3& fwd, const Vector3& up, const Vector3& aim);
    bool Blocks(const RaycastHit& hit) const;
    void Drive(const Vector3& fwd, const Vector3& aim);
    void LookAmongTraffic();
    float RouteGap(const Vector3& p) const;
    void DriveImposter(const Vector3& aim);
    // What the car wants now, steering at `aim`: its speed (m/s) and steering angle (degrees).
    void Plan(const Vector3& aim, float& target, float& steer) const;
    Vector3 AimPoint() const;
    float SpeedAlong(const Vector3& fwd) const;  // a physics car's Speed(), its forward vector given
    float ToCorner() const;  // m along the lane to where the turn into the next lane meets it
    void ClaimJunction();
    void ReleaseJunction();
    float routeDistance_ = 0;  // along `lane`
    bool parked_ = false;
    bool gravityBeforeParking_ = true;
    bool imposter_ = false;
    float imposterSpeed_ = 0;
    struct CornerCache {
        const LaneGraph* graph = nullptr;
        int in = -1, out = -1;
        float alongIn = 0, alongOut = 0;
        float turn = 0;  // degrees between the two lanes' directions (Vector3::Angle)
    };
    mutable CornerCache corner_;
    // LaneGraph::Corner of (lane, nextLane) and the turn between them, asked several times a
    // step: kept until either lane changes. The check is inline; only a change calls out.
    const CornerCache& Corner() const;
    void RefreshCorner() const;
    // The car's transform and the one it hangs under (a root: the container) with their versions
    // when `at` was worked out. A car hung deeper is asked afresh every time.
    struct PositionCache {
        const Transform* self = nullptr;
        const Transform* parent = nullptr;
        uint32_t selfVersion = 0, parentVersion = 0;
        Vector3 at;
    };
    mutable PositionCache position_;
    Vector3 WorldPositionAfresh() const;  // works it out and keeps it
    // The junction the car has asked to cross: from `claimFrom_` into `claimTo_` at `claimNode_`.
    int claimNode_ = -1, claimFrom_ = -1, claimTo_ = -1;
};

inline Vector3 TrafficCar::WorldPosition() const {
    const Transform& t = gameObject()->transform();
    const Transform* p = t.parent();
    const PositionCache& c = position_;
    if (&t == c.self && t.version() == c.selfVersion && p == c.parent && (!p || p->version() == c.parentVersion)) return c.at;
    return WorldPositionAfresh();
}

}  // namespace rc
