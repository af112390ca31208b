/*
 * Casts rays and spheres into small hand-placed scenes and checks which collider answers first,
 * how far off, with what normal, and what layer masks and trigger settings pass over. The fixtures
 * build the scene, and the tests cast along lines whose distances follow from the positions of the
 * faces. Masks and surface shapes run as tables of cases, the rest as single tests. Where a
 * collider is changed after a first cast or step, a step or a sync comes before the next cast.
 * Layer names and masks are checked at the end without a scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "PhysicsFixture.h"

using namespace rc;
using rc::test::PhysicsFixture;

namespace {

class QueryTest : public PhysicsFixture {
protected:
    // Along +z from the origin: a trigger at z 3, a wall on layer 9 at z 4, a wall on layer 0 at z 5.
    void Lane() {
        // The boxes are 0.2 thick, so a ray from the origin meets their faces at 2.9, 3.9 and 4.9.
        // As the nearest allowed one wins, the name of the hit shows which filters applied.
        Box("Trigger", {0, 0, 3}, {2, 2, 0.2f})->GetComponent<BoxCollider>()->isTrigger = true;
        Box("Wall9", {0, 0, 4}, {2, 2, 0.2f})->setLayer(9);
        Box("Wall0", {0, 0, 5}, {2, 2, 0.2f});
    }
};

struct MaskCase {
    // Used unchanged as the test's suffix, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    int mask;
    QueryTriggerInteraction triggers;
    const char* expected;  // nullptr: no hit
};

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class MaskTest : public QueryTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskTest, RaycastAndSphereCastHonourMaskAndTriggers) {
    Lane();
    const MaskCase& c = GetParam();
    RaycastHit ray, sphere;
    const bool rayHit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, ray, 100.0f, c.mask, c.triggers);
    // With the trigger allowed, the ray should report 2.9 and the sphere 2.6.
    const bool sphereHit = Physics::SphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, sphere, 100.0f, c.mask, c.triggers);
    ASSERT_EQ(rayHit, c.expected != nullptr);
    ASSERT_EQ(sphereHit, c.expected != nullptr);
    // Without a hit there is no collider to read below.
    if (!c.expected) return;
    EXPECT_EQ(ray.collider->gameObject()->name(), c.expected);
    EXPECT_EQ(sphere.collider->gameObject()->name(), c.expected);
    // The sphere's centre stops a radius before the face the ray reaches.
    EXPECT_NEAR(sphere.distance, ray.distance - 0.3f, 0.01f);
}

// The trigger is not on layer 9, so OnlyLayer9 passes it by through the mask even though triggers
// may be hit. UseGlobal expects the trigger and so needs queriesHitTriggers to be true when it
// runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskTest,
    ::testing::Values(MaskCase{"AllWithTriggers", Physics::AllLayers, QueryTriggerInteraction::Collide, "Trigger"},
                      MaskCase{"GlobalSettingHitsTriggers", Physics::AllLayers, QueryTriggerInteraction::UseGlobal, "Trigger"},
                      MaskCase{"TriggersIgnored", Physics::AllLayers, QueryTriggerInteraction::Ignore, "Wall9"},
                      MaskCase{"Layer9Masked", ~(1 << 9), QueryTriggerInteraction::Ignore, "Wall0"},
                      MaskCase{"OnlyLayer9", 1 << 9, QueryTriggerInteraction::Collide, "Wall9"},
                      MaskCase{"NamedMask", LayerMask::GetMask({"Default"}), QueryTriggerInteraction::Ignore, "Wall0"},
                      MaskCase{"Nothing", 0, QueryTriggerInteraction::Collide, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryTest, GlobalTriggerSettingAndRangeLimit) {
    Lane();
    Physics::queriesHitTriggers = false;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit));  // direction need not be unit
    EXPECT_EQ(hit.collider->gameObject()->name(), "Wall9");
    // The trigger's face at 2.9 is in range but switched off by the global setting, and Wall9's at
    // 3.9 is out of reach.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 3.5f));
    // A zero direction is no ray and must report no hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
    // Ignore Raycast is out of the default mask.
    GameObject::Find("Wall9")->setLayer(2);
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Wall0");
}

// The name serves twice, as the object expected to be hit and as the start of the test's name.
struct SurfaceCase {
    const char* name;
    Vector3 origin, direction;
    float distance;
    Vector3 point, normal;
    bool triangles;
};

class SurfaceTest : public QueryTest, public ::testing::WithParamInterface<SurfaceCase> {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        // A turned box far along x.
        GameObject* box = Box("Box", {20, 0, 0}, {2, 2, 2});
        box->transform().setEulerAngles({0, 45, 0});
        // A square of two triangles lying at y 1 around x -20.
        auto mesh = std::make_shared<Mesh>();
        // The winding makes both triangles face up: for the first, (10, 0, 10) x (10, 0, 0) points
        // along +y.
        mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        mesh->triangles = {0, 2, 1, 0, 3, 2};
        GameObject* plate = GameObject::Create("Plate");
        plate->transform().setPosition({-20, 1, 0});
        plate->AddComponent<MeshCollider>()->sharedMesh = mesh;
        // A terrain rising along x only: 0 at its corner (0, 0, 40), 4 m high 10 m further in x.
        GameObject* hill = GameObject::Create("Hill");
        hill->transform().setPosition({0, 0, 40});
        auto* t = hill->AddComponent<TerrainCollider>();
        t->resolution = 3;
        t->size = {10, 4, 10};
        // Nine samples, x running fastest, as fractions of the 4 m height. Each row is 0, 2 and 4
        // m at x 0, 5 and 10, so swapped axes would tilt the hill along z and fail the cases.
        t->heights = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    }
};

TEST_P(SurfaceTest, RayHitReportsWhereAndWhatItHit) {
    const SurfaceCase& c = GetParam();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), c.name);
    // With no rigidbody above it, a collider reports its own transform; the car test below covers
    // the other case.
    EXPECT_EQ(hit.transform, hit.collider->transform());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, c.distance, 0.01f);
    EXPECT_NEAR(Vector3::Distance(hit.point, c.point), 0.0f, 0.01f);
    EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0.0f, 0.01f);
    // Mesh and terrain hits carry a triangle index, while a box hit must give a negative one.
    EXPECT_EQ(hit.triangleIndex >= 0, c.triangles);
}

// Sine and cosine of 45 degrees, which keeps the diagonal directions at unit length and their
// distances in metres.
const float kHalf = std::sqrt(0.5f);
// The hill is y = 0.4 x, so its upward normal is (-0.4, 1, 0) before scaling to unit length.
const Vector3 kSlope = Vector3{-0.4f, 1.0f, 0.0f}.normalized();

// The second plate ray comes from below, and its normal points down, back towards the ray. On the
// hill, x 2.5 is 1 m high, so a ray from y 10 travels 9 m. The index in the test name keeps
// repeated shapes apart.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SurfaceTest,
    ::testing::Values(
        // Straight at two faces of the box turned by 45 degrees, from 6 m off its centre.
        SurfaceCase{"Box", {20 + 6 * kHalf, 0, -6 * kHalf}, {-kHalf, 0, kHalf}, 5.0f, {20 + kHalf, 0, -kHalf}, {kHalf, 0, -kHalf}, false},
        SurfaceCase{"Box", {20 - 6 * kHalf, 0.5f, -6 * kHalf}, {kHalf, 0, kHalf}, 5.0f, {20 - kHalf, 0.5f, -kHalf}, {-kHalf, 0, -kHalf}, false},
        SurfaceCase{"Plate", {-19, 6, 1}, {0, -1, 0}, 5.0f, {-19, 1, 1}, {0, 1, 0}, true},
        SurfaceCase{"Plate", {-19, -3, 1}, {0, 1, 0}, 4.0f, {-19, 1, 1}, {0, -1, 0}, true},
        SurfaceCase{"Hill", {2.5f, 10, 47}, {0, -1, 0}, 9.0f, {2.5f, 1, 47}, kSlope, true},
        SurfaceCase{"Hill", {7.5f, 10, 41}, {0, -1, 0}, 7.0f, {7.5f, 3, 41}, kSlope, true}),
    [](const auto& info) { return std::string(info.param.name) + std::to_string(info.index); });

TEST_F(QueryTest, RayReportsTheBodyAndTheChildColliderItHit) {
    GameObject* car = GameObject::Create("Car");
    car->transform().setPosition({0, 0, 10});
    auto* rb = car->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    Box("Front", {0, 0, 2}, {2, 1, 1}, car);
    // Child positions are relative to the car at z 10: the rear is centred at 8 with its face at
    // 7.5, the front at 12 with its face at 11.5.
    GameObject* rear = Box("Rear", {0, 0, -2}, {2, 1, 1}, car);
    rear->setLayer(9);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject(), rear);
    EXPECT_EQ(hit.rigidbody, rb);
    // The hit's transform is that of the body, not of the child whose collider was struck.
    EXPECT_EQ(hit.transform, &car->transform());
    EXPECT_NEAR(hit.distance, 7.5f, 0.01f);
    // Masking the rear's layer leaves the front part of the same body.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, ~(1 << 9)));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Front");
    EXPECT_NEAR(hit.distance, 11.5f, 0.01f);
}

TEST_F(QueryTest, StaticColliderMovedByItsTransformIsFoundAtItsNewPlace) {
    GameObject* wall = Box("Wall", {0, 0, 5}, {2, 2, 0.2f});
    Steps(1);
    wall->transform().setPosition({0, 0, 8});
    // Brings the new pose into the queries without a step; at its old place the wall would answer
    // at 4.9.
    Physics::SyncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7.9f, 0.01f);
    // The collider is now 2 deep, which moves its near face from 7.9 to 7.0.
    wall->GetComponent<BoxCollider>()->size = {2, 2, 2};
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7.0f, 0.01f);
}

TEST(LayerNames, NamesMapBothWaysAndBuildMasks) {
    // No fixture is used here, so the test clears the shared layer names itself, before and after.
    Physics::Reset();
    LayerMask::SetLayerName(8, "Player");
    EXPECT_EQ(LayerMask::NameToLayer("Player"), 8);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::LayerToName(8), "Player");
    // The unknown name must add no bit, though NameToLayer gives -1 for it: the mask is 1 + 256 =
    // 257.
    EXPECT_EQ(LayerMask::GetMask({"Default", "Player", "Nope"}), (1 << 0) | (1 << 8));
    Physics::Reset();
    EXPECT_EQ(LayerMask::NameToLayer("Player"), -1);
}

}  // namespace
