#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include "engine/core/GameObject.h"
#include "engine/physics/WorldImpl.h"

namespace rc {

using namespace physics_detail;

namespace {

std::array<uint32_t, 32> gCollides = [] {
    std::array<uint32_t, 32> a{};
    a.fill(~0u);
    return a;
}();
uint32_t gMatrixVersion = 0;

std::array<std::string, 32> DefaultLayerNames() {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
}
std::array<std::string, 32> gLayerNames = DefaultLayerNames();

bool ValidLayer(int l) { return l >= 0 && l < 32; }

bool HitsTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

// Longer rays lose the library's float precision for no gain in a world a few kilometres wide.
constexpr float kMaxQueryDistance = 1.0e5f;

ColliderEntry* PartOfHit(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
    auto* e = static_cast<ObjectEntry*>(o->getUserPointer());
    if (!e) return nullptr;
    if (e->kind == EntryKind::Collider) return static_cast<ColliderEntry*>(e);
    auto* be = static_cast<BodyEntry*>(e);
    const int idx = info ? info->m_triangleIndex : -1;
    if (idx >= 0 && static_cast<size_t>(idx) < be->children.size()) return be->children[static_cast<size_t>(idx)];
    return be->children.size() == 1 ? be->children[0] : nullptr;
}

// A static collider of its own: filed in the ray grid, which is built again whenever one moves.
bool FixedInGrid(const btCollisionObject* o) {
    const ObjectEntry* e = static_cast<const ObjectEntry*>(o->getUserPointer());
    return e && e->kind == EntryKind::Collider && !static_cast<const ColliderEntry*>(e)->attached;
}

bool ObjectPasses(const btCollisionObject* o, uint32_t mask, bool triggers, const btCollisionObject* ignore) {
    if (o == ignore) return false;
    auto* e = static_cast<ObjectEntry*>(o->getUserPointer());
    if (!e) return false;
    if (e->trigger && !triggers) return false;
    return (e->layerBits & mask) != 0;
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
    uint32_t mask = 0;
    bool triggers = false;
    const btCollisionObject* ignore = nullptr;
    ColliderEntry* part = nullptr;
    btVector3 normal{0, 1, 0};
    int triangle = -1;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers, ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderEntry* ce = PartOfHit(r.m_collisionObject, r.m_localShapeInfo);
        if (!ce || !((1u << ce->layer) & mask) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        part = ce;
        normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const bool triangles = ce->params.kind == Collider::Kind::Mesh || ce->params.kind == Collider::Kind::Terrain;
        triangle = triangles && ce->object.get() == r.m_collisionObject && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    uint32_t mask = 0;
    bool triggers = false;
    const btCollisionObject* object = nullptr;
    ColliderEntry* part = nullptr;
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
    int triangle = -1;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ObjectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers, nullptr);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        ColliderEntry* ce = PartOfHit(r.m_hitCollisionObject, r.m_localShapeInfo);
        if (!ce || !((1u << ce->layer) & mask) || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        object = r.m_hitCollisionObject;
        part = ce;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        point = r.m_hitPointLocal;
        const bool triangles = ce->params.kind == Collider::Kind::Mesh || ce->params.kind == Collider::Kind::Terrain;
        triangle = triangles && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

// Whether a ray from `a` to `b` certainly stays above every triangle of a terrain up to `fraction`
// of its length, so that the library's test of the terrain could report no hit there. Reads the
// height samples under the ray's ground track, with a margin far beyond the triangle test's
// tolerance and the rounding of the terrain's placement; false whenever it cannot tell cheaply.
bool TerrainBelowRay(const ColliderEntry& ce, const btCollisionObject& o, const btVector3& a, const btVector3& b,
                     btScalar fraction) {
    const int res = ce.params.resolution;
    if (ce.params.kind != Collider::Kind::Terrain || res < 2 || ce.heights.size() < static_cast<size_t>(res) * static_cast<size_t>(res))
        return false;
    const btTransform& pose = o.getWorldTransform();
    const btMatrix3x3& m = pose.getBasis();
    // Unturned: each row the identity's, bit for bit (a row with a negative zero is turned down
    // and the terrain tested, which gives the same answer at a higher cost).
    static constexpr btScalar kRows[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (std::memcmp(&m[0], kRows[0], sizeof kRows[0]) != 0 || std::memcmp(&m[1], kRows[1], sizeof kRows[1]) != 0 ||
        std::memcmp(&m[2], kRows[2], sizeof kRows[2]) != 0)
        return false;
    const btVector3 end = a + (b - a) * fraction;
    const btVector3 corner = pose.getOrigin() - ToBt(ce.terrainOffset);  // sample (0, 0) at height 0
    const float sx = std::fabs(ce.params.size.x) / static_cast<float>(res - 1);
    const float sz = std::fabs(ce.params.size.z) / static_cast<float>(res - 1);
    if (!(sx > 0.0f) || !(sz > 0.0f)) return false;
    constexpr float kReach = 0.1f;  // metres around the ground track: far beyond the triangle test's tolerance
    // The samples from floor(lo) to ceil(hi) in grid steps, clamped to the grid. For a coordinate
    // of a sane size the rounding is the truncation, one step down (up) where it went the wrong
    // way: the same whole number as std::floor (std::ceil) gives, in fewer instructions.
    auto range = [res](float lo, float hi, float origin, float step, int& i0, int& i1) {
        const float u = (lo - kReach - origin) / step, v = (hi + kReach - origin) / step;
        constexpr float kSane = 1.0e7f;  // whole numbers up to here are exact floats
        if (std::fabs(u) < kSane && std::fabs(v) < kSane) {
            int f = static_cast<int>(u), c = static_cast<int>(v);
            f -= static_cast<float>(f) > u ? 1 : 0;
            c += static_cast<float>(c) < v ? 1 : 0;
            i0 = std::clamp(f, 0, res - 1);
            i1 = std::clamp(c, 0, res - 1);
            return;
        }
        i0 = std::clamp(static_cast<int>(std::floor(u)), 0, res - 1);
        i1 = std::clamp(static_cast<int>(std::ceil(v)), 0, res - 1);
    };
    int i0, i1, j0, j1;
    range(std::min(a.x(), end.x()), std::max(a.x(), end.x()), corner.x(), sx, i0, i1);
    range(std::min(a.z(), end.z()), std::max(a.z(), end.z()), corner.z(), sz, j0, j1);
    if ((i1 - i0 + 1) * (j1 - j0 + 1) > 64) return false;
    float top = -BT_LARGE_FLOAT;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) top = std::max(top, ce.heights[static_cast<size_t>(j) * static_cast<size_t>(res) + static_cast<size_t>(i)]);
    constexpr float kMargin = 0.2f;  // beyond what the edge tolerance allows on a cliff-steep triangle
    return std::min(a.y(), end.y()) > corner.y() + top + kMargin;
}

// A ray that starts inside a convex part never hits it: the library's ray cast finds no
// separating direction from a start point within the shape and reports nothing. The start must lie
// deeper than the rounding of the part's placement can blur (millimetres across a few kilometres).
bool StartsDeepInside(const btBoxShape& box, const btTransform& pose, const btVector3& point) {
    constexpr btScalar kDepth = 0.05f;
    const btVector3 local = pose.invXform(point);
    const btVector3 half = box.getHalfExtentsWithMargin();
    return std::fabs(local.x()) < half.x() - kDepth && std::fabs(local.y()) < half.y() - kDepth &&
           std::fabs(local.z()) < half.z() - kDepth;
}

// The library's ray test of a compound without a child tree, part by part in child order, less the
// box parts the ray starts deep inside (those report nothing there either). A driver's look-ahead
// rays start inside its own hull.
void CompoundRayTest(const btTransform& from, const btTransform& to, const btCollisionObject* o,
                     btCollisionWorld::RayResultCallback& result) {
    // Tells the caller which part was hit, as the library's own compound walk does.
    struct PartHits final : btCollisionWorld::RayResultCallback {
        PartHits(int part, btCollisionWorld::RayResultCallback* user) : user_(user), part_(part) {
            m_closestHitFraction = user->m_closestHitFraction;
            m_flags = user->m_flags;
        }
        bool needsCollision(btBroadphaseProxy* p) const override { return user_->needsCollision(p); }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            btCollisionWorld::LocalShapeInfo info;
            info.m_shapePart = -1;
            info.m_triangleIndex = part_;
            if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
            const btScalar got = user_->addSingleResult(r, normalInWorldSpace);
            m_closestHitFraction = user_->m_closestHitFraction;
            return got;
        }
        btCollisionWorld::RayResultCallback* user_;
        int part_;
    };
    const auto& compound = static_cast<const btCompoundShape&>(*o->getCollisionShape());
    const btTransform& pose = o->getWorldTransform();
    for (int i = 0, n = compound.getNumChildShapes(); i < n; ++i) {
        const btCollisionShape* child = compound.getChildShape(i);
        const btTransform childPose = pose * compound.getChildTransform(i);
        if (child->getShapeType() == BOX_SHAPE_PROXYTYPE &&
            StartsDeepInside(static_cast<const btBoxShape&>(*child), childPose, from.getOrigin()))
            continue;
        const btCollisionObjectWrapper wrap(nullptr, child, o, childPose, -1, i);
        PartHits hits(i, &result);
        btCollisionWorld::rayTestSingleInternal(from, to, &wrap, hits);
    }
}

void FillHit(RaycastHit& hit, ColliderEntry* ce, const Vector3& point, const btVector3& normal, float distance, int triangle) {
    hit.point = point;
    hit.normal = FromBt(normal).normalized();
    hit.distance = distance;
    hit.collider = ce->collider;
    hit.rigidbody = ce->attached ? ce->attached->rb : nullptr;
    hit.transform = hit.rigidbody ? hit.rigidbody->transform() : ce->collider->transform();
    hit.triangleIndex = triangle;
}

}  // namespace

// --- queries -----------------------------------------------------------------------------------

bool PhysicsWorld::Impl::RayQuery(const Vector3& from, const Vector3& dir, float maxDistance, int mask, bool hitTriggers,
                                  const btCollisionObject* ignore, RaycastHit& hit, const btCollisionObject** hitObject) {
    const Vector3 d = dir.normalized();
    if (d.sqrMagnitude() == 0.0f || !(maxDistance > 0.0f)) return false;
    const float len = std::min(maxDistance, kMaxQueryDistance);
    const btVector3 a = ToBt(from), b = ToBt(from + d * len);
    RayCallback cb;
    cb.mask = static_cast<uint32_t>(mask);
    cb.triggers = hitTriggers;
    cb.ignore = ignore;
    // What the library's own rayTest does for each object its broadphase finds under the ray. Its
    // unturned poses: the basis the identity quaternion makes is the identity matrix, bit for bit.
    const btMatrix3x3 unturned(1, 0, 0, 0, 1, 0, 0, 0, 1);
    const btTransform fromPose(unturned, a), toPose(unturned, b);
    auto accept = [&](const btCollisionObject* o) { return ObjectPasses(o, cb.mask, cb.triggers, cb.ignore); };
    const RayGrid::Filter filter{cb.mask, cb.triggers, cb.ignore};
    const size_t count = rayGrid.Collect(*world, a, b, filter, FixedInGrid, accept);
    auto test = [&](btCollisionObject* o) {
        if (o->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            auto* e = static_cast<ObjectEntry*>(o->getUserPointer());
            if (e && e->kind == EntryKind::Collider) {
                auto* ce = static_cast<ColliderEntry*>(e);
                if (!ce->meshRaysTried && ce->shape.get() == o->getCollisionShape()) {
                    ce->meshRaysTried = true;
                    ce->meshRays = MeshRayIndex::Build(static_cast<btBvhTriangleMeshShape&>(*ce->shape));
                }
                if (ce->meshRays && ce->meshRays->RayTest(a, b, o, cb)) return;
            }
        }
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE && !static_cast<const btCompoundShape*>(shape)->getDynamicAabbTree()) {
            CompoundRayTest(fromPose, toPose, o, cb);
            return;
        }
        btCollisionWorld::rayTestSingle(fromPose, toPose, o, shape, o->getWorldTransform(), cb);
    };
    auto isTerrain = [](const btCollisionObject* o) { return o->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE; };
    // The objects are tested in the walk's order (of two hits at the same distance the first one
    // wins, and a hit at the very start ends the walk), but the terrain last: under a road it lies
    // below the road's hit, and a ray that stays above it up to the best hit so far needs no test
    // of it at all. Its place in the walk order still decides a tie, as it would have had it been
    // tested in turn: `winsTies()` tells whether the best hit so far was found after it.
    auto terrainLast = [&](btCollisionObject* terrain, auto winsTies) {
        const btScalar best = cb.m_closestHitFraction;
        const auto* ce = static_cast<const ColliderEntry*>(static_cast<ObjectEntry*>(terrain->getUserPointer()));
        if (TerrainBelowRay(*ce, *terrain, a, b, best)) return;
        // Tested in turn it would have won a tie with anything found after it.
        if (cb.part && winsTies()) cb.m_closestHitFraction = std::nextafter(best, btScalar(2));
        const btCollisionObject* before = cb.m_collisionObject;
        test(terrain);
        if (cb.m_collisionObject == before) cb.m_closestHitFraction = best;
    };
    size_t terrains = 0, terrainAt = count;
    for (size_t i = 0; i < count; ++i)
        if (isTerrain(rayGrid.FoundObject(i))) {
            ++terrains;
            terrainAt = i;
        }
    if (terrains == 1) {
        // The usual case: the terrain's place among the others is read only where it tells (most
        // rays end above it), and the others are put in order among themselves.
        rayGrid.SetAside(terrainAt);
        const size_t others = count - 1, terrain = others;
        rayGrid.Sort(*world, others);
        size_t stop = others;  // the object whose hit at the start ended the walk
        for (size_t i = 0; i < others && stop == others; ++i) {
            test(rayGrid.FoundObject(i));
            if (cb.m_closestHitFraction == 0.0f) stop = i;
        }
        // The walk came to the terrain unless it ended before it.
        if (stop == others || rayGrid.Before(*world, terrain, stop)) {
            terrainLast(rayGrid.FoundObject(terrain), [&] {
                for (size_t i = 0; i < others; ++i)
                    if (rayGrid.FoundObject(i) == cb.m_collisionObject) return rayGrid.Before(*world, terrain, i);
                return true;
            });
        }
    } else {
        rayGrid.Sort(*world, count);
        terrainAt = count;
        for (size_t i = 0; i < count; ++i) {
            if (cb.m_closestHitFraction == 0.0f) break;
            btCollisionObject* o = rayGrid.FoundObject(i);
            if (terrainAt == count && isTerrain(o)) {
                terrainAt = i;
                continue;
            }
            test(o);
        }
        if (terrainAt < count) {
            terrainLast(rayGrid.FoundObject(terrainAt), [&] {
                for (size_t i = 0; i < count; ++i)
                    if (rayGrid.FoundObject(i) == cb.m_collisionObject) return i > terrainAt;
                return true;
            });
        }
    }
    if (!cb.part) return false;
    const float dist = cb.m_closestHitFraction * len;
    FillHit(hit, cb.part, from + d * dist, cb.normal, dist, cb.triangle);
    if (hitObject) *hitObject = cb.m_collisionObject;
    return true;
}

bool PhysicsWorld::Impl::SweepQuery(const Vector3& from, float radius, const Vector3& dir, float maxDistance, int mask,
                                    bool hitTriggers, RaycastHit& hit) {
    const Vector3 d = dir.normalized();
    if (d.sqrMagnitude() == 0.0f || !(maxDistance > 0.0f) || !(radius > 0.0f)) return false;
    const float len = std::min(maxDistance, kMaxQueryDistance);
    sweepSphere.setUnscaledRadius(radius);
    SweepCallback cb;
    cb.mask = static_cast<uint32_t>(mask);
    cb.triggers = hitTriggers;
    const btTransform a(btQuaternion::getIdentity(), ToBt(from));
    const btTransform b(btQuaternion::getIdentity(), ToBt(from + d * len));
    // What the library's convexSweepTest does, with the objects under the sweep found through the
    // ray grid: the shape's box as it takes it, then each object its broadphase walk would meet.
    btVector3 castMin, castMax;
    {
        btVector3 linVel, angVel;
        btTransformUtil::calculateVelocity(a, b, 1.0f, linVel, angVel);
        btTransform r;
        r.setIdentity();
        r.setRotation(a.getRotation());
        sweepSphere.calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1.0f, castMin, castMax);
    }
    auto accept = [&](const btCollisionObject* o) { return ObjectPasses(o, cb.mask, cb.triggers, nullptr); };
    rayGrid.Sweep(*world, a.getOrigin(), b.getOrigin(), castMin, castMax, FixedInGrid, accept, [&](btCollisionObject* o) {
        if (cb.m_closestHitFraction == 0.0f) return false;
        btCollisionWorld::objectQuerySingle(&sweepSphere, a, b, o, o->getCollisionShape(), o->getWorldTransform(), cb, 0.0f);
        return true;
    });
    if (!cb.part) return false;
    const float dist = cb.m_closestHitFraction * len;
    FillHit(hit, cb.part, FromBt(cb.point), cb.normal, dist, cb.triangle);
    return true;
}

// --- the facade --------------------------------------------------------------------------------

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return false;
    w->impl().Resolve();
    return w->impl().RayQuery(origin, direction, maxDistance, layerMask, HitsTriggers(triggers), nullptr, hit, nullptr);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask, QueryTriggerInteraction triggers) {
    const Vector3 d = end - start;
    return Raycast(start, d, hit, d.magnitude(), layerMask, triggers);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) return false;
    w->impl().Resolve();
    return w->impl().SweepQuery(origin, radius, direction, maxDistance, layerMask, HitsTriggers(triggers), hit);
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return;
    const uint32_t b1 = 1u << layer1, b2 = 1u << layer2;
    const auto a = static_cast<size_t>(layer1), b = static_cast<size_t>(layer2);
    const uint32_t before1 = gCollides[a], before2 = gCollides[b];
    if (ignore) {
        gCollides[a] &= ~b2;
        gCollides[b] &= ~b1;
    } else {
        gCollides[a] |= b2;
        gCollides[b] |= b1;
    }
    if (gCollides[a] != before1 || gCollides[b] != before2) ++gMatrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    if (!ValidLayer(layer1) || !ValidLayer(layer2)) return false;
    return (gCollides[static_cast<size_t>(layer1)] & (1u << layer2)) == 0;
}

int Physics::GetLayerCollisionMask(int layer) {
    return ValidLayer(layer) ? static_cast<int>(gCollides[static_cast<size_t>(layer)]) : 0;
}

uint32_t Physics::layerMatrixVersion() { return gMatrixVersion; }

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

void Physics::Reset() {
    gravity = Vector3{0.0f, -9.81f, 0.0f};
    queriesHitTriggers = true;
    bool changed = false;
    for (uint32_t& m : gCollides) {
        changed = changed || m != ~0u;
        m = ~0u;
    }
    if (changed) ++gMatrixVersion;
    gLayerNames = DefaultLayerNames();
}

// --- layers ------------------------------------------------------------------------------------

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1 << l;
    return mask;
}

int LayerMask::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    for (size_t i = 0; i < gLayerNames.size(); ++i)
        if (gLayerNames[i] == name) return static_cast<int>(i);
    return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
    return ValidLayer(layer) ? std::string_view(gLayerNames[static_cast<size_t>(layer)]) : std::string_view();
}

void LayerMask::SetLayerName(int layer, std::string_view name) {
    if (ValidLayer(layer)) gLayerNames[static_cast<size_t>(layer)] = std::string(name.substr(0, 31));
}

}  // namespace rc
