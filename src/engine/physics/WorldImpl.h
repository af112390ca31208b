// Inside of the physics module: the simulation library's objects and our records around them.
// Only the module's own sources include this; nothing outside sees the library's headers.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/physics/MeshRays.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RayGrid.h"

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
    uint64_t poseVersion = ~0ull;
    // The collider's lossyScale() as of Transform::scaleEpoch() == scaleEpoch.
    Vector3 scale;
    uint64_t scaleEpoch = ~0ull;
    Vector3 terrainOffset;           // library frame centre relative to the object's corner
};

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
    float gravityLength = -1;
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
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;
    btSphereShape sweepSphere{0.5f};
    // Told of every object added to or removed from the library's world and of every static move.
    physics_detail::RayGrid rayGrid;

    std::vector<std::unique_ptr<physics_detail::ColliderEntry>> colliders;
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
    int steps = 0;
    float dt = 0.02f;

    std::vector<physics_detail::RawManifold> raw;
    std::vector<physics_detail::PairRecord> current, previous;
    std::vector<ContactPoint> contactBuffer;
    std::vector<physics_detail::PairEvent> events;
    std::vector<physics_detail::WheelScratch> scratch;
    std::vector<btCollisionObject*> rayObjects;  // a ray's candidates in the walk order

    // Registration from the components.
    void Add(Collider& c);
    void Remove(Collider& c, bool deliverExits = true);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void Add(WheelCollider& w);
    void Remove(WheelCollider& w);

    // Structure: which colliders make which body.
    void Resolve();
    physics_detail::BodyEntry* FindBody(const Component& c);
    std::vector<const GameObject*> bodyObjects;  // of `bodies`, sorted, as of bodyObjectsVersion
    uint64_t bodyObjectsVersion = ~0ull;
    void Place(physics_detail::ColliderEntry& ce);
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
