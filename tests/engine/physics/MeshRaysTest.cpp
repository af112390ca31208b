#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/physics/MeshRays.h"
#include "engine/physics/WorldImpl.h"

using namespace rc;
using rc::physics_detail::MeshRayIndex;

namespace {

// Every result the ray test hands over, in order, as a closest-hit callback sees them.
struct Recorder final : btCollisionWorld::RayResultCallback {
    struct Hit {
        float fraction;
        int part, triangle;
        float normal[3];
        bool operator==(const Hit& o) const { return std::memcmp(this, &o, sizeof(Hit)) == 0; }
    };
    std::vector<Hit> hits;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        Hit h{};
        h.fraction = r.m_hitFraction;
        h.part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
        h.triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        for (int k = 0; k < 3; ++k) h.normal[k] = r.m_hitNormalLocal[k];
        hits.push_back(h);
        if (r.m_hitFraction < m_closestHitFraction) m_closestHitFraction = r.m_hitFraction;
        return m_closestHitFraction;
    }
};

// A bumpy road-like sheet of quads with a raised strip along it, and a copy of part of the sheet
// lying exactly on it (hits that tie, where the first triangle in the tree's order must win).
struct Sheet {
    std::vector<float> vertices;
    std::vector<int> triangles;
    Sheet() {
        constexpr int nx = 60, nz = 8;
        auto height = [](int i, int j) { return 0.3f * std::sin(0.7f * static_cast<float>(i)) * std::cos(1.3f * static_cast<float>(j)); };
        auto add = [&](float x, float y, float z) {
            vertices.insert(vertices.end(), {x, y, z});
            return static_cast<int>(vertices.size() / 3 - 1);
        };
        for (int i = 0; i <= nx; ++i)
            for (int j = 0; j <= nz; ++j) add(static_cast<float>(i) * 4.0f, height(i, j), static_cast<float>(j) * 1.75f);
        auto at = [&](int i, int j) { return i * (nz + 1) + j; };
        auto quad = [&](int a, int b, int c, int d) { triangles.insert(triangles.end(), {a, b, c, a, c, d}); };
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < nz; ++j) quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
        for (int i = 0; i < nx; ++i) {
            const float x0 = static_cast<float>(i) * 4.0f, x1 = x0 + 4.0f;
            quad(add(x0, 0.5f, 6.0f), add(x0, 0.5f, 7.0f), add(x1, 0.5f, 7.0f), add(x1, 0.5f, 6.0f));
        }
        const size_t firstRows = triangles.size() / 4;
        for (size_t t = 0; t < firstRows; ++t) triangles.push_back(triangles[t]);
    }
};

struct MeshRaysCase {
    const char* name;
    btVector3 scaling;
    btVector3 position;
    float yawDegrees;
};

class MeshRaysTest : public ::testing::TestWithParam<MeshRaysCase> {};

TEST_P(MeshRaysTest, RaysReachTheSameTrianglesInTheSameOrderAsTheLibrarysWalk) {
    const MeshRaysCase& c = GetParam();
    Sheet sheet;
    btTriangleIndexVertexArray data(static_cast<int>(sheet.triangles.size() / 3), sheet.triangles.data(), 3 * sizeof(int),
                                    static_cast<int>(sheet.vertices.size() / 3), sheet.vertices.data(), 3 * sizeof(float));
    btBvhTriangleMeshShape shape(&data, true, true);
    shape.setLocalScaling(c.scaling);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    object.setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), c.yawDegrees * SIMD_RADS_PER_DEG), c.position));
    const auto index = MeshRayIndex::Build(shape);
    ASSERT_NE(index, nullptr);

    uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    const btTransform& pose = object.getWorldTransform();
    int indexed = 0, hitting = 0;
    for (int r = 0; r < 3000; ++r) {
        // Over the sheet in its own frame: short drops like a wheel's, slanted and level rays, and
        // some from right above a vertex or edge.
        btVector3 local(next() * 250.0f - 5.0f, 1.0f + next() * 2.0f, next() * 16.0f - 1.0f);
        if (r % 7 == 0) local = btVector3(std::round(local.x() / 4.0f) * 4.0f, local.y(), std::round(local.z() / 1.75f) * 1.75f);
        btVector3 dir(0, -1.0f - next() * 2.0f, 0);
        if (r % 3 == 1) dir += btVector3(next() - 0.5f, 0, next() - 0.5f);
        if (r % 5 == 2) dir = btVector3(next() * 2.0f - 1.0f, -0.05f, next() * 2.0f - 1.0f) * 10.0f;
        if (r % 11 == 4) {
            // From under the sheet, onto the triangles' backs.
            local.setY(-1.5f);
            dir = btVector3(next() - 0.5f, 2.5f, next() - 0.5f);
        }
        const btVector3 scale = c.scaling;
        const btTransform from(btQuaternion::getIdentity(), pose * (local * scale));
        const btTransform to(btQuaternion::getIdentity(), pose * ((local + dir) * scale));
        Recorder library, ours;
        // The ray test's flags: backs filtered, or their normals left unflipped.
        const unsigned flags[] = {0, btTriangleRaycastCallback::kF_FilterBackfaces, btTriangleRaycastCallback::kF_KeepUnflippedNormal};
        library.m_flags = ours.m_flags = flags[(r / 2) % 3];
        btCollisionWorld::rayTestSingle(from, to, &object, &shape, pose, library);
        if (!index->RayTest(from.getOrigin(), to.getOrigin(), &object, ours)) continue;
        ++indexed;
        hitting += library.hits.empty() ? 0 : 1;
        ASSERT_EQ(ours.hits, library.hits) << "ray " << r;
    }
    // Most rays must have gone through the index, and many must have hit, for the match to mean much.
    EXPECT_GT(indexed, 2000);
    EXPECT_GT(hitting, 1000);
}

INSTANTIATE_TEST_SUITE_P(Poses, MeshRaysTest,
                         ::testing::Values(MeshRaysCase{"Plain", {1, 1, 1}, {0, 0, 0}, 0.0f},
                                           MeshRaysCase{"TurnedAndMoved", {1, 1, 1}, {-120.5f, 3.25f, 40.0f}, 33.0f},
                                           MeshRaysCase{"Scaled", {0.5f, 2.0f, 1.5f}, {10, -2, 5}, -71.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

using MeshRaysWorldTest = rc::test::PhysicsFixture;

TEST_F(MeshRaysWorldTest, RaysSeeAMeshEditedAfterTheFirstRay) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    GameObject* plate = GameObject::Create("Plate");
    plate->AddComponent<MeshCollider>()->sharedMesh = mesh;
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    for (Vector3& v : mesh->vertices) v.y = 2.0f;
    ++mesh->version;
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({1, 5, 1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-4f);
}

// Whether a query with `mask` and `triggers` sees the object of `proxy`, as the world's own filter decides.
bool QuerySees(const btBroadphaseProxy* proxy, uint32_t mask, bool triggers) {
    const auto* e = static_cast<const physics_detail::ObjectEntry*>(static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserPointer());
    return e && (e->layerBits & mask) != 0 && (triggers || !e->trigger);
}

// The library's closest-hit callback, noting which part of a body was hit, and passing only the
// objects a query with `mask` and `triggers` may see.
struct ClosestWithPart final : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int child = -1;
    uint32_t mask = ~0u;
    bool triggers = true;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QuerySees(proxy, mask, triggers); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Terrain, road-like plates over and under its surface, boxes, a trigger on layer 0 and bodies of
// two turned parts each (the library tests such a compound part by part).
class QueryWorldTest : public rc::test::PhysicsFixture {
protected:
    static constexpr Vector3 kBodies[] = {{-10, 1.5f, 12}, {22, 1, -8}, {0, 2, -25}};
    void Build() {
        GameObject* land = GameObject::Create("Terrain");
        land->transform().setPosition({-100, -3, -100});
        auto* t = land->AddComponent<TerrainCollider>();
        t->resolution = 51;
        t->size = {200, 12, 200};
        t->heights.resize(51 * 51);
        for (int z = 0; z < 51; ++z)
            for (int x = 0; x < 51; ++x)
                t->heights[static_cast<size_t>(z * 51 + x)] =
                    0.25f + 0.1f * std::sin(static_cast<float>(x) * 0.4f) * std::cos(static_cast<float>(z) * 0.3f);
        auto plate = std::make_shared<Mesh>();
        plate->vertices = {{-20, 0, -4}, {20, 0.5f, -4}, {20, 0.5f, 4}, {-20, 0, 4}};
        plate->triangles = {0, 2, 1, 0, 3, 2};
        const Vector3 plates[] = {{0, 0.2f, 0}, {30, -1.5f, 20}, {-40, 3, -30}, {10, 0.1f, 5}};
        for (const Vector3& p : plates) {
            GameObject* go = GameObject::Create("Plate");
            go->transform().setPosition(p);
            go->AddComponent<MeshCollider>()->sharedMesh = plate;
        }
        Box("Block", {5, 1, -6}, {3, 3, 3})->setLayer(1);
        Box("Gate", {-6, 2, -2}, {6, 4, 4})->GetComponent<BoxCollider>()->isTrigger = true;
        for (const Vector3& p : kBodies) {
            GameObject* car = GameObject::Create("Car");
            car->transform().setPosition(p);
            car->transform().setEulerAngles({0, p.x * 7, 5});
            car->AddComponent<Rigidbody>()->isKinematic = true;
            Box("Hull", {0, 0, 0}, {1.8f, 0.6f, 4}, car);
            Box("Cabin", {0, 0.6f, -0.4f}, {1.6f, 0.6f, 2}, car)->transform().setLocalEulerAngles({0, 10, 0});
        }
        Steps(2);
    }
    // The library's callback at a collider: its part of a body by the child index.
    static const Collider* PartOf(const btCollisionObject* o, int child) {
        const auto* entry = static_cast<physics_detail::ObjectEntry*>(o->getUserPointer());
        return entry->kind == physics_detail::EntryKind::Collider
                   ? static_cast<const physics_detail::ColliderEntry*>(entry)->collider
                   : static_cast<const physics_detail::BodyEntry*>(entry)->children.at(static_cast<size_t>(child))->collider;
    }
};

// Every ray must find what the library's own ray test of the whole world finds, to the bit. Rays come lone and
// in groups from nearby points (a car's wheels, a driver's look-ahead fan), whose filters change
// within the group so that a gather made for one filter must not serve another.
TEST_F(QueryWorldTest, WorldRaysMatchTheLibrarysRayTest) {
    Build();
    const Vector3* bodies = kBodies;

    btCollisionWorld& library = *world.impl().world;
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int hits = 0, bodyHits = 0, blockHits = 0, gateHits = 0;
    auto check = [&](const Vector3& from, const Vector3& dir, float len, int mask, bool triggers, int r) {
        // The same end point as the query makes of the direction it is given.
        const Vector3 to = from + dir.normalized() * len;
        ClosestWithPart expected(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
        expected.mask = static_cast<uint32_t>(mask);
        expected.triggers = triggers;
        library.rayTest(expected.m_rayFromWorld, expected.m_rayToWorld, expected);
        RaycastHit hit;
        const bool got = Physics::Raycast(from, dir, hit, len, mask,
                                          triggers ? QueryTriggerInteraction::Collide : QueryTriggerInteraction::Ignore);
        ASSERT_EQ(got, expected.hasHit()) << "ray " << r;
        if (!got) return;
        ++hits;
        ASSERT_EQ(hit.collider, PartOf(expected.m_collisionObject, expected.child)) << "ray " << r;
        bodyHits += hit.rigidbody ? 1 : 0;
        blockHits += hit.collider->gameObject()->layer() == 1 ? 1 : 0;
        gateHits += hit.collider->isTrigger ? 1 : 0;
        ASSERT_EQ(hit.distance, expected.m_closestHitFraction * len) << "ray " << r;
    };
    for (int r = 0; r < 2000; ++r) {
        const Vector3 from{next() * 120 - 60, 2.0f + next() * 4, next() * 120 - 60};
        Vector3 dir{0, -1, 0};
        if (r % 3 == 1) dir = Vector3{next() - 0.5f, -1, next() - 0.5f};
        if (r % 4 == 2) dir = Vector3{next() * 2 - 1, -0.2f, next() * 2 - 1};
        if (r % 5 == 3) dir = bodies[r % 3] + Vector3{next() * 3 - 1.5f, next() * 2 - 0.5f, next() * 5 - 2.5f} - from;
        const float len = r % 2 && r % 5 != 3 ? 3.0f + next() * 4 : 40.0f;
        ASSERT_NO_FATAL_FAILURE(check(from, dir, len, Physics::DefaultRaycastLayers, true, r));
    }
    EXPECT_GT(blockHits, 0);
    EXPECT_GT(gateHits, 0);
    // Groups of rays from one spot, near the block, the gate and the bodies as often as not.
    struct Filter {
        int mask;
        bool triggers;
    };
    const Filter filters[] = {{~0, true}, {1 << 1, true}, {~0, false}, {1 << 5, true}, {~(1 << 1), true}};
    const Vector3 spots[] = {{5, 3.0f, -6}, {-6, 4.5f, -2}, bodies[0] + Vector3{0, 1.5f, 0}, bodies[1] + Vector3{0, 1.5f, 0},
                             bodies[2] + Vector3{0, 1.5f, 0}};
    const int loneHits = hits, loneBlockHits = blockHits, loneGateHits = gateHits;
    for (int g = 0; g < 600; ++g) {
        const Vector3 centre = g % 2 ? spots[g % 5] + Vector3{next() * 6 - 3, next() * 2, next() * 6 - 3}
                                     : Vector3{next() * 120 - 60, 1.5f + next(), next() * 120 - 60};
        const int r = 10000 + g * 16;
        if (g % 3 != 2) {
            // Four short drops within a car's length, in turn under two filters.
            for (int w = 0; w < 8; ++w) {
                const Vector3 from = centre + Vector3{(w & 1) ? 0.8f : -0.8f, next() * 0.3f, (w & 2) ? 1.4f : -1.4f};
                const Filter& f = filters[(g + w / 4 + (w % 4 == 3 ? 2 : 0)) % 5];
                ASSERT_NO_FATAL_FAILURE(check(from, {next() * 0.2f - 0.1f, -1, next() * 0.2f - 0.1f}, 1.0f + next() * 3, f.mask,
                                              f.triggers, r + w));
            }
        } else {
            // A fan of level rays from one point, 3 to 20 m.
            for (int k = 0; k < 12; ++k) {
                const float angle = static_cast<float>(k) * 0.55f + next() * 0.2f;
                const Filter& f = filters[(g + k / 6) % 5];
                ASSERT_NO_FATAL_FAILURE(check(centre - Vector3{0, 2.5f, 0}, {std::sin(angle), next() * 0.1f - 0.05f, std::cos(angle)}, 3.0f + next() * 17,
                                              f.mask, f.triggers, r + k));
            }
        }
        if (g % 50 == 49) Steps(1);  // a new tree epoch: bodies' boxes are read anew
    }
    EXPECT_GT(hits - loneHits, 700);
    EXPECT_GT(blockHits - loneBlockHits, 50);
    EXPECT_GT(gateHits - loneGateHits, 5);
    EXPECT_GT(hits, 1000);
    EXPECT_GT(bodyHits, 50);
    // Fans from inside the bodies (a driver looks out from within its own hull), from deep inside
    // a part to just under its skin and just outside it.
    const int groupHits = hits;
    for (int g = 0; g < 300; ++g) {
        const Vector3 centre = bodies[g % 3] + Vector3{(next() - 0.5f) * 2.0f, (next() - 0.5f) * 1.4f, (next() - 0.5f) * 4.4f};
        for (int k = 0; k < 6; ++k) {
            const float angle = static_cast<float>(k) * 1.05f + next() * 0.3f;
            ASSERT_NO_FATAL_FAILURE(check(centre, {std::sin(angle), next() * 0.4f - 0.2f, std::cos(angle)}, 2.0f + next() * 20,
                                          Physics::DefaultRaycastLayers, g % 4 != 0, 30000 + g * 8 + k));
        }
    }
    EXPECT_GT(hits - groupHits, 300);
}

// Copies of one road plate stacked on the same spot over a flat terrain, a kerb across them and a
// box: a wheel's ray finds the terrain and several objects whose hits tie to the bit, so which one
// it reports rests on the library's walk order alone, among the plates and against the terrain
// that the query tests last.
TEST_F(QueryWorldTest, TiedHitsOverTheTerrainGoToTheObjectTheLibraryWalksFirst) {
    GameObject* land = GameObject::Create("Terrain");
    land->transform().setPosition({-40, -1, -40});
    auto* t = land->AddComponent<TerrainCollider>();
    t->resolution = 41;
    t->size = {80, 2, 80};
    t->heights.assign(41 * 41, 0.5f);  // level at y = 0
    auto plate = std::make_shared<Mesh>();
    plate->vertices = {{-8, 0, -6}, {8, 0, -6}, {8, 0, 6}, {-8, 0, 6}};
    plate->triangles = {0, 2, 1, 0, 3, 2};
    auto kerb = std::make_shared<Mesh>();
    kerb->vertices = {{-1, 0.3f, -10}, {1, 0.3f, -10}, {1, 0.3f, 10}, {-1, 0.3f, 10}};
    kerb->triangles = {0, 2, 1, 0, 3, 2};
    struct Piece {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 at;
    };
    const Piece pieces[] = {{"Plate", plate, {0, 0, 0}}, {"Copy", plate, {0, 0, 0}}, {"Raised", plate, {12, 0.3f, -4}},
                            {"Kerb", kerb, {2, 0, 0}},   {"Ground copy", plate, {-12, 0, 4}}, {"Third", plate, {0, 0, 0}}};
    std::vector<const Collider*> colliders;
    for (const Piece& p : pieces) {
        GameObject* go = GameObject::Create(p.name);
        go->transform().setPosition(p.at);
        auto* mc = go->AddComponent<MeshCollider>();
        mc->sharedMesh = p.mesh;
        colliders.push_back(mc);
    }
    Box("Block", {6, 0.5f, -3}, {1, 1, 1});
    Steps(2);

    btCollisionWorld& library = *world.impl().world;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<int> wins(colliders.size() + 1, 0);  // per piece, and the terrain
    for (int r = 0; r < 3000; ++r) {
        // Short drops like a wheel's, over the stack, the kerb, the bare terrain and the block, some
        // from right on a surface.
        Vector3 from{next() * 36 - 18, 0.05f + next() * 1.5f, next() * 28 - 14};
        if (r % 9 == 0) from.y = 0.3f;
        if (r % 13 == 0) from = {6 + next() - 0.5f, 0.2f + next() * 0.6f, -3 + next() - 0.5f};  // inside the block
        const Vector3 dir = r % 4 == 1 ? Vector3{next() - 0.5f, -1, next() - 0.5f} : Vector3{0, -1, 0};
        const float len = 0.5f + next() * 2;
        const Vector3 to = from + dir.normalized() * len;
        ClosestWithPart expected(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
        library.rayTest(expected.m_rayFromWorld, expected.m_rayToWorld, expected);
        RaycastHit hit;
        const bool got = Physics::Raycast(from, dir, hit, len);
        ASSERT_EQ(got, expected.hasHit()) << "ray " << r;
        if (!got) continue;
        ASSERT_EQ(hit.collider, PartOf(expected.m_collisionObject, expected.child)) << "ray " << r;
        ASSERT_EQ(hit.distance, expected.m_closestHitFraction * len) << "ray " << r;
        const auto at = std::find(colliders.begin(), colliders.end(), hit.collider);
        ++wins[static_cast<size_t>(at - colliders.begin())];
        if (r % 200 == 199) Steps(1);  // a new tree epoch: the walk order is read anew
    }
    // The stacked copies and the terrain under them tie: rays over the stack and beside it must
    // have gone to each side of those ties many times for the match to mean much.
    EXPECT_GT(wins[0] + wins[1] + wins[5], 150);
    EXPECT_GT(wins[2], 200);
    EXPECT_GT(wins[3], 30);
    EXPECT_GT(wins[4], 150);
    EXPECT_GT(wins[6], 500);
}

// The library's closest-sweep callback, with the part of a body hit and the objects a query with
// `mask` and `triggers` may see; like the world's own, it takes a later hit at the same fraction.
struct ClosestSweep final : btCollisionWorld::ClosestConvexResultCallback {
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    int child = -1;
    uint32_t mask = ~0u;
    bool triggers = true;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return QuerySees(proxy, mask, triggers); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// Sphere casts find what the library's own sweep of the whole world finds, to the bit: level and
// falling casts of a chase camera's size and larger, past the bodies, the block and the gate.
TEST_F(QueryWorldTest, SphereCastsMatchTheLibrarysSweep) {
    Build();
    btCollisionWorld& library = *world.impl().world;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int hits = 0, bodyHits = 0;
    for (int r = 0; r < 1500; ++r) {
        const Vector3 from = r % 2 ? kBodies[r % 3] + Vector3{next() * 8 - 4, 1.5f + next() * 2, next() * 8 - 4}
                                   : Vector3{next() * 100 - 50, 1.0f + next() * 4, next() * 100 - 50};
        const Vector3 dir = Vector3{next() * 2 - 1, next() * 0.8f - 0.5f, next() * 2 - 1}.normalized();
        const float radius = 0.2f + next() * 0.8f, len = 2.0f + next() * 12;
        const bool triggers = r % 4 != 0;
        const int mask = r % 5 == 1 ? ~(1 << 1) : Physics::DefaultRaycastLayers;
        btSphereShape sphere(radius);
        // The same end point as the cast makes of the direction it is given.
        const Vector3 to = from + dir.normalized() * len;
        const btVector3 a(from.x, from.y, from.z), b(to.x, to.y, to.z);
        ClosestSweep expected(a, b);
        expected.mask = static_cast<uint32_t>(mask);
        expected.triggers = triggers;
        library.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), a), btTransform(btQuaternion::getIdentity(), b), expected, 0.0f);
        RaycastHit hit;
        const bool got = Physics::SphereCast(from, radius, dir, hit, len, mask,
                                             triggers ? QueryTriggerInteraction::Collide : QueryTriggerInteraction::Ignore);
        ASSERT_EQ(got, expected.hasHit()) << "cast " << r;
        if (!got) continue;
        ++hits;
        bodyHits += hit.rigidbody ? 1 : 0;
        ASSERT_EQ(hit.collider, PartOf(expected.m_hitCollisionObject, expected.child)) << "cast " << r;
        ASSERT_EQ(hit.distance, expected.m_closestHitFraction * len) << "cast " << r;
        const Vector3 normal = Vector3{expected.m_hitNormalWorld.x(), expected.m_hitNormalWorld.y(), expected.m_hitNormalWorld.z()}.normalized();
        ASSERT_EQ(hit.normal.x, normal.x) << "cast " << r;
        ASSERT_EQ(hit.normal.y, normal.y) << "cast " << r;
        ASSERT_EQ(hit.normal.z, normal.z) << "cast " << r;
    }
    EXPECT_GT(hits, 400);
    EXPECT_GT(bodyHits, 50);
}

}  // namespace
