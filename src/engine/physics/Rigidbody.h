// A simulated body: moves its object under forces, gravity and contacts.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace rc {

class PhysicsWorld;
namespace physics_detail {
struct BodyEntry;
}

enum class ForceMode : uint8_t {
    Force,           // newtons, spread over the next step
    Acceleration,    // m/s^2 regardless of mass, over the next step
    Impulse,         // N s, at once
    VelocityChange,  // m/s regardless of mass, at once
};

enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints f) { return (set & f) == f; }

// The solid colliders on this object and its children (down to the next Rigidbody) make up the
// body's shape. The tuning fields are read at every step.
class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float mass = 1.0f;
    // Linear and angular drag in 1/s: each step velocity is divided by (1 + drag * dt).
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    // Moved only by its transform and MovePosition/MoveRotation; pushes dynamic bodies.
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    // Spin is capped to this many radians per second.
    float maxAngularVelocity = 7.0f;

    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    // World-space, radians per second.
    Vector3 angularVelocity() const;
    void setAngularVelocity(const Vector3& w);

    // In the object's local space. Until set, the volume-weighted centre of the colliders.
    Vector3 centerOfMass() const;
    void setCenterOfMass(const Vector3& local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    // The body's pose as the simulation holds it (the transform's after each step).
    Vector3 position() const;
    Quaternion rotation() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& localForce, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& localTorque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);

    // Velocity of a world point carried by the body.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;
    Vector3 GetRelativePointVelocity(const Vector3& localPoint) const;

    // Kinematic bodies travel there during the next step (pushing what they meet); dynamic ones
    // are placed there at once.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyEntry* entry_ = nullptr;
    // Kept while no world simulates the body.
    Vector3 velocity_;
    Vector3 angularVelocity_;
    Vector3 centerOfMass_;
    bool centerOfMassSet_ = false;
};

}  // namespace rc
