// Inside of the physics module: the simulation library's objects and our records around them.
// Only the module's own sources include this; nothing outside sees the library's headers.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/physics/Broadphase.h"
#include "engine/physics/MeshRays.h"
#include "engine/physics/MeshTree.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RayGrid.h"
#include "engine/physics/TerrainShape.h"

namespace rc::physics_detail {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Sum of the local-pose versions from `t` up to (not including) `stop`: changes whenever any of
// those transforms is edited.
inline uint64_t ChainVersion(const Transform* t, const Transform* stop = nullptr) {
    uint64_t v = 0;
    for (; t && t != stop; t = t->parent()) v += t->version();
    return v;
}

// ChainVersion of a static collider's transform, watching each transform on the way up: their
// edits move Transform::watchedEpoch(), so that a step in which it did not move (nor the scale
// epoch) need not walk the chains again.
inline uint64_t WatchedChainVersion(const Transform* t) {
    uint64_t v = 0;
    for (; t; t = t->parent()) {
        t->Watch();
        v += t->version();
    }
    return v;
}

// The shape-defining values of a collider, compared each step to notice edits.
struct ShapeParams {
    Collider::Kind kind = Collider::Kind::Box;
    Vector3 center;
    Vector3 size;  // box size; sphere (r); capsule (r, height, direction)
    Vector3 scale;
    const void* data = nullptr;  // mesh or height samples
    size_t dataSize = 0;
    uint32_t revision = 0;
    int resolution = 0;
    bool operator==(const ShapeParams&) const = default;
};
// `scale`, when given, stands for the collider's lossyScale() (kept by the caller). Inline: every
// collider is compared each step.
inline ShapeParams Snapshot(const Collider& c, const Vector3* scale = nullptr) {
    ShapeParams p;
    p.kind = c.kind();
    p.scale = scale ? *scale : c.transform()->lossyScale();
    switch (c.kind()) {
        case Collider::Kind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            p.center = b.center;
            p.size = b.size;
            break;
        }
        case Collider::Kind::Sphere: {
            const auto& s = static_cast<const SphereCollider&>(c);
            p.center = s.center;
            p.size = {s.radius, 0, 0};
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            p.center = k.center;
            p.size = {k.radius, k.height, static_cast<float>(k.direction)};
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            p.data = m.sharedMesh.get();
            if (m.sharedMesh) {
                p.dataSize = m.sharedMesh->triangles.size() + (m.sharedMesh->vertices.size() << 32);
                p.revision = m.sharedMesh->version;
            }
            break;
        }
        case Collider::Kind::Terrain: {
            const auto& t = static_cast<const TerrainCollider&>(c);
            p.size = t.size;
            p.scale = Vector3::one();  // a terrain is sized by `size` alone
            p.data = t.heights.data();
            p.dataSize = t.heights.size();
            p.revision = t.revision;
            p.resolution = t.resolution;
            break;
        }
    }
    return p;
}

// What the step's edit check reads of one collider, one cache line apiece and in the order of the
// world's colliders. Read through the entries, a few hundred static colliders cost a chase from the
// entry to its collider, object and transform every step, with a cache miss at each link; here the
// links the check follows are at hand and the values it compares against are packed beside them.
// The shape values are those of the entry's `params` (Snapshot's, as of the last placement) but
// for the scale, which is compared once per scale epoch: together they tell an edit exactly when
// comparing a fresh Snapshot with `params` would.
struct alignas(64) ColliderWatch {
    Collider* collider = nullptr;
    const GameObject* object = nullptr;  // the collider's, whose layer and transform are read
    uint64_t poseVersion = ~0ull;        // ChainVersion of the transform as last set on the object
    Vector3 size;                        // params.size
    uint32_t revision = 0;               // params.revision
    union {
        Vector3 center;                  // params.center: box, sphere, capsule
        struct {
            const void* data;            // params.data and params.dataSize: mesh, terrain
            uint64_t dataSize;
        } samples;
    };
    int resolution = 0;                  // params.resolution
    Collider::Kind kind = Collider::Kind::Box;  // params.kind
    bool trigger = false;                // the entry's placedTrigger
    uint8_t layer = 0;                   // the entry's layer
    // The entry has a library object of its own; it follows a body.
    bool standalone : 1 = false;
    bool follower : 1 = false;
    // The entry's scale is the collider's lossyScale() as of the scale epoch last seen.
    bool scaleCurrent : 1 = false;
    // The params values no field of the collider stands for (the scale, and those its kind leaves
    // at their defaults) equal those a Snapshot would give now.
    bool restEqual : 1 = false;
    ColliderWatch() : samples{nullptr, 0} {}
};
static_assert(sizeof(ColliderWatch) == 64);

// Whether two vectors hold the same bits (so the same values; different bits may still be equal values).
[[gnu::always_inline]] inline bool SameBits(const Vector3& a, const Vector3& b) {
    uint64_t axy, bxy;
    uint32_t az, bz;
    std::memcpy(&axy, &a, sizeof axy);
    std::memcpy(&bxy, &b, sizeof bxy);
    std::memcpy(&az, reinterpret_cast<const char*>(&a) + sizeof axy, sizeof az);
    std::memcpy(&bz, reinterpret_cast<const char*>(&b) + sizeof bxy, sizeof bz);
    return ((axy ^ bxy) | (az ^ bz)) == 0;
}

// `a == b` for a watched value `b` that holds no NaN (restEqual is false for a watch that does):
// where the bits are the same, as they are but after an edit, one integer compare tells.
[[gnu::always_inline]] inline bool SameAsWatched(const Vector3& a, const Vector3& b) {
    return SameBits(a, b) || a == b;
}

// Whether the collider's shape fields still equal those of the watch, as `Snapshot(c) == params`
// compares them (float fields with ==, so that -0 equals 0), `restEqual` aside.
[[gnu::always_inline]] inline bool ShapeFieldsEqual(const Collider& c, const ColliderWatch& w) {
    if (c.kind() != w.kind) return false;
    switch (w.kind) {
        case Collider::Kind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            return SameAsWatched(b.center, w.center) && SameAsWatched(b.size, w.size);
        }
        case Collider::Kind::Sphere: {
            const auto& s = static_cast<const SphereCollider&>(c);
            return SameAsWatched(s.center, w.center) && s.radius == w.size.x;
        }
        case Collider::Kind::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            return SameAsWatched(k.center, w.center) && k.radius == w.size.x && k.height == w.size.y &&
                   static_cast<float>(k.direction) == w.size.z;
        }
        case Collider::Kind::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            const Mesh* mesh = m.sharedMesh.get();
            if (mesh != w.samples.data) return false;
            if (!mesh) return w.samples.dataSize == 0 && w.revision == 0;
            return mesh->triangles.size() + (mesh->vertices.size() << 32) == w.samples.dataSize && mesh->version == w.revision;
        }
        case Collider::Kind::Terrain: {
            const auto& t = static_cast<const TerrainCollider&>(c);
            return SameAsWatched(t.size, w.size) && t.heights.data() == w.samples.data &&
                   t.heights.size() == w.samples.dataSize && t.revision == w.revision && t.resolution == w.resolution;
        }
    }
    return false;
}

// Whether any layer of `a` collides with any layer of `b` under the Physics matrix.
bool LayersCollide(uint32_t a, uint32_t b);

enum class EntryKind : uint8_t { Body, Collider };
struct BodyEntry;

// What a collision object's user pointer leads to; the pair filter reads only this head.
struct ObjectEntry {
    EntryKind kind;
    bool trigger = false;
    bool dynamic = false;           // moved by the solver
    BodyEntry* owner = nullptr;     // the body this object moves with, itself for a body
    uint32_t layerBits = 0;         // layers of the colliders in the object
};

struct ColliderEntry : ObjectEntry {
    ColliderEntry() { kind = EntryKind::Collider; }
    Collider* collider = nullptr;
    ShapeParams params;
    std::unique_ptr<MeshTree> meshTree;  // a mesh shape's tree, which the shape does not own
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    MeshPtr meshHold;
    std::vector<float> heights;
    // A standalone mesh's ray index, made at its first ray (null if it cannot be made).
    std::unique_ptr<MeshRayIndex> meshRays;
    bool meshRaysTried = false;
    float volume = 0.0f;
    Vector3 halfExtents;  // of the shape in its own frame, for inertia
    // Standalone objects: static colliders and every trigger.
    std::unique_ptr<btCollisionObject> object;
    BodyEntry* attached = nullptr;   // the body it belongs to (as a part or a follower)
    bool placed = false;
    bool placedTrigger = false;
    int layer = 0;
    // The collider's lossyScale() as of the scale epoch its watch last saw (ColliderWatch::scaleCurrent).
    Vector3 scale;
    Vector3 terrainOffset;           // library frame centre relative to the object's corner
    size_t slot = 0;                 // in the world's `colliders` and `watches`
};

// Whether the params values that ShapeFieldsEqual reads no collider field for still equal those a
// Snapshot would give now: the scale (as the entry keeps it) and those the kind leaves at defaults.
// False too for params with a NaN among the values ShapeFieldsEqual compares, which no Snapshot equals.
inline bool RestEqual(const ColliderEntry& ce) {
    const ShapeParams& p = ce.params;
    const Collider::Kind kind = ce.collider->kind();
    const Vector3 scale = kind == Collider::Kind::Terrain ? Vector3::one() : ce.scale;
    if (!(scale == p.scale)) return false;
    // A NaN in the shape values never equals itself: such params are taken as edited at every step.
    if (!(p.center == p.center) || !(p.size == p.size)) return false;
    const bool noSamples = p.data == nullptr && p.dataSize == 0 && p.revision == 0 && p.resolution == 0;
    switch (kind) {
        case Collider::Kind::Box:
        case Collider::Kind::Capsule: return noSamples;
        case Collider::Kind::Sphere: return noSamples && p.size.y == 0.0f && p.size.z == 0.0f;
        case Collider::Kind::Mesh: return p.center == Vector3{} && p.size == Vector3{} && p.resolution == 0;
        case Collider::Kind::Terrain: return p.center == Vector3{};
    }
    return false;
}

struct BodyEntry : ObjectEntry {
    BodyEntry() { kind = EntryKind::Body; }
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::vector<ColliderEntry*> members;   // solid colliders of the body
    std::vector<ColliderEntry*> children;  // members with a shape, in compound child order
    std::vector<ColliderEntry*> triggers;  // trigger colliders that follow the body
    std::vector<WheelCollider*> wheels;
    std::vector<uint64_t> memberVersions;
    Vector3 com;                  // rigidbody-local
    btVector3 localInertia{1, 1, 1};  // of the dynamic body, from its last build
    uint64_t poseVersion = ~0ull; // transform versions the body last agreed with
    bool inWorld = false;
    bool dirty = true;
    // Values the library was last given.
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = true, kinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    // Kinematic target set by MovePosition/MoveRotation.
    bool hasTargetPos = false, hasTargetRot = false;
    Vector3 targetPos;
    Quaternion targetRot;
    bool writeBack = false;
    Vector3 preVelocity;  // before the step, for impact speeds
    float dampingDt = -1;
};

// One touching or overlapping collider pair of a step; `a` has the lower instance id.
struct PairRecord {
    Collider* a = nullptr;
    Collider* b = nullptr;
    uint64_t idA = 0, idB = 0;
    bool trigger = false;
    uint32_t first = 0;  // into the contact buffer: count points seen from a, then from b
    uint32_t count = 0;
    Vector3 relativeVelocity;  // of b relative to a
    Vector3 impulseOnA;
    bool operator<(const PairRecord& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
};

enum class EventType : uint8_t { Enter, Stay, Exit };
struct PairEvent {
    EventType type;
    PairRecord pair;
};

// One wheel's ray result between the ray pass and the force pass.
struct WheelScratch {
    Quaternion rotation;  // the wheel's, as its ray was cast
    Vector3 up;           // rotation * up
    bool hit = false;
    float distance = 0;
    Vector3 point, normal;
    btRigidBody* ground = nullptr;
    ColliderEntry* part = nullptr;
};

struct RawManifold {
    ColliderEntry* a;
    ColliderEntry* b;
    const btPersistentManifold* manifold;
    bool swapped;  // a is the manifold's second object
    int order;
};

}  // namespace rc::physics_detail

namespace rc {

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& w);
    ~Impl();

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    physics_detail::FixedGridBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;
    btSphereShape sweepSphere{0.5f};
    // Told of every object added to or removed from the library's world and of every static move.
    physics_detail::RayGrid rayGrid;

    std::vector<std::unique_ptr<physics_detail::ColliderEntry>> colliders;
    // One per collider, in the same order: what the step's edit check reads.
    std::vector<physics_detail::ColliderWatch> watches;
    // Slots of removed colliders, left empty until CloseHoles(): a scene that hides a thousand
    // colliders at once then shifts the arrays once rather than once a collider.
    size_t colliderHoles = 0;
    // The scale epoch the watches' `scaleCurrent` flags refer to.
    uint64_t watchedScaleEpoch = ~0ull;
    uint64_t watchedPoseEpoch = ~0ull;   // Transform::watchedEpoch() as of the last step's checks
    uint64_t watchedLayerEpoch = ~0ull;  // GameObject::layerEpoch() as of the last step's checks
    // The live watches by the check a quiet step gives them (see PrepareStep), in slot order, made
    // again after any watch has changed. A box's or a mesh's is a copy of what its check reads,
    // packed, for those whose scale and other values are as their watch holds them (the rest take
    // the general check).
    struct BoxWatch {
        const BoxCollider* collider;
        uint32_t slot;
        bool trigger;
        Vector3 center, size;
    };
    std::vector<BoxWatch> boxWatches;
    // A mesh collider's likewise, for one with a mesh: the mesh and its sizes and version as watched.
    struct MeshWatch {
        const MeshCollider* collider;
        const Mesh* mesh;
        uint64_t dataSize;
        uint32_t revision;
        uint32_t slot;
        bool trigger;
    };
    std::vector<MeshWatch> meshWatches;
    std::vector<uint32_t> otherWatches, followerWatches;
    std::vector<uint32_t> watchSuspects;  // a quiet step's watches that take the full check
    bool watchListsDirty = true;
    // Entries of removed colliders, cleared and kept for the next ones: objects shown and hidden
    // by distance come and go every second, and their colliders with them.
    std::vector<std::unique_ptr<physics_detail::ColliderEntry>> spareColliders;
    std::vector<std::unique_ptr<physics_detail::BodyEntry>> bodies;
    std::vector<WheelCollider*> wheels;
    bool structureDirty = true;
    // Bumped when a body joins or leaves; with Transform::scaleEpoch() it tells Resolve whether
    // any collider may have changed body since its last full pass.
    uint64_t bodiesVersion = 0, resolvedBodiesVersion = ~0ull, resolvedScaleEpoch = ~0ull;
    bool wheelsAdded = false;
    uint32_t matrixVersion = ~0u;
    Vector3 gravity{0, -1000, 0};
    float gravityMagnitude = 1000;  // gravity.magnitude(), made when gravity is taken in
    int steps = 0;
    float dt = 0.02f;

    std::vector<physics_detail::RawManifold> raw;
    std::vector<physics_detail::PairRecord> current, previous;
    std::vector<ContactPoint> contactBuffer;
    std::vector<physics_detail::PairEvent> events;
    std::vector<physics_detail::WheelScratch> scratch;
    std::vector<btCollisionObject*> movers;      // the objects the step's bounds pass updates

    // Registration from the components.
    void Add(Collider& c);
    void Remove(Collider& c, bool deliverExits = true);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void Add(WheelCollider& w);
    void Remove(WheelCollider& w);

    // Structure: which colliders make which body.
    void Resolve();
    // Drops the empty slots removed colliders leave, keeping the others' order. Every pass over
    // `colliders` or `watches` comes after it.
    void CloseHoles();
    physics_detail::BodyEntry* FindBody(const Component& c);
    std::vector<const GameObject*> bodyObjects;  // of `bodies`, sorted, as of bodyObjectsVersion
    uint64_t bodyObjectsVersion = ~0ull;
    void Place(physics_detail::ColliderEntry& ce);
    // Brings the entry's watch up to date after a change of its params, trigger flag, layer or object.
    void Rewatch(physics_detail::ColliderEntry& ce);
    void RebuildWatchLists();
    void Unplace(physics_detail::ColliderEntry& ce);
    bool BuildShape(physics_detail::ColliderEntry& ce);
    void RebuildBody(physics_detail::BodyEntry& be);
    void AddStandalone(physics_detail::ColliderEntry& ce);
    void SetStandalonePose(physics_detail::ColliderEntry& ce);
    void UpdateBodyLayerBits(physics_detail::BodyEntry& be);
    void RefilterObject(btCollisionObject* obj);

    // The step.
    void Step(float fixedDt);
    // With `stepping` false only edits are taken in; kinematic targets wait for the step.
    void PrepareStep(bool stepping);
    void ApplyBodySettings(physics_detail::BodyEntry& be);
    void SwitchKinematic(physics_detail::BodyEntry& be);
    void SyncBodyFromTransform(physics_detail::BodyEntry& be, bool consumeTargets);
    void UpdateWheels();
    void WheelForces(WheelCollider& w, physics_detail::BodyEntry& be, const physics_detail::WheelScratch& s, int grounded);
    void WriteBack();
    void GatherPairs();
    void Dispatch();
    void DeliverExitsOf(Collider& c);
    void Deliver(physics_detail::PairEvent& ev);

    // Queries.
    bool RayQuery(const Vector3& from, const Vector3& dir, float maxDistance, int mask, bool hitTriggers,
                  const btCollisionObject* ignore, RaycastHit& hit, const btCollisionObject** hitObject);
    bool SweepQuery(const Vector3& from, float radius, const Vector3& dir, float maxDistance, int mask,
                    bool hitTriggers, RaycastHit& hit);
};

}  // namespace rc
