// The AI racer: turns a waypoint route or a chased target into throttle, brake and steering for the
// car's SimpleCarPhysic, with obstacle rays, a stuck check, brake zones and the car's crash state.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/core/Param2Point.h"

namespace rc {

class Collider;
class Collision;
class GameObject;
class ParticleEmitter;
class Rigidbody;
class SimpleCarPhysic;
class WaypointsContainer;

enum class AIType { FollowWaypoints = 0, ChasePlayer = 1 };

class AICarController : public Component {
public:
    // Layers of the car colliders while a chaser passes through traffic, and when it is solid again.
    static constexpr int transparentLayer = 16;
    static constexpr int solidLayer = 8;

    AIType _AIType = AIType::FollowWaypoints;
    Ref<WaypointsContainer> waypointsContainer;
    int currentWaypoint = 0;
    // Left empty, the player's car.
    Ref<GameObject> targetChase;
    int obstacleLayers = -1;
    int wideRayLength = 20;
    int tightRayLength = 20;
    int sideRayLength = 3;
    float originalMaxSpeed = 100;  // km/h
    int nbLap = 1;
    float waitBegin = 0;  // s
    Ref<GameObject> Gyrophare;
    float SteerATT = 1.5f;
    float SteerACC = 0.3f;
    bool canTroughObject = false;
    bool CrashIfStoped = true;
    bool AvoidObject = true;
    bool WaitIfPlayerTooFar = false;
    std::vector<Ref<GameObject>> allCollider;
    float TimeBeforeGiveUp = 120;  // s
    float BeginForward = 0;        // s
    int lap = 0;
    int nextWaypointPassRadius = 40;
    bool ignoreWaypointNow = false;
    int OffsetCheckpointPos = 0;
    Vector3 currentCheckpointPos;
    float Speed = 0;  // km/h
    bool IsCrashed = false;
    bool IsFinnished = false;
    bool IsGiveUp = false;
    bool IsTransparent = false;
    float steerInput = 0;
    float gasInput = 0;
    float brakeInput = 0;
    float currentMaxSpeed = 100;  // km/h
    bool carCanCrash = false;
    Ref<ParticleEmitter> crashedSmokes;
    float minSpdForCrash = 10;
    float rayInput = 0;
    bool raycasting = false;
    float resetTime = 0;
    Ref<Rigidbody> rigid;
    float maximumSpeedInBrakeZone = 0;  // km/h
    float maximumSpeedDiv36 = 100 / 3.6f;  // m/s
    bool inBrakeZone = false;
    Param2Point myParam2Point;
    Ref<SimpleCarPhysic> carController;
    float countArreter = 0;
    float countBegin = 0;
    float steerWhenFinish = 1;
    Ref<Component> myShakeMain;   // a ShakeoffLink
    Ref<Component> myArrestMain;  // an ArrestLink
    Ref<GameObject> myPlayer;
    float ForceBrake = 0;       // s
    float ForceBrakeDelay = 0;  // s

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnCollisionEnter(const Collision& c) override;
    void OnCollisionStay(const Collision& c) override;

    void GoingCrash();
    void ForceFinnishCrashed() { GoingCrash(); }
    void ForceFinnish();

    // The steps of a frame, public so that tests can look at one at a time.
    void Navigation();
    void FixedRaycasts();
    void Resetting();

private:
    void MoveCar();
    void DrawCheckpointPos();
    // Keeps the hard speed cap in step with the limit in force.
    void SetMaxSpeed(float kmh);
    void SetTransparent(bool transparent);
    bool IsPlayer(const Collision& c) const;
    // The chase point: the target's position a little ahead of it (or straight on at the start).
    Vector3 ChasePoint() const;
    float FrontWheelHeight() const;
    float direction() const;
};

}  // namespace rc
