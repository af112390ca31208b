// Collision shapes attached to scene objects; solid ones on a Rigidbody's tree form its body.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"

namespace rc {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderEntry;
}

// Base of every collider. The object's layer decides what it collides with (Physics layer matrix).
// Shape fields may be changed at any time; the world notices at its next step.
class Collider : public Component {
    // First, so that the kind and the trigger flag sit right before a kind's own fields: the
    // physics step reads them together for every collider.
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderEntry* entry_ = nullptr;

public:
    ~Collider() override;

    // The nearest enabled Rigidbody on this object or its parents; null for a static collider.
    Rigidbody* attachedRigidbody() const;

    enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh, Terrain };
    Kind kind() const { return kind_; }

protected:
    explicit Collider(Kind k) : kind_(k) {}
    void OnEnable() final;
    void OnDisable() final;

private:
    Kind kind_;

public:
    // A trigger reports overlaps (OnTrigger*) and never pushes anything.
    bool isTrigger = false;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vector3 center;
    Vector3 size = Vector3::one();
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    Vector3 center;
    float radius = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    Vector3 center;
    float radius = 0.5f;
    // Full length including both caps.
    float height = 2.0f;
    // Axis of the capsule: 0 x, 1 y, 2 z.
    int direction = 1;
};

// A static triangle mesh (or one on a kinematic body); on a dynamic body it is left out.
// After editing the mesh arrays, bump Mesh::version so the collider rebuilds.
class MeshCollider final : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}
    MeshPtr sharedMesh;
};

// A height field: `resolution` x `resolution` samples in 0..1, row by row along z, each row
// along x (heights[z * resolution + x]). The object's position is the corner at sample (0, 0);
// `size` is the extent in x and z and the height of a sample valued 1. The field is static.
class TerrainCollider final : public Collider {
public:
    TerrainCollider() : Collider(Kind::Terrain) {}
    int resolution = 0;
    Vector3 size{100.0f, 10.0f, 100.0f};
    std::vector<float> heights;
    // Call after changing values inside `heights` (replacing the vector is noticed by itself).
    void HeightsChanged() { ++revision; }
    uint32_t revision = 0;
};

}  // namespace rc
