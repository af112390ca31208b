// Edits of a static collider's public fields, its object and its transforms are taken in at the
// next step, whatever else has come and gone in the world before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "PhysicsFixture.h"

using namespace rc;
using rc::test::PhysicsFixture;

namespace {

// A flat 6 m square of two triangles, `h` above its object and `x` to the side.
MeshPtr Plate(float h, float x = 0) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{x - 3, h, -3}, {x + 3, h, -3}, {x + 3, h, 3}, {x - 3, h, 3}};
    mesh->triangles = {0, 2, 1, 0, 3, 2};
    return mesh;
}

struct EditCase {
    const char* name;
    // Makes the collider under test on `go` (at the origin); the ray comes down onto it.
    std::function<void(GameObject& go)> make;
    std::function<void(GameObject& go)> edit;
    float topBefore, topAfter;  // height of the first thing the ray meets; kGround for nothing but the ground
};

constexpr float kGround = -10.0f;

template <class C>
C& Get(GameObject& go) {
    return *go.GetComponent<C>();
}

class EditTest : public PhysicsFixture, public ::testing::WithParamInterface<std::tuple<EditCase, bool>> {
protected:
    // Straight down from 20 m on to the collider under test, past triggers and layer 9.
    float Top() {
        RaycastHit hit;
        if (!Physics::Raycast({0.5f, 20, 0.25f}, Vector3::down(), hit, 100, ~(1 << 9), QueryTriggerInteraction::Ignore))
            return 1e9f;
        return 20.0f - hit.distance;
    }
};

TEST_P(EditTest, EditIsTakenInAtTheNextStep) {
    const auto& [c, othersComeAndGo] = GetParam();
    Box("Ground", {0, kGround - 0.5f, 0}, {60, 1, 60});
    // Colliders made before the one under test and removed again move it within the world's lists.
    GameObject* before[3];
    for (int i = 0; i < 3; ++i) before[i] = Box("Before" + std::to_string(i), {20.0f + 3.0f * static_cast<float>(i), 0, 20}, {1, 1, 1});
    GameObject* parent = GameObject::Create("Parent");
    GameObject* go = GameObject::Create("Subject", parent);
    c.make(*go);
    Box("After", {-20, 0, -20}, {1, 1, 1});
    Steps(1);
    ASSERT_NEAR(Top(), c.topBefore, 0.01f);
    if (othersComeAndGo) {
        before[1]->SetActive(false);
        Destroy(before[0]);
        Steps(1);
        Box("Later", {-20, 0, 20}, {1, 1, 1});
        Steps(1);
    }
    c.edit(*go);
    Steps(1);
    EXPECT_NEAR(Top(), c.topAfter, 0.01f);
    // And nothing moves on by itself afterwards.
    Steps(2);
    EXPECT_NEAR(Top(), c.topAfter, 0.01f);
}

// A capsule of radius 1 and height 4 standing on `go`.
void Capsule(GameObject& go) {
    auto* k = go.AddComponent<CapsuleCollider>();
    k->radius = 1;
    k->height = 4;
}

// A 10 m square terrain of 3 x 3 samples at 0.1 (1 m high), its corner at (-5, 0, -5).
void Terrain(GameObject& go) {
    go.transform().setPosition({-5, 0, -5});
    auto* t = go.AddComponent<TerrainCollider>();
    t->resolution = 3;
    t->size = {10, 10, 10};
    t->heights.assign(9, 0.1f);
}

const EditCase kEdits[] = {
    {"BoxSize", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) { Get<BoxCollider>(go).size = {2, 6, 2}; }, 1, 3},
    {"BoxCentre", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) { Get<BoxCollider>(go).center = {0, 2, 0}; }, 1, 3},
    {"SphereRadius", [](GameObject& go) { go.AddComponent<SphereCollider>()->radius = 1; },
     [](GameObject& go) { Get<SphereCollider>(go).radius = 2; }, 0.8292f, 1.9203f},
    {"SphereCentre", [](GameObject& go) { go.AddComponent<SphereCollider>()->radius = 1; },
     [](GameObject& go) { Get<SphereCollider>(go).center = {0, -1, 0}; }, 0.8292f, -0.1708f},
    {"CapsuleHeight",
     Capsule,
     [](GameObject& go) { Get<CapsuleCollider>(go).height = 8; }, 1.8292f, 3.8292f},
    {"CapsuleRadius",
     Capsule,
     [](GameObject& go) { Get<CapsuleCollider>(go).radius = 1.5f; }, 1.8292f, 1.8919f},
    {"CapsuleDirection",
     Capsule,
     [](GameObject& go) { Get<CapsuleCollider>(go).direction = 0; }, 1.8292f, 0.9682f},
    {"MeshEditedWithAVersionBump",
     // Off to the side at first: without a rebuild the world would keep its old bounds and miss it.
     [](GameObject& go) { go.AddComponent<MeshCollider>()->sharedMesh = Plate(1, 20); },
     [](GameObject& go) {
         Mesh& m = *Get<MeshCollider>(go).sharedMesh;
         for (Vector3& v : m.vertices) v = {v.x - 20, 4, v.z};
         ++m.version;
     },
     kGround, 4},
    {"MeshGrown", [](GameObject& go) { go.AddComponent<MeshCollider>()->sharedMesh = Plate(1); },
     [](GameObject& go) {
         // A raised square over the first, in the same arrays (sizes change, the version does not).
         Mesh& m = *Get<MeshCollider>(go).sharedMesh;
         m.vertices.insert(m.vertices.end(), {{-2, 5, -2}, {2, 5, -2}, {2, 5, 2}, {-2, 5, 2}});
         m.triangles.insert(m.triangles.end(), {4, 6, 5, 4, 7, 6});
     },
     1, 5},
    {"MeshReplaced", [](GameObject& go) { go.AddComponent<MeshCollider>()->sharedMesh = Plate(1); },
     [](GameObject& go) { Get<MeshCollider>(go).sharedMesh = Plate(-2); }, 1, -2},
    {"MeshTakenAway", [](GameObject& go) { go.AddComponent<MeshCollider>()->sharedMesh = Plate(1); },
     [](GameObject& go) { Get<MeshCollider>(go).sharedMesh.reset(); }, 1, kGround},
    {"TerrainHeightsChanged",
     Terrain,
     [](GameObject& go) {
         auto& t = Get<TerrainCollider>(go);
         for (float& h : t.heights) h = 0.5f;
         t.HeightsChanged();
     },
     1, 5},
    {"TerrainHeightsReplaced",
     Terrain,
     [](GameObject& go) { Get<TerrainCollider>(go).heights = std::vector<float>(9, 0.3f); }, 1, 3},
    {"TerrainSize",
     Terrain,
     [](GameObject& go) { Get<TerrainCollider>(go).size = {10, 40, 10}; }, 1, 4},
    {"TerrainResolution",
     [](GameObject& go) {
         go.transform().setPosition({-5, 0, -5});
         auto* t = go.AddComponent<TerrainCollider>();
         t->resolution = 3;
         t->size = {10, 10, 10};
         // Three rows of three at 0.1 until the field is read as five rows of five, raised from the
         // third row on.
         t->heights.assign(25, 0.5f);
         std::fill(t->heights.begin(), t->heights.begin() + 9, 0.1f);
     },
     [](GameObject& go) { Get<TerrainCollider>(go).resolution = 5; }, 1, 5},
    {"ParentScaled", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) { go.transform().parent()->setLocalScale({1, 3, 1}); }, 1, 3},
    {"ParentMoved", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) { go.transform().parent()->setPosition({0, 2.5f, 0}); }, 1, 3.5f},
    {"GrandparentMoved",
     [](GameObject& go) { GameObject::Create("Inner", &go)->AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) { go.transform().parent()->setPosition({0, 2.5f, 0}); }, 1, 3.5f},
    {"Moved", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) { go.transform().setLocalPosition({0, -4, 0}); }, 1, -3},
    {"Reparented", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) {
         GameObject* raised = GameObject::Create("Raised");
         raised->transform().setPosition({0, 3, 0});
         go.transform().SetParent(&raised->transform(), false);
     },
     1, 4},
    {"Layer", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) { go.setLayer(9); }, 1, kGround},
    {"LayerBack",
     [](GameObject& go) {
         go.setLayer(9);
         go.AddComponent<BoxCollider>()->size = {2, 2, 2};
     },
     [](GameObject& go) { go.setLayer(0); }, kGround, 1},
    {"MadeATrigger", [](GameObject& go) { go.AddComponent<BoxCollider>()->size = {2, 2, 2}; },
     [](GameObject& go) { Get<BoxCollider>(go).isTrigger = true; }, 1, kGround},
    {"NoLongerATrigger",
     [](GameObject& go) {
         auto* b = go.AddComponent<BoxCollider>();
         b->size = {2, 2, 2};
         b->isTrigger = true;
     },
     [](GameObject& go) { Get<BoxCollider>(go).isTrigger = false; }, kGround, 1},
};

INSTANTIATE_TEST_SUITE_P(Edits, EditTest, ::testing::Combine(::testing::ValuesIn(kEdits), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_AfterRemovals" : "");
                         });

}  // namespace
