// Rigid-body physics for scene objects: bodies, colliders, wheels, contacts, ray and sphere casts, layers.
//
// Game code includes this header only. A PhysicsWorld registered with the Runtime steps once per
// fixed step; the static Physics facade queries the current world. Bullet stays inside the module.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace rc {

class Transform;

// Whether a query reports trigger colliders; UseGlobal follows Physics::queriesHitTriggers.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// A set of layers (bit i = layer i), converting to and from int like a plain mask.
struct LayerMask {
    int value = 0;
    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }

    // Mask of the named layers; unknown names are skipped.
    static int GetMask(std::initializer_list<std::string_view> names);
    // -1 for a name no layer carries.
    static int NameToLayer(std::string_view name);
    // Empty for an unnamed or out-of-range layer.
    static std::string_view LayerToName(int layer);
    // Content names its own layers (8 "Player", ...); names longer than 31 characters are cut.
    static void SetLayerName(int layer, std::string_view name);
};

// What a ray or sphere cast hit. The pointers are valid until objects are next removed.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    // The rigidbody's transform when the collider belongs to one, else the collider's.
    Transform* transform = nullptr;
    // Triangle of a mesh or terrain collider, -1 for primitives.
    int triangleIndex = -1;
};

class Physics {
public:
    static inline Vector3 gravity{0.0f, -9.81f, 0.0f};
    static inline bool queriesHitTriggers = true;

    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = -1;

    // Closest hit along the ray within maxDistance; direction need not be unit length.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = INFINITY, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = INFINITY,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Sweeps a sphere of `radius` from origin along direction; hit.distance is how far its centre
    // travelled. Colliders the sphere already overlaps at the origin are not reported.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = INFINITY, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // The 32 x 32 layer collision matrix; every pair collides until told otherwise.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // Layers that `layer` collides with, as a mask.
    static int GetLayerCollisionMask(int layer);

    // Pushes transform edits made since the last step into the current world now (steps do this
    // themselves; queries between steps may want it after teleports).
    static void SyncTransforms();

    // Gravity, trigger queries, the collision matrix and layer names back to their start values.
    static void Reset();

    // Bumped on each matrix change, so worlds can refilter their pairs.
    static uint32_t layerMatrixVersion();
};

}  // namespace rc
