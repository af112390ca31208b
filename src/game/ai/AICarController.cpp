/*
 * Drives a computer-controlled car: Update measures the speed, Navigation turns the route or chase
 * target into steering, throttle and brake requests, and MoveCar smooths these into the car's
 * SimpleCarPhysic. FixedRaycasts runs after Navigation, so the correction it leaves in rayInput
 * and ignoreWaypointNow takes effect one frame later. Resetting closes the frame by switching a
 * stuck car into reverse and back. Collision and trigger callbacks act through shared state such
 * as ForceBrake, inBrakeZone and IsCrashed, which later frames read.
 */
#include "game/ai/AICarController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleEmitter.h"
#include "game/ai/AiMissionLinks.h"
#include "game/ai/BrakeZone.h"
#include "game/ai/WaypointsContainer.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/vehicle/SimpleCarPhysic.h"
#include "packages/traffic/TrafficSpawner.h"

namespace rc {

namespace {

// The player's car: the object of the registered player component, else the scene's "Player".
GameObject* PlayerCar() {
    if (auto* c = dynamic_cast<Component*>(Config::MyPlayer.object())) return c->gameObject();
    return GameObject::Find("Player");
}

// Signs as the steering blend compares them: zero counts as positive.
bool SameSide(float a, float b) { return (a >= 0.0f) == (b >= 0.0f); }

struct Ray {
    float angle;   // degrees about the car's up axis, positive to the right
    float weight;  // steering correction for a hit at distance 0, fading to 0 at full length
};
// Wide, tight and side rays, each pair right then left: a hit on the right steers left.
constexpr Ray kRays[6] = {{25, -0.5f}, {-25, 0.5f}, {7, -1}, {-7, 1}, {90, -1}, {-90, 1}};

}  // namespace

void AICarController::Awake() {
    carController = GetComponent<SimpleCarPhysic>();
    rigid = GetComponent<Rigidbody>();
    IsCrashed = false;
    IsFinnished = false;
    if (ParticleEmitter* smoke = crashedSmokes.get()) {
        smoke->emit = true;
        smoke->gameObject()->SetActive(false);
    }
    myPlayer = PlayerCar();
    if (!targetChase) targetChase = myPlayer;
    steerWhenFinish = static_cast<float>(Utils::nbRandomSens());
    SetMaxSpeed(originalMaxSpeed);
}

void AICarController::Start() {
    // A template may come to life before the player's car exists.
    if (!myPlayer) myPlayer = PlayerCar();
    if (!targetChase) targetChase = myPlayer;
    // The links are interfaces, not components, so the parent's controller is kept as a Component
    // reference and cast back on contact.
    if (const OneMission* m = Config::currentMISSION) {
        if (m->Type == Config::typeShakeOff) myShakeMain = dynamic_cast<Component*>(GetComponentInParent<ShakeoffLink>());
        else if (m->Type == Config::typeArrest) myArrestMain = dynamic_cast<Component*>(GetComponentInParent<ArrestLink>());
    }
    // Navigation steers at currentCheckpointPos, so the first point has to exist before the first
    // Update.
    if (_AIType == AIType::FollowWaypoints) DrawCheckpointPos();
    // Traffic near a computer driver stays solid physics cars, as near the player.
    if (GameObject* ts = GameObject::Find("TrafficSpawner"))
        if (TrafficSpawner* spawner = ts->GetComponent<TrafficSpawner>()) {
            std::vector<Ref<GameObject>>& focus = spawner->focus;
            focus.erase(std::remove_if(focus.begin(), focus.end(), [](const Ref<GameObject>& f) { return !f; }), focus.end());
            if (std::none_of(focus.begin(), focus.end(), [&](const Ref<GameObject>& f) { return f.get() == gameObject(); }))
                focus.push_back(gameObject());
        }
}

// Update compares Speed with the km/h value but caps the body with the m/s one, so both must
// change together: 100 km/h goes with 27.8 m/s.
void AICarController::SetMaxSpeed(float kmh) {
    currentMaxSpeed = kmh;
    maximumSpeedDiv36 = kmh / 3.6f;
}

float AICarController::direction() const {
    const SimpleCarPhysic* car = carController.get();
    return car ? car->direction : 1.0f;
}

void AICarController::DrawCheckpointPos() {
    const WaypointsContainer* route = waypointsContainer.get();
    if (!route || route->count() == 0) return;
    // Taking off half the width centres the shift: with OffsetCheckpointPos 4, a draw of 30 gives
    // 3.0 - 2.0 = 1 unit along the waypoint's right.
    const float offset = static_cast<float>(Utils::nbRandom(OffsetCheckpointPos * 10)) / 10.0f -
                         static_cast<float>(OffsetCheckpointPos) * 0.5f;
    currentCheckpointPos = route->position(currentWaypoint) + route->right(currentWaypoint) * offset;
}

void AICarController::Update() {
    if (Config::Step != Config::stepInGame && Config::Step != Config::stepWinMission) {
        gasInput = 0;
        brakeInput = 1;
        steerInput = steerWhenFinish * 0.05f;
        MoveCar();
        return;
    }
    const float dt = Time::deltaTime;
    if (Rigidbody* body = rigid.get()) {
        const Vector3 v = body->velocity();
        Speed = v.magnitude() * 3.6f;
        if (Speed > currentMaxSpeed) body->setVelocity(v.normalized() * maximumSpeedDiv36);
    }
    if (waitBegin != 0 && countBegin != waitBegin) {
        // Clamping makes countBegin land exactly on waitBegin, which the inequality above needs to
        // end the wait: 1.99 + 0.02 becomes 2, not 2.01.
        countBegin = std::fmin(countBegin + dt, waitBegin);
        return;
    }
    // Never reset: separate stops add up.
    if (Speed < 1 && !IsFinnished && CrashIfStoped) {
        countArreter += dt;
        if (countArreter > 9) GoingCrash();
    }
    Navigation();
    // Crashed or finished is for good, and from then on the car steers by nothing the rays find.
    if (!IsTransparent && AvoidObject && !IsCrashed && !IsFinnished) FixedRaycasts();
    MoveCar();
    Resetting();
}

void AICarController::MoveCar() {
    SimpleCarPhysic* car = carController.get();
    if (!car) return;
    const float dt = Time::deltaTime;
    // Full throttle until 90 % of the limit, none at the limit.
    const float share = currentMaxSpeed > 0 ? Speed / currentMaxSpeed : 1.0f;
    // At 95 % of the limit this gives half throttle. The sign of direction turns throttle into
    // reverse drive, and a limit of zero or less counts as reached.
    car->gasInput = car->direction * gasInput * Mathf::Clamp01(Mathf::Lerp(10, 0, share));

    // The wheel first comes back through the centre quickly, then turns in slowly.
    float steer = car->steerInput;
    // With the default rates and a 0.02 s frame the wheel returns by 0.03 but turns in by only
    // 0.006, so -0.3 needs about ten frames to reach the centre.
    if (!SameSide(steer, steerInput)) {
        if (steer < 0) {
            steer += SteerATT * dt;
            if (steer > 0) steer = 0;
        } else {
            steer -= SteerATT * dt;
            if (steer < steerInput) steer = 0;
        }
    }
    if (std::fabs(steer) < std::fabs(steerInput)) steer = Mathf::MoveTowards(steer, steerInput, SteerACC * dt);
    car->steerInput = steer;

    // ForceBrake is a countdown in seconds that runs on even while the wheel is turned.
    if (ForceBrake > 0) {
        ForceBrake -= dt;
        // A forced stop only on a straight wheel, so a car turning away is not pinned.
        if (std::fabs(car->steerInput) < 0.1f) car->brakeInput = 200;
    } else {
        car->brakeInput = brakeInput;
    }
}

// Until BeginForward expires, or when the target is gone, the point lies straight ahead, so the
// angle to it is near zero and the car holds its course.
Vector3 AICarController::ChasePoint() const {
    const Transform& me = *transform();
    const GameObject* target = targetChase.get();
    if (BeginForward > 0 || !target) return me.position() + me.forward() * 10.0f;
    return target->transform().position() + target->transform().forward() * 3.0f;
}

void AICarController::SetTransparent(bool transparent) {
    IsTransparent = transparent;
    if (transparent) {
        SetMaxSpeed(originalMaxSpeed * 1.5f);
        if (SimpleCarPhysic* car = carController.get()) car->direction = 1;
        // The rays are not cast while transparent, so a leftover correction would go on steering
        // the car.
        rayInput = 0;
        resetTime = 0;
        ignoreWaypointNow = false;
        Transform& me = *transform();
        // Snaps the nose onto the chase point using the angle Navigation has just computed, and
        // levels pitch and roll; calculParam must have run first.
        me.setRotation(Quaternion::Euler(0, me.eulerAngles().y + myParam2Point.angleXZ, 0));
    } else {
        SetMaxSpeed(originalMaxSpeed);
    }
    const int layer = transparent ? transparentLayer : solidLayer;
    for (const Ref<GameObject>& r : allCollider)
        if (GameObject* go = r.get()) go->setLayer(layer);
}

void AICarController::Navigation() {
    if (SimpleCarPhysic* car = carController.get()) car->speed = Speed;
    if (IsCrashed || IsFinnished) {
        if (Rigidbody* body = rigid.get()) body->drag = 0.3f;
        gasInput = 0;
        brakeInput = 1;
        steerInput = steerWhenFinish * 0.02f;
        return;
    }
    const float dt = Time::deltaTime;
    Transform& me = *transform();
    const Vector3 pos = me.position();
    const float yaw = me.rotation().eulerAngleY();

    if (_AIType == AIType::FollowWaypoints) {
        myParam2Point.calculParam(pos, currentCheckpointPos, yaw);
        if (WaitIfPlayerTooFar) {
            if (const GameObject* player = myPlayer.get()) {
                // The distance has no direction, so the car slows whether the player is behind or
                // ahead.
                const float wanted = Utils::DistanceFast(player->transform().position(), pos) > 90
                                         ? originalMaxSpeed * 0.5f
                                         : originalMaxSpeed;
                if (currentMaxSpeed != wanted) SetMaxSpeed(wanted);
            }
        }
    } else {
        if (BeginForward > 0) BeginForward -= dt;
        myParam2Point.calculParam(pos, ChasePoint(), yaw);
        const float distance = myParam2Point.distanceXZ;
        if (canTroughObject) {
            // Giving up bars a new pass through traffic, but an already transparent car still
            // turns solid within 70 units.
            if (distance > 70 && !IsTransparent && !IsGiveUp) SetTransparent(true);
            else if (distance < 70 && IsTransparent) SetTransparent(false);
        }
        if (!IsGiveUp) {
            TimeBeforeGiveUp -= dt;
            if (TimeBeforeGiveUp < 0) {
                IsGiveUp = true;
                // IsGiveUp makes this cut happen once, 100 to 60 for example, and lowering
                // originalMaxSpeed itself keeps it in force when SetTransparent later restores the
                // limit.
                originalMaxSpeed *= 0.6f;
                SetMaxSpeed(originalMaxSpeed);
            }
        }
        const float angle = std::fabs(myParam2Point.angleXZ);
        if (Speed > 20 && distance < 20 && angle > 25) ForceBrake = 0.2f;
        // steerInput and rayInput still hold last frame's values here, and this longer stop
        // replaces the one above.
        if (Speed > 120 && rayInput == 0 && distance < 30 && std::fabs(steerInput) > 0.06f) ForceBrake = 0.5f;
    }

    // Full lock is asked for from 55 degrees on; 22 degrees gives 0.4. In reverse the nose swings
    // the other way, so the same angle asks for -0.4. A strong ray result replaces the waypoint
    // term only when driving forward.
    const float base = Mathf::Clamp(myParam2Point.angleXZ / 55.0f, -1.0f, 1.0f);
    const float wanted = direction() > 0 ? (ignoreWaypointNow ? rayInput : base + rayInput) : -base - rayInput;
    steerInput = Mathf::Clamp(wanted, -1.0f, 1.0f);

    const float absSteer = std::fabs(steerInput);
    if (!inBrakeZone) {
        // Below 25 km/h no brake is applied, so a slow car can pull away with its wheel turned;
        // faster, a steer of 0.8 brakes at 0.52.
        brakeInput = Speed < 25 || absSteer <= 0.3f ? 0.0f : Mathf::Lerp(0, 0.65f, absSteer);
        gasInput = 1;
    } else if (maximumSpeedInBrakeZone > 0) {
        // For a zone speed of 50, a car at 75 brakes at 0.5 and one at 40 gets 0.2 throttle. A
        // zone speed of zero takes the branch below, which avoids the division.
        brakeInput = Mathf::Lerp(0, 1, (Speed - maximumSpeedInBrakeZone) / maximumSpeedInBrakeZone);
        gasInput = Mathf::Lerp(1, 0, Speed / maximumSpeedInBrakeZone);
    } else {
        brakeInput = 1;
        gasInput = 0;
    }

    if (_AIType != AIType::FollowWaypoints) return;
    const WaypointsContainer* route = waypointsContainer.get();
    if (!route || route->count() == 0) return;
    Vector3 target = currentCheckpointPos;
    // Levelling the target leaves its height difference out of the pass test.
    target.y = pos.y;
    if (me.InverseTransformPoint(target).magnitude() >= static_cast<float>(nextWaypointPassRadius)) return;
    // Reaching the last waypoint completes a lap: with nbLap 2 the first time wraps to waypoint 0
    // and the second finishes, leaving the index valid.
    if (currentWaypoint + 1 >= route->count()) {
        ++lap;
        if (lap >= nbLap) {
            IsFinnished = true;
            return;
        }
        currentWaypoint = 0;
    } else {
        ++currentWaypoint;
    }
    DrawCheckpointPos();
}

float AICarController::FrontWheelHeight() const {
    if (const SimpleCarPhysic* car = carController.get())
        for (const Ref<WheelCollider>& w : car->FrontWheels)
            if (const WheelCollider* wheel = w.get()) return wheel->transform()->position().y;
    return transform()->position().y;
}

void AICarController::FixedRaycasts() {
    Transform& me = *transform();
    Vector3 origin = me.position();
    origin.y = FrontWheelHeight() + 0.8f;
    // Transform::forward() and up() of one rotation, walked up the tree once.
    const Quaternion turn = me.rotation();
    const Vector3 forward = turn * Vector3::forward();
    const Vector3 up = turn * Vector3::up();
    const float lengths[3] = {static_cast<float>(wideRayLength), static_cast<float>(tightRayLength),
                              static_cast<float>(sideRayLength)};
    float sum = 0;
    bool any = false;
    RaycastHit hit;
    for (int i = 0; i < 6; ++i) {
        const float length = lengths[i / 2];
        // A length of zero switches a pair of rays off and keeps it out of the division below.
        if (length <= 0) continue;
        const Vector3 dir = Quaternion::AngleAxis(kRays[i].angle, up) * forward;
        if (!Physics::Raycast(origin, dir, hit, length, obstacleLayers, QueryTriggerInteraction::Ignore)) continue;
        if (hit.collider->isTrigger || hit.collider->transform()->IsChildOf(&me)) continue;
        any = true;
        // An obstacle 5 units off on the right tight ray of 20 adds -0.75. Equal hits left and
        // right cancel, leaving raycasting true but rayInput 0.
        sum += Mathf::Lerp(kRays[i].weight, 0, hit.distance / length);
    }
    raycasting = any;
    rayInput = any ? sum : 0.0f;
    ignoreWaypointNow = std::fabs(rayInput) > 0.1f;
}

void AICarController::Resetting() {
    SimpleCarPhysic* car = carController.get();
    Rigidbody* body = rigid.get();
    if (!car || !body) return;
    const float forwardSpeed = transform()->InverseTransformDirection(body->velocity()).z;
    // Slow moments add up: at 2 s the car reverses, and it goes forward again at 4 s or on
    // reaching 20 km/h. Rolling backwards makes forwardSpeed negative, so a slow reverse keeps the
    // timer running.
    if (Speed <= 5 && forwardSpeed < 1) resetTime += Time::deltaTime;
    if (resetTime >= 2 && car->direction == 1) car->direction = -1;
    if (car->direction == -1 && (resetTime >= 4 || Speed >= 20)) {
        car->direction = 1;
        resetTime = 0;
        ForceBrake = 0.2f;
    }
}

// One flag and one target speed serve every zone: entering another replaces the target, and
// leaving any zone clears both.
void AICarController::OnTriggerEnter(Collider& other) {
    if (const BrakeZone* zone = other.GetComponent<BrakeZone>()) {
        inBrakeZone = true;
        maximumSpeedInBrakeZone = zone->targetSpeed;
    }
}

void AICarController::OnTriggerExit(Collider& other) {
    if (other.GetComponent<BrakeZone>()) {
        inBrakeZone = false;
        maximumSpeedInBrakeZone = 0;
    }
}

// A contact may name a child object of the player, so the root's tag is checked as well.
bool AICarController::IsPlayer(const Collision& c) const {
    GameObject* go = c.gameObject;
    if (!go) return false;
    return go == myPlayer.get() || go->CompareTag("Player") || go->transform().root()->gameObject()->CompareTag("Player");
}

void AICarController::OnCollisionEnter(const Collision& c) {
    if (!IsPlayer(c)) return;
    // relativeVelocity is not in km/h like Speed: a threshold of 10 m/s corresponds to 36 km/h.
    if (carCanCrash && c.relativeVelocity.magnitude() > minSpdForCrash) GoingCrash();
    // Drawn on each new contact and reused by OnCollisionStay; a draw of 5 gives 0.7 s.
    if (myShakeMain) ForceBrakeDelay = static_cast<float>(Utils::nbRandom(8)) / 10.0f + 0.2f;
}

void AICarController::OnCollisionStay(const Collision& c) {
    if (!IsPlayer(c)) return;
    if (auto* shake = dynamic_cast<ShakeoffLink*>(myShakeMain.get())) {
        shake->GetCarDamage();
        // Rewritten while contact lasts, so the countdown in MoveCar effectively starts when the
        // cars part.
        ForceBrake = ForceBrakeDelay;
    }
    if (auto* arrest = dynamic_cast<ArrestLink*>(myArrestMain.get())) arrest->SetCarDamage();
}

void AICarController::GoingCrash() {
    // Collisions and the stop counter can both ask for a crash repeatedly; only the first request
    // takes effect.
    if (IsCrashed) return;
    if (SimpleCarPhysic* car = carController.get())
        if (AudioSource* engine = car->audioSource.get()) engine->Stop();
    IsCrashed = true;
    if (ParticleEmitter* smoke = crashedSmokes.get()) {
        smoke->gameObject()->SetActive(true);
        smoke->emit = true;
    }
}

void AICarController::ForceFinnish() {
    if (GameObject* beacon = Gyrophare.get()) beacon->SetActive(false);
    IsFinnished = true;
}

}  // namespace rc
