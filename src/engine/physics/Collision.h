// What a contact callback receives: the other collider, its body and where the two touch.
#pragma once

#include <span>

#include "engine/core/Math.h"

namespace rc {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vector3 point;
    // Points away from the other collider, towards the receiver's.
    Vector3 normal;
    // Negative while the shapes overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Valid only during the callback that receives it.
class Collision {
public:
    // Velocity of the other body relative to the receiver's, taken before the step resolved the
    // contact: its magnitude is the impact speed.
    Vector3 relativeVelocity;
    // Total impulse the solver applied on the receiver in this step.
    Vector3 impulse;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    // The other rigidbody's object when there is one, else the other collider's.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    std::span<const ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

}  // namespace rc
