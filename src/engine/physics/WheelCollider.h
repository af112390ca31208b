// A ray-cast wheel: suspension spring and damper plus tyre forces, acting on its Rigidbody.
#pragma once

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace rc {

class Collider;
class PhysicsWorld;
class Rigidbody;

struct JointSpring {
    float spring = 35000.0f;  // N/m
    float damper = 4500.0f;   // N s/m
    // Ride height as a share of the travel: 1 rests fully extended, 0 fully compressed. The
    // spring carries the wheel's share of the body's weight at that point.
    float targetPosition = 0.5f;
};

// Grip against slip. The slip here is the tyre's demand against its grip scaled to the curve:
// up to extremumSlip the tyre holds (force as demanded, at most extremumValue x load); beyond it
// slides, with the coefficient falling to asymptoteValue at asymptoteSlip. stiffness scales
// both values (surface grip).
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
};

struct WheelHit {
    Vector3 point;
    Vector3 normal;
    Vector3 forwardDir;
    Vector3 sidewaysDir;
    // Load the suspension puts on the ground, newtons.
    float force = 0.0f;
    // Rolling direction: negative under drive (spinning), positive under braking (locking).
    float forwardSlip = 0.0f;
    // Positive when the contact slides to the wheel's right.
    float sidewaysSlip = 0.0f;
    Collider* collider = nullptr;
};

// Place it on a child of the car at the top of the suspension travel (the wheel centre at full
// compression); the suspension runs along the object's down axis, the tyre rolls along its
// forward axis. Forces act from the next physics step on.
class WheelCollider final : public Component {
public:
    ~WheelCollider() override;

    Vector3 center;
    float radius = 0.5f;
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring;
    // Wheel mass (kg): spin inertia while airborne.
    float mass = 20.0f;
    // Spin damping while airborne, 1/s.
    float wheelDampingRate = 0.25f;
    // Height above the contact where tyre forces act; raising it towards the centre of mass
    // reduces body roll.
    float forceAppPointDistance = 0.0f;
    // Rolling resistance coefficient (force = coefficient x load), also what stops a coasting car.
    float rollingResistance = 0.015f;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    // N m. Positive drives forward.
    float motorTorque = 0.0f;
    // N m, always slowing the wheel's rolling.
    float brakeTorque = 0.0f;
    // Degrees about the wheel's up axis; positive steers right.
    float steerAngle = 0.0f;

    bool isGrounded() const { return grounded_; }
    // Metres the suspension is pushed in, as of the last step: 0 fully extended .. suspensionDistance.
    float compression() const { return compression_; }
    // The wheel's centre as GetWorldPose places it, from its mount point (the transform's point
    // `center`) and the transform's up: the pose without its steered and spun rotation.
    Vector3 CentreBelow(const Vector3& mount, const Vector3& up) const {
        return mount - up * (std::max(0.0f, suspensionDistance) - compression_);
    }
    // Revolutions per minute, positive rolling forward.
    float rpm() const;
    // Share of the body's mass this wheel carries.
    float sprungMass() const { return sprungMass_; }
    Rigidbody* attachedRigidbody() const;

    // Pose for the visual wheel: centre on the suspension, steered and spun.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    bool GetGroundHit(WheelHit& hit) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    // Written by the world each step.
    WheelHit hit_;
    bool grounded_ = false;
    float compression_ = 0.0f;       // 0 fully extended .. suspensionDistance
    float angularVelocity_ = 0.0f;   // rad/s
    float spinAngle_ = 0.0f;         // degrees
    float sprungMass_ = 0.0f;
    // The wheel's forward turned by its steering, kept for the steer angle it was made from (the
    // angle's bits: -0 makes another turn than 0); a wheel held straight or steady reuses it.
    uint32_t steerBits_ = 0;
    bool steerKnown_ = false;
    Vector3 steerForward_;
};

}  // namespace rc
