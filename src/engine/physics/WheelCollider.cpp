#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/physics/WorldImpl.h"

namespace rc {

using namespace physics_detail;

namespace {

// Grip left once the tyre slides at `rho` times its peak demand, relative to the peak.
float SlideFactor(const WheelFrictionCurve& c, float rho) {
    const float peak = std::max(c.extremumValue, 1e-4f);
    const float ratio = Mathf::Clamp(c.asymptoteValue / peak, 0.0f, 1.0f);
    const float s = rho * c.extremumSlip;
    if (s >= c.asymptoteSlip || c.asymptoteSlip <= c.extremumSlip) return ratio;
    return Mathf::Lerp(1.0f, ratio, (s - c.extremumSlip) / (c.asymptoteSlip - c.extremumSlip));
}

// Speed under which slip is measured against this floor, so a car at rest has no slip angle noise.
constexpr float kSlipSpeedFloor = 1.0f;

}  // namespace

WheelCollider::~WheelCollider() {
    if (world_) world_->impl().Remove(*this);
}

void WheelCollider::OnEnable() {
    if (world_) return;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().Add(*this);
}

void WheelCollider::OnDisable() {
    if (world_) world_->impl().Remove(*this);
}

float WheelCollider::rpm() const { return angularVelocity_ * 60.0f / (2.0f * Mathf::PI); }

Rigidbody* WheelCollider::attachedRigidbody() const { return gameObject()->GetComponentInParent<Rigidbody>(); }

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = *transform();
    const Quaternion r = t.rotation();
    const Vector3 up = r * Vector3::up();
    position = CentreBelow(t.TransformPoint(center), up);
    rotation = r * Quaternion::AngleAxis(steerAngle, Vector3::up()) * Quaternion::AngleAxis(spinAngle_, Vector3::right());
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

// --- the simulation side -----------------------------------------------------------------------

void PhysicsWorld::Impl::UpdateWheels() {
    for (auto& bp : bodies) {
        BodyEntry& be = *bp;
        if (be.wheels.empty() || !be.inWorld || be.kinematic) continue;
        btRigidBody* body = be.body.get();
        if (!body->isActive()) {
            bool driven = false;
            for (WheelCollider* w : be.wheels) driven = driven || w->motorTorque != 0.0f;
            if (!driven) continue;  // a parked car keeps its last contact state
            body->activate();
        }
        scratch.resize(be.wheels.size());
        int grounded = 0;
        // The wheels hang from one car: its rotation is worked out once for them all, and each
        // wheel's is that times its own, as Transform::rotation makes it.
        const Transform* mount = nullptr;
        Quaternion mountRotation;
        for (size_t i = 0; i < be.wheels.size(); ++i) {
            WheelCollider& w = *be.wheels[i];
            WheelScratch& s = scratch[i];
            s = WheelScratch{};
            const Transform& t = *w.transform();
            if (const Transform* parent = t.parent()) {
                if (parent != mount) {
                    mount = parent;
                    mountRotation = parent->rotation();
                }
                s.rotation = mountRotation * t.localRotation();
            } else {
                s.rotation = t.localRotation();
            }
            s.up = s.rotation * Vector3::up();
            const Vector3& up = s.up;
            const float r = std::max(w.radius, 0.01f);
            // The ray starts a radius above the mount so a wheel pressed into the ground still finds it.
            const Vector3 start = t.TransformPoint(w.center) + up * r;
            const float len = std::max(0.0f, w.suspensionDistance) + 2.0f * r;
            RaycastHit hit;
            const btCollisionObject* obj = nullptr;
            const int mask = Physics::GetLayerCollisionMask(w.gameObject()->layer());
            if (RayQuery(start, -up, len, mask, false, body, hit, &obj)) {
                s.hit = true;
                s.distance = hit.distance - r;  // from the mount
                s.point = hit.point;
                s.normal = hit.normal;
                s.ground = const_cast<btRigidBody*>(btRigidBody::upcast(obj));
                if (s.ground && s.ground->getInvMass() == 0.0f) s.ground = nullptr;
                s.part = static_cast<ColliderEntry*>(hit.collider ? hit.collider->entry_ : nullptr);
                ++grounded;
            }
        }
        for (size_t i = 0; i < be.wheels.size(); ++i) WheelForces(*be.wheels[i], be, scratch[i], grounded);
    }
}

void PhysicsWorld::Impl::WheelForces(WheelCollider& w, BodyEntry& be, const WheelScratch& s, int grounded) {
    btRigidBody* body = be.body.get();
    const float r = std::max(w.radius, 0.01f);
    const float travel = std::max(0.0f, w.suspensionDistance);
    // Nothing moves the wheel between its ray and its forces.
    const Quaternion rot = s.rotation;
    const Vector3 up = s.up;

    if (!s.hit) {
        w.grounded_ = false;
        w.compression_ = 0.0f;
        w.hit_ = WheelHit{};
        // Airborne: the wheel spins up under the motor and down under brakes and bearing drag.
        const float inertia = std::max(0.5f * std::max(w.mass, 0.1f) * r * r, 1e-3f);
        float omega = w.angularVelocity_ + w.motorTorque / inertia * dt;
        const float brake = std::max(0.0f, w.brakeTorque) / inertia * dt;
        omega = std::fabs(omega) <= brake ? 0.0f : omega - Mathf::Sign(omega) * brake;
        omega *= std::max(0.0f, 1.0f - w.wheelDampingRate * dt);
        w.angularVelocity_ = omega;
        w.spinAngle_ = Mathf::Repeat(w.spinAngle_ + omega * dt * Mathf::Rad2Deg, 360.0f);
        return;
    }

    const float rawCompression = travel + r - s.distance;
    const float bottomed = std::max(0.0f, rawCompression - travel);
    const float compression = Mathf::Clamp(rawCompression, 0.0f, travel);
    const btVector3 com = body->getCenterOfMassPosition();
    const btVector3 relP = ToBt(s.point) - com;
    Vector3 v = FromBt(body->getVelocityInLocalPoint(relP));
    if (s.ground) v -= FromBt(s.ground->getVelocityInLocalPoint(ToBt(s.point) - s.ground->getCenterOfMassPosition()));

    // Suspension: spring about the ride height, carrying the wheel's share of the weight there.
    const JointSpring& js = w.suspensionSpring;
    const float g = be.useGravity ? gravityMagnitude : 0.0f;
    const float rest = (1.0f - Mathf::Clamp01(js.targetPosition)) * travel;
    const float compressionSpeed = -Vector3::Dot(v, up);
    float load = js.spring * (compression - rest) + w.sprungMass_ * g + js.damper * compressionSpeed;
    // Past full travel a stiff bump stop takes over before the body touches down.
    load += bottomed * js.spring * 10.0f;
    load = std::max(0.0f, load);

    // Tyre frame on the ground plane.
    const Vector3 n = s.normal;
    uint32_t steerBits;
    std::memcpy(&steerBits, &w.steerAngle, sizeof steerBits);
    if (!w.steerKnown_ || steerBits != w.steerBits_) {
        w.steerKnown_ = true;
        w.steerBits_ = steerBits;
        w.steerForward_ = Quaternion::AngleAxis(w.steerAngle, Vector3::up()) * Vector3::forward();
    }
    Vector3 fwd = Vector3::ProjectOnPlane(rot * w.steerForward_, n).normalized();
    if (fwd.sqrMagnitude() == 0.0f) fwd = Vector3::ProjectOnPlane(rot * Vector3::forward(), n).normalized();
    const Vector3 side = Vector3::Cross(n, fwd);
    const float vLong = Vector3::Dot(v, fwd);
    const float vLat = Vector3::Dot(v, side);

    // The force that would cancel a velocity at the contact within this step, shared by the
    // wheels on the ground: tyres never push past standstill, so a parked car does not creep.
    auto stopForce = [&](const Vector3& dir, float speed) {
        const float denom = body->computeImpulseDenominator(ToBt(s.point), ToBt(dir));
        const float m = denom > 0.0f ? 1.0f / denom : 0.0f;
        return speed * m / (dt * static_cast<float>(std::max(grounded, 1)));
    };

    const float drive = w.motorTorque / r;
    const float resistMax = std::max(0.0f, w.brakeTorque) / r + std::max(0.0f, w.rollingResistance) * load;
    const float resist = Mathf::Clamp(-stopForce(fwd, vLong) - drive, -resistMax, resistMax);
    const float demandLong = drive + resist;

    const WheelFrictionCurve& fc = w.forwardFriction;
    const WheelFrictionCurve& sc = w.sidewaysFriction;
    const float slipTan = vLat / std::max(std::fabs(vLong), kSlipSpeedFloor);
    const float muS = std::max(0.0f, sc.extremumValue * sc.stiffness);
    const float muL = std::max(0.0f, fc.extremumValue * fc.stiffness);
    const float cornering = load * muS * std::fabs(slipTan) / std::max(sc.extremumSlip, 1e-4f);
    const float demandLat = -Mathf::Sign(vLat) * std::min(std::fabs(stopForce(side, vLat)), cornering);

    const float gripL = load * muL, gripS = load * muS;
    const float x = gripL > 0.0f ? demandLong / gripL : 0.0f;
    const float y = gripS > 0.0f ? demandLat / gripS : 0.0f;
    const float rho = std::sqrt(x * x + y * y);
    float fLong = gripL > 0.0f ? demandLong : 0.0f;
    float fLat = gripS > 0.0f ? demandLat : 0.0f;
    if (rho > 1.0f) {
        fLong = demandLong / rho * SlideFactor(fc, rho);
        fLat = demandLat / rho * SlideFactor(sc, rho);
    }

    const Vector3 tyre = fwd * fLong + side * fLat;
    body->applyForce(ToBt(n * load), relP);
    body->applyForce(ToBt(tyre), relP + ToBt(up * w.forceAppPointDistance));
    if (s.ground) {
        s.ground->applyForce(ToBt(-(n * load + tyre)), ToBt(s.point) - s.ground->getCenterOfMassPosition());
        s.ground->activate();
    }

    w.grounded_ = true;
    w.compression_ = compression;
    w.hit_.point = s.point;
    w.hit_.normal = n;
    w.hit_.forwardDir = fwd;
    w.hit_.sidewaysDir = side;
    w.hit_.force = load;
    w.hit_.forwardSlip = -x * fc.extremumSlip;
    w.hit_.sidewaysSlip = -y * sc.extremumSlip;
    w.hit_.collider = s.part ? s.part->collider : nullptr;

    // Spin follows the ground, plus whatever the slip says the tyre gains or loses on it.
    float omega = (vLong - w.hit_.forwardSlip * std::max(std::fabs(vLong), kSlipSpeedFloor)) / r;
    if (w.brakeTorque > 0.0f && omega * vLong < 0.0f) omega = 0.0f;
    w.angularVelocity_ = omega;
    w.spinAngle_ = Mathf::Repeat(w.spinAngle_ + omega * dt * Mathf::Rad2Deg, 360.0f);
}

}  // namespace rc
