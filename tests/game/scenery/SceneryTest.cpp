#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Config.h"
#include "game/scenery/Billboards.h"
#include "game/scenery/Motion.h"
#include "game/scenery/Ombre.h"
#include "game/scenery/Props.h"
#include "game/scenery/TextureAnimator.h"

namespace rc {
namespace {

constexpr float kDt = 1.0f / 30.0f;

class Scenery : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Config::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime.Frame(kDt);
    }
    Runtime runtime;
};

TEST_F(Scenery, PropsTurnAtTheirRates) {
    GameObject* fan = GameObject::Create("Fan");
    fan->AddComponent<RotateY>();
    GameObject* wheel = GameObject::Create("Wheel");
    wheel->AddComponent<Muehlenrad>();
    GameObject* sign = GameObject::Create("Sign");
    sign->transform().setLocalEulerAngles({0, 30, 0});
    sign->AddComponent<SinRotate>();
    Frames(9);  // 0.3 s
    // 500 degrees per second about y: 150 degrees after 0.3 s (from the first frame on).
    EXPECT_NEAR(fan->transform().localEulerAngles().y, 150, 1.0f);
    EXPECT_NEAR(wheel->transform().localEulerAngles().z, 15, 0.5f);
    // Started at 30 degrees, swings by 45 × sin(t).
    EXPECT_NEAR(sign->transform().localEulerAngles().y, 30 + 45 * std::sin(0.3f), 1.0f);
}

TEST_F(Scenery, TextureScrollsAndWraps) {
    GameObject* belt = GameObject::Create("Belt");
    auto* r = belt->AddComponent<MeshRenderer>();
    r->material.mainTextureOffset = {0.7f, 0.3f};
    auto* anim = belt->AddComponent<TextureAnimator>();
    anim->Speed = {0.5f, 0};
    GameObject* fall = GameObject::Create("Fall");
    auto* r2 = fall->AddComponent<MeshRenderer>();
    auto* cascade = fall->AddComponent<TextureAnimatorCascade>();
    cascade->Speed = {1.0f, 0};
    cascade->frameSkip = 2;
    Frames(30);
    // Offset zeroed at start, then 0.5 per second in x: 0.5 after one second, y untouched.
    EXPECT_NEAR(r->material.mainTextureOffset.x, 0.5f, 0.02f);
    EXPECT_EQ(r->material.mainTextureOffset.y, 0.0f);
    // Every second frame moves by one frame time: half the distance, along y.
    EXPECT_NEAR(r2->material.mainTextureOffset.y, 0.5f, 0.04f);
    Frames(45);  // x passes 1 and starts again
    EXPECT_LT(r->material.mainTextureOffset.x, 0.5f);
}

TEST_F(Scenery, BillboardOneActsOnlyOnAChange) {
    GameObject* mesh = GameObject::Create("Mesh");
    GameObject* flat = GameObject::Create("Flat");
    auto* b = GameObject::Create("Tree")->AddComponent<BillboardOne>();
    b->theMesh = mesh;
    b->theBB = flat;
    b->SetBB();
    EXPECT_FALSE(mesh->activeSelf());
    EXPECT_TRUE(flat->activeSelf());
    flat->SetActive(false);  // someone else hid it: the same state again changes nothing
    b->SetBB();
    EXPECT_FALSE(flat->activeSelf());
    b->SetMESH();
    EXPECT_TRUE(mesh->activeSelf());
    EXPECT_FALSE(flat->activeSelf());
    b->SetNO();
    EXPECT_FALSE(mesh->activeSelf());
    EXPECT_EQ(b->currentState, 2);
}

TEST_F(Scenery, KnockedPropGetsABodyOnceAndGoesAfterThreeSeconds) {
    PhysicsWorld world(&runtime);
    GameObject* ground = GameObject::Create("Ground");
    ground->AddComponent<BoxCollider>()->size = {100, 1, 100};
    ground->transform().setPosition({0, -0.5f, 0});
    GameObject* cone = GameObject::Create("Cone");
    cone->transform().setPosition({0, 0.5f, 0});
    auto* trigger = cone->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    cone->AddComponent<AddRigidbody>()->Masse = 40;
    // The car: a body on layer 8 dropped through the prop's trigger.
    GameObject* car = GameObject::Create("Car");
    car->setLayer(8);
    car->transform().setPosition({0, 3, 0});
    car->AddComponent<Rigidbody>();
    car->AddComponent<BoxCollider>();
    Frames(40);
    ASSERT_NE(cone->GetComponent<Rigidbody>(), nullptr);
    EXPECT_FLOAT_EQ(cone->GetComponent<Rigidbody>()->mass, 40);
    std::vector<Rigidbody*> bodies;
    cone->GetComponentsInChildren<Rigidbody>(bodies);
    EXPECT_EQ(bodies.size(), 1u) << "a second touch adds nothing";
    Ref<GameObject> alive(cone);
    Frames(3 * 30 + 5);
    EXPECT_FALSE(alive) << "removed 3 s after the knock";
}

TEST_F(Scenery, DestroyTimeRemovesItsObject) {
    // Built in a batch like a scene, so the field is set before the component wakes up.
    runtime.BeginBatch();
    Ref<GameObject> splash(GameObject::Create("Splash"));
    splash->AddComponent<DestroyTime>()->timeDestroy = 0.5f;
    runtime.EndBatch();
    Frames(10);
    EXPECT_TRUE(splash);
    Frames(10);
    EXPECT_FALSE(splash);
}

TEST_F(Scenery, ShadowSitsOnTheGroundAndFadesWithHeight) {
    PhysicsWorld world(&runtime);
    runtime.BeginBatch();
    GameObject* ground = GameObject::Create("Ground");
    ground->setLayer(9);
    ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
    ground->transform().setPosition({0, -0.5f, 0});
    GameObject* plane = GameObject::Create("OmbrePlane");
    plane->AddComponent<MeshRenderer>()->material.color = Color{0, 0, 0, 1};
    GameObject* car = GameObject::Create("Player");
    car->transform().setPosition({0, 0.5f, 0});
    auto* shadow = car->AddComponent<Ombre>();
    runtime.EndBatch();
    Frames(2);
    // Ray from 1.5 straight down hits the ground at 1.5: the plane sits 0.1 above the ground.
    EXPECT_NEAR(plane->transform().position().y, 0.1f, 1e-3f);
    EXPECT_NEAR(plane->GetComponent<MeshRenderer>()->material.color.a, 0.9f - 0.6f * 1.5f / 20, 1e-3f);

    // No ground within 20 below: the shadow hangs 19.9 below the raised point, at its faintest.
    car->transform().setPosition({500, 50, 0});
    Frames(2);
    EXPECT_NEAR(plane->transform().position().y, 51 - 19.9f, 1e-3f);
    EXPECT_NEAR(plane->GetComponent<MeshRenderer>()->material.color.a, 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(shadow->distance, 20);
}

}  // namespace
}  // namespace rc
