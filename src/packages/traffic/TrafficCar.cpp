#include "packages/traffic/TrafficCar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

namespace rc {

namespace {

constexpr float kHalfLength = 2.0f;     // of the built body
constexpr float kCornerBraking = 3.0f;  // m/s^2 planned when slowing for a turn
constexpr float kLaneSwitch = 3.0f;     // m before a lane's end where the car takes the next one
constexpr float kStopBraking = 2.5f;    // m/s^2 planned when stopping to yield
constexpr float kJunctionClear = 7.0f;  // m into the lane out after which the junction is left behind
constexpr float kTurnRoundSpeed = 3.0f;  // m/s while turning round at a dead end
constexpr float kLaneHalfWidth = 2.0f;   // m either side of a lane's line where another car is on it

}  // namespace

TrafficCar* TrafficCar::Build(GameObject* parent, int layer) {
    GameObject* go = GameObject::Create("TrafficCar", parent);
    go->setLayer(layer);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = 1100;
    rb->drag = 0.05f;
    rb->angularDrag = 0.5f;
    rb->setCenterOfMass({0, -0.3f, 0});
    auto* box = go->AddComponent<BoxCollider>();
    box->center = {0, 0.15f, 0};
    box->size = {1.7f, 0.7f, 2 * kHalfLength};
    auto* car = go->AddComponent<TrafficCar>();
    car->body = rb;
    const Vector3 mounts[] = {{-0.75f, -0.15f, 1.25f}, {0.75f, -0.15f, 1.25f}, {-0.75f, -0.15f, -1.25f}, {0.75f, -0.15f, -1.25f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create("Wheel" + std::to_string(i), go);
        w->setLayer(layer);
        w->transform().setLocalPosition(mounts[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.33f;
        wc->suspensionDistance = 0.25f;
        wc->forceAppPointDistance = 0.25f;
        car->wheels[static_cast<size_t>(i)] = wc;
    }
    GameObject* smoke = GameObject::Create("CrashedSmoke", go);
    smoke->setLayer(layer);
    smoke->transform().setLocalPosition({0, 0.8f, 1.6f});
    smoke->SetActive(false);
    car->crashedSmoke = smoke;
    return car;
}

void TrafficCar::Awake() {
    if (!body) body = GetComponent<Rigidbody>();
}

float TrafficCar::Speed() const { return imposter_ ? imposterSpeed_ : SpeedAlong(transform()->forward()); }

float TrafficCar::SpeedAlong(const Vector3& fwd) const {
    const Rigidbody* rb = body.get();
    return rb ? Vector3::Dot(rb->velocity(), fwd) : 0.0f;
}

Vector3 TrafficCar::WorldPositionAfresh() const {
    const Transform* t = transform();
    const Transform* p = t->parent();
    PositionCache& c = position_;
    const Vector3 at = t->position();
    if (!p || !p->parent()) c = {t, p, t->version(), p ? p->version() : 0u, at};
    else c.self = nullptr;
    return at;
}

void TrafficCar::Park(const Vector3& spot) {
    ReleaseJunction();
    if (!parked_ && body) gravityBeforeParking_ = body->useGravity;
    parked_ = true;
    // It waits as a physics car, asleep, and costs the world nothing there.
    imposterSpeed_ = 0;
    BecomePhysical();
    lane = nextLane = -1;
    targetSpeed = 0;
    obstacleDistance = INFINITY;
    if (GameObject* s = crashedSmoke.get()) s->SetActive(false);
    transform()->SetPositionAndRotation(spot, Quaternion::identity());
    if (Rigidbody* rb = body.get()) {
        rb->useGravity = false;
        rb->setVelocity({});
        rb->setAngularVelocity({});
    }
    // No torque: the wheels of a sleeping body with nothing driving them are not simulated.
    for (const Ref<WheelCollider>& w : wheels)
        if (WheelCollider* wc = w.get()) wc->motorTorque = wc->brakeTorque = wc->steerAngle = 0;
}

void TrafficCar::PlaceOn(int laneIndex, float distance) {
    ReleaseJunction();
    if (parked_ && body) body->useGravity = gravityBeforeParking_;
    parked_ = false;
    imposterSpeed_ = 0;
    lane = laneIndex;
    nextLane = -1;
    isCrashed = false;
    obstacleDistance = INFINITY;
    if (GameObject* s = crashedSmoke.get()) s->SetActive(false);
    if (!lanes || lane < 0) return;
    routeDistance_ = distance;
    const Vector3 p = lanes->PointOn(lane, distance) + Vector3(0, rideHeight, 0);
    transform()->SetPositionAndRotation(p, Quaternion::LookRotation(lanes->Direction(lane)));
    if (Rigidbody* rb = body.get()) {
        rb->setVelocity({});
        rb->setAngularVelocity({});
    }
    for (const Ref<WheelCollider>& w : wheels)
        if (WheelCollider* wc = w.get()) wc->motorTorque = wc->brakeTorque = wc->steerAngle = 0;
}

void TrafficCar::Crash() {
    if (isCrashed) return;
    BecomePhysical();
    isCrashed = true;
    // A wreck in the box is an obstacle the others' rays see; holding the way would only add a wait.
    ReleaseJunction();
    if (GameObject* s = crashedSmoke.get()) s->SetActive(true);
    for (const Ref<WheelCollider>& w : wheels)
        if (WheelCollider* wc = w.get()) {
            wc->motorTorque = 0;
            wc->brakeTorque = brakeTorque;
        }
    if (onCrash) onCrash(*this);
}

void TrafficCar::OnCollisionEnter(const Collision& c) {
    if (!parked_ && canCrash && !isCrashed && c.relativeVelocity.magnitude() > crashSpeed) Crash();
}

void TrafficCar::OnDisable() { ReleaseJunction(); }

void TrafficCar::OnDestroy() {
    if (junctions) junctions->ReleaseAll(this);
    claimNode_ = -1;
}

void TrafficCar::ReleaseJunction() {
    if (junctions && claimNode_ >= 0) junctions->Release(claimNode_, this);
    claimNode_ = claimFrom_ = claimTo_ = -1;
    yielding = false;
}

void TrafficCar::ClaimJunction() {
    yielding = false;
    if (!junctions || &junctions->graph() != lanes.get()) return;
    const LaneGraph& g = *lanes;
    // Through and far enough out: the way is free for the others again.
    if (claimNode_ >= 0) {
        const bool stillBefore = lane == claimFrom_;
        const bool inside = lane == claimTo_ && routeDistance_ < kJunctionClear + kHalfLength;
        if (!stillBefore && !inside) ReleaseJunction();
    }
    if (claimNode_ < 0) {
        if (nextLane < 0 || !g.IsJunction(g.lane(lane).to)) return;
        if (g.lane(lane).length - routeDistance_ > junctionLookout) return;
        claimNode_ = g.lane(lane).to;
        claimFrom_ = lane;
        claimTo_ = nextLane;
    }
    // Once past the stop line the car is in: it asks on, but never stops in the middle.
    const bool granted = junctions->Request(this, claimFrom_, claimTo_, static_cast<double>(Time::fixedTime));
    yielding = !granted && lane == claimFrom_;
}

void TrafficCar::BecomeImposter() {
    Rigidbody* rb = body.get();
    if (imposter_ || isCrashed || !rb) return;
    imposterSpeed_ = std::max(0.0f, Speed());
    imposter_ = true;
    rb->isKinematic = true;
    // Off, the wheels leave the physics world's list: no ray queries, no forces.
    for (const Ref<WheelCollider>& w : wheels)
        if (WheelCollider* wc = w.get()) wc->setEnabled(false);
}

void TrafficCar::BecomePhysical() {
    if (!imposter_) return;
    imposter_ = false;
    Rigidbody* rb = body.get();
    if (!rb) return;
    // The body turns dynamic at the next step with the velocity its kinematic moves had: the
    // imposter's speed along its heading.
    rb->isKinematic = false;
    rb->setVelocity(transform()->forward() * imposterSpeed_);
    for (const Ref<WheelCollider>& w : wheels)
        if (WheelCollider* wc = w.get()) wc->setEnabled(true);
}

void TrafficCar::FixedUpdate() {
    if (parked_) {
        // Moving it there woke the body; once it has taken the pose in, it can sleep.
        if (Rigidbody* rb = body.get(); rb && !rb->IsSleeping()) rb->Sleep();
        return;
    }
    if (!body || isCrashed) return;
    if (!lanes || lane < 0 || lane >= static_cast<int>(lanes->lanes().size())) {
        targetSpeed = 0;
        imposterSpeed_ = 0;
        for (const Ref<WheelCollider>& w : wheels)
            if (WheelCollider* wc = w.get()) {
                wc->motorTorque = 0;
                wc->brakeTorque = brakeTorque;
            }
        return;
    }
    Route();
    const Vector3 aim = AimPoint();
    if (imposter_) {
        LookAmongTraffic();
        DriveImposter(aim);
        return;
    }
    // Transform::forward() and up() of one rotation, walked up the tree once.
    const Quaternion turn = transform()->rotation();
    const Vector3 fwd = turn * Vector3::forward();
    Look(fwd, turn * Vector3::up(), aim);
    Drive(fwd, aim);
}

void TrafficCar::Route() {
    const LaneGraph& g = *lanes;
    // Beyond the lane's end too: a turn across the road meets the lane out past the node, and a
    // progress held at the end would never reach it (the car circled its aim point there).
    routeDistance_ = g.ProjectBeyond(lane, WorldPosition());
    if (nextLane < 0) nextLane = g.NextLane(lane, Random::value());
    if (nextLane >= 0 && ToCorner() < kLaneSwitch) {
        lane = nextLane;
        nextLane = g.NextLane(lane, Random::value());
        routeDistance_ = g.ProjectBeyond(lane, WorldPosition());
    }
    ClaimJunction();
}

inline const TrafficCar::CornerCache& TrafficCar::Corner() const {
    if (corner_.graph != lanes.get() || corner_.in != lane || corner_.out != nextLane) RefreshCorner();
    return corner_;
}

void TrafficCar::RefreshCorner() const {
    CornerCache c{lanes.get(), lane, nextLane};
    lanes->Corner(lane, nextLane, c.alongIn, c.alongOut);
    c.turn = Vector3::Angle(lanes->Direction(lane), lanes->Direction(nextLane));
    corner_ = c;
}

float TrafficCar::ToCorner() const {
    if (nextLane < 0) return lanes->lane(lane).length - routeDistance_;
    return Corner().alongIn - routeDistance_;
}

Vector3 TrafficCar::AimPoint() const {
    const LaneGraph& g = *lanes;
    if (nextLane < 0) return g.PointOn(lane, std::min(routeDistance_ + lookAhead, g.lane(lane).length));
    const CornerCache& c = Corner();
    const float remaining = c.alongIn - routeDistance_;
    if (lookAhead <= remaining) return g.PointAlong(lane, routeDistance_ + lookAhead);
    return g.PointAlong(nextLane, std::min(c.alongOut + lookAhead - remaining, g.lane(nextLane).length));
}

bool TrafficCar::Blocks(const RaycastHit& hit) const {
    // Ground seen through a dip in the road is no obstacle.
    if (hit.normal.y >= 0.7f) return false;
    // A car holding at another lane's stop line stays there while this one has the way: a tight
    // turn sweeps the bonnet across it, but the path does not.
    const GameObject* go = hit.rigidbody ? hit.rigidbody->gameObject() : nullptr;
    // Its own body is never in its way (a ray cast back across the bonnet meets it).
    if (go == gameObject()) return false;
    const TrafficCar* other = go ? go->GetComponent<TrafficCar>() : nullptr;
    return !(other && other->yielding && other->lane != lane && other->lane != nextLane);
}

void TrafficCar::Look(const Vector3& fwd, const Vector3& up, const Vector3& aim) {
    const Vector3 origin = WorldPosition() + fwd * (kHalfLength + 0.2f) + up * 0.3f;
    RaycastHit hit;
    obstacleDistance = INFINITY;
    if (Physics::Raycast(origin, fwd, hit, detectDistance, obstacleMask, QueryTriggerInteraction::Ignore) && Blocks(hit))
        obstacleDistance = hit.distance;
    // In a turn the car ahead is off to the side of the bonnet: look along the route as well.
    Vector3 toAim = aim + Vector3(0, rideHeight, 0) - origin;
    toAim.y = 0;
    if (toAim.sqrMagnitude() < 1.0f) return;
    toAim = toAim.normalized();
    const float ahead = Vector3::Dot(toAim, fwd);
    if (ahead > 0.985f) return;  // within about 10 degrees: the first ray covers it
    // An aim point abeam or behind (the car stands past where its route turns) would send the
    // ray back through the car itself, which then waits for good on its own body.
    if (ahead < 0.2f) return;
    if (Physics::Raycast(origin, toAim, hit, detectDistance, obstacleMask, QueryTriggerInteraction::Ignore) && Blocks(hit))
        obstacleDistance = std::min(obstacleDistance, hit.distance);
}

void TrafficCar::Plan(const Vector3& aimPoint, float& target, float& steer) const {
    const LaneGraph& g = *lanes;

    target = g.lane(lane).speedLimit / 3.6f;
    if (nextLane >= 0) {
        if (Corner().turn > 35.0f) {
            // The car starts to turn about half its look-ahead before the corner: be slow by then.
            const float remaining = std::max(0.0f, ToCorner() - 0.5f * lookAhead);
            const float corner = cornerSpeed / 3.6f;
            target = std::min(target, std::sqrt(corner * corner + 2 * kCornerBraking * remaining));
        }
    }
    if (yielding) {
        const float toLine = g.lane(lane).length - routeDistance_ - kHalfLength - stopLine;
        target = std::min(target, std::sqrt(2 * kStopBraking * std::max(0.0f, toLine - 0.3f)));
    }
    if (obstacleDistance < INFINITY) target = std::min(target, std::max(0.0f, obstacleDistance - stopDistance) / timeGap);

    const Vector3 aim = transform()->InverseTransformPoint(aimPoint);
    steer = Mathf::Clamp(std::atan2(aim.x, std::max(aim.z, 0.1f)) * Mathf::Rad2Deg, -maxSteerAngle, maxSteerAngle);
    // The way on lies behind (the lane back at a dead end): turn round on full lock at a crawl.
    // Aimed straight behind, the plain rule would steer straight on and drive away for good.
    if (aim.z < 0) {
        steer = aim.x >= 0 ? maxSteerAngle : -maxSteerAngle;
        target = std::min(target, kTurnRoundSpeed);
    }
}

void TrafficCar::Drive(const Vector3& fwd, const Vector3& aim) {
    float target = 0, steer = 0;
    Plan(aim, target, steer);
    targetSpeed = target;

    const float v = SpeedAlong(fwd);
    const float err = target - v;
    float motor = 0, brake = 0;
    if (target < 0.3f && std::fabs(v) < 0.7f) brake = 1;
    else if (err > 0) motor = Mathf::Clamp01(err * 0.5f);
    else if (err < -0.5f) brake = Mathf::Clamp01(-err * 0.4f);
    for (int i = 0; i < 4; ++i) {
        WheelCollider* wc = wheels[static_cast<size_t>(i)].get();
        if (!wc) continue;
        if (i < 2) wc->steerAngle = steer;
        else wc->motorTorque = motor * engineTorque;
        wc->brakeTorque = brake * brakeTorque;
    }
}

float TrafficCar::RouteGap(const Vector3& p) const {
    const LaneGraph& g = *lanes;
    // Where p lies along lane l, when it lies on it at all.
    auto along = [&](int l, float& d) {
        d = g.Project(l, p);
        Vector3 off = g.PointOn(l, d) - p;
        off.y = 0;
        return off.sqrMagnitude() < kLaneHalfWidth * kLaneHalfWidth;
    };
    float d = 0;
    float centres = INFINITY;
    if (along(lane, d) && d > routeDistance_) centres = d - routeDistance_;
    else if (nextLane >= 0 && nextLane != lane && along(nextLane, d)) centres = g.lane(lane).length - routeDistance_ + d;
    // Bumper to bumper, measured as the forward ray would from just ahead of the bonnet.
    return centres - 2 * kHalfLength - 0.2f;
}

void TrafficCar::LookAmongTraffic() {
    obstacleDistance = INFINITY;
    if (!traffic) return;
    const Vector3 at = WorldPosition();
    const float reach = detectDistance + 2 * kHalfLength + 0.2f;
    for (const Ref<TrafficCar>& c : *traffic) {
        const TrafficCar* other = c.get();
        if (!other || other == this || other->parked_) continue;
        // As for the rays: a car holding at another lane's stop line is not in this one's way.
        if (other->yielding && other->lane != lane && other->lane != nextLane) continue;
        const Vector3 p = other->WorldPosition();
        Vector3 to = p - at;
        to.y = 0;
        if (to.sqrMagnitude() > reach * reach || !other->gameObject()->activeInHierarchy()) continue;
        const float gap = RouteGap(p);
        if (gap < detectDistance) obstacleDistance = std::min(obstacleDistance, std::max(0.0f, gap));
    }
}

void TrafficCar::DriveImposter(const Vector3& aim) {
    const LaneGraph& g = *lanes;
    float target = 0, steer = 0;
    Plan(aim, target, steer);
    targetSpeed = target;
    const float dt = Time::fixedDeltaTime;
    imposterSpeed_ += Mathf::Clamp(target - imposterSpeed_, -imposterBraking * dt, imposterAcceleration * dt);
    imposterSpeed_ = std::max(0.0f, imposterSpeed_);

    Transform& t = *transform();
    Vector3 heading = t.forward();
    heading.y = 0;
    if (heading.sqrMagnitude() < 1e-6f) heading = g.Direction(lane);
    heading.y = 0;
    heading = heading.normalized();
    // A bicycle's turn for the steering angle the wheels would be given.
    const float yaw = imposterSpeed_ * std::tan(steer * Mathf::Deg2Rad) / std::max(wheelBase, 0.5f) * dt;
    heading = (Quaternion::AngleAxis(yaw * Mathf::Rad2Deg, Vector3::up()) * heading).normalized();

    // On the lane's surface at its ride height, pitched with the lane's slope.
    Vector3 p = WorldPosition() + heading * (imposterSpeed_ * dt);
    p.y = g.PointOn(lane, g.Project(lane, p)).y + rideHeight;
    t.SetPositionAndRotation(p, Quaternion::LookRotation(heading + Vector3(0, g.Climb(lane, heading), 0)));
}

}  // namespace rc
