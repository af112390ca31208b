/*
 * Exercises the chase camera's look-around, wall avoidance, fades and intro flight, then a simpler
 * follow camera and an effect that follows the player. The fixture clears the static settings,
 * clock, physics and screen around each test. Build() places the car and camera, and Steps()
 * advances frames of one physics step each, so lag and easing can be checked by per-step
 * arithmetic. Tests that measure the settled camera first run 200 frames, four seconds, to let the
 * opening swing finish.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/physics/Physics.h"
#include "game/core/Config.h"
#include "game/vehicle/CameraMove.h"
#include "game/vehicle/CarSmoothFollow.h"
#include "game/vehicle/FollowPlayer.h"

namespace rc::test {
namespace {

// The chase camera over a plain body standing in for the car; one physics step per frame.
class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        rt.AddSystem(&gui);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        Config::Reset();
        Time::Reset();
        Physics::Reset();
        Screen::Reset();
    }
    // The tagged car comes before the camera that has to find it. The in-game step matters too, as
    // the camera stands still in stepFinFailed.
    void Build(float heading = 0) {
        car = GameObject::Create("Player");
        car->setTag("Player");
        car->transform().SetPositionAndRotation({0, 0, 0}, Quaternion::Euler(0, heading, 0));
        cam = GameObject::Create("Main Camera")->AddComponent<CameraMove>();
        Config::Step = Config::stepInGame;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(Time::fixedDeltaTime);
    }
    Vector3 CamPos() const { return cam->transform()->position(); }
    float CamDistance() const { return Vector3::Distance(CamPos(), cam->targetPosition); }
    // A wall on an obstructing layer across the line behind the car.
    GameObject* Wall(float z, int layer = 9) {
        GameObject* w = GameObject::Create("Wall");
        w->setLayer(layer);
        w->transform().setPosition({0, 3, z});
        w->AddComponent<BoxCollider>()->size = {20, 20, 0.5f};
        return w;
    }

    // Members are destroyed in reverse order, so gui, which rt was given by pointer, outlives rt,
    // and rt outlives the world built on it. Keep this order.
    GUISystem gui;
    Runtime rt;
    PhysicsWorld world{&rt};
    GameObject* car = nullptr;
    CameraMove* cam = nullptr;
};

TEST_F(Camera, StartsAroundTheCarAndSettlesBehindItInAbout33Seconds) {
    Build(30);
    Steps(1);
    EXPECT_TRUE(cam->isRotation);
    int steps = 1;
    // The limit of 1000 steps ends the loop if the swing never settles; the time check then reads
    // 20 s and fails, where the test would otherwise hang.
    while (cam->isRotation && steps < 1000) {
        Steps(1);
        ++steps;
    }
    const float seconds = steps * Time::fixedDeltaTime;
    EXPECT_NEAR(seconds, 3.3f, 0.2f);
    EXPECT_EQ(cam->rotateView, Vector3::zero());
    // Behind the car (its heading is 30 degrees), above the aim point.
    const Vector3 back = CamPos() - cam->targetPosition;
    const Vector3 behind = Quaternion::Euler(0, 30, 0) * Vector3::back();
    // 0.94 leaves room for the camera's height: 9 m away and 2.5 m up, a camera straight behind
    // scores about 0.96 against the level direction.
    EXPECT_GT(Vector3::Dot(back.normalized(), behind), 0.94f);
    EXPECT_GT(back.y, 2.5f);
    EXPECT_NEAR(back.magnitude(), 9, 0.3f);
}

TEST_F(Camera, LookAroundPitchHasAFloorButNoCeiling) {
    Build();
    Steps(1);
    // Each row adds to the sum left by the one before. -10 - 30 stops at -22, and the later +10
    // gives -12, so the floor is applied to the stored pitch and not just to the view.
    struct Case {
        float dx, x;
    } cases[] = {{-10, -10}, {-30, -22}, {-5, -22}, {10, -12}, {200, 188}};
    cam->rotateView = {};
    for (const Case& c : cases) {
        cam->setRotate(c.dx, 0, 0);
        EXPECT_EQ(cam->rotateView.x, c.x) << c.dx;
        EXPECT_TRUE(cam->isRotation);
    }
}

TEST_F(Camera, TinyOffsetIsClearedAtOnceAHeldOneStays) {
    Build();
    Steps(1);
    cam->rotateView = {0.05f, 0.09f, 0};
    cam->isRotation = true;
    Steps(1);
    EXPECT_EQ(cam->rotateView, Vector3::zero());
    EXPECT_FALSE(cam->isRotation);

    cam->setResetView(false);
    cam->setRotate(-10, 40, 0);
    Steps(50);
    EXPECT_EQ(cam->rotateView, Vector3(-10, 40, 0)) << "held while the drag goes on";
    cam->setResetView(true);
    Steps(5);
    EXPECT_LT(cam->rotateView.y, 40);
}

TEST_F(Camera, WallPullsTheCameraInAtOnceAndItEasesBackOut) {
    Build();
    Steps(200);
    ASSERT_NEAR(CamDistance(), 9, 0.01f);
    GameObject* wall = Wall(-5);
    Steps(1);
    const float pulled = CamDistance();
    EXPECT_LT(pulled, 5) << "in front of the wall in the same step";
    // The wall is 0.5 m thick, so its face on the car's side is at z = -4.75.
    EXPECT_GT(CamPos().z, -5 + 0.25f);
    wall->SetActive(false);
    Steps(1);
    // Moving in is instant, but moving out is limited to 0.05 m per step; after 21 steps the
    // camera is 1.05 m further out.
    EXPECT_NEAR(CamDistance(), pulled + 2.5f * 0.02f, 1e-3f);
    Steps(20);
    EXPECT_NEAR(CamDistance(), pulled + 21 * 2.5f * 0.02f, 1e-3f) << "2.5 m/s";
    Steps(200);
    EXPECT_NEAR(CamDistance(), 9, 0.01f);

    // Layers that are not obstructions are seen through.
    Wall(-5, 10);
    Steps(1);
    EXPECT_NEAR(CamDistance(), 9, 0.01f);
}

TEST_F(Camera, HeadingAndHeightLagPerPhysicsStep) {
    Build();
    Steps(200);
    car->transform().setRotation(Quaternion::Euler(0, 90, 0));
    Steps(1);
    // Each step closes 13% of the remaining angle: 11.7 degrees first, then 13% of the 78.3 left,
    // for 21.9 in all. Height closes 10% per step, so a 10 m jump shows as about 1 m.
    EXPECT_NEAR(cam->currentRotationAngle, 90 * 0.13f, 1e-3f);
    Steps(1);
    EXPECT_NEAR(cam->currentRotationAngle, 90 * (1 - 0.87f * 0.87f), 1e-3f);
    const float h = cam->currentHeight;
    car->transform().setPosition({0, 10, 0});
    Steps(1);
    EXPECT_NEAR(cam->currentHeight - h, 10 * 0.1f, 0.05f);
}

TEST_F(Camera, FrozenWhileTheMissionIsLost) {
    Build();
    Steps(50);
    // A fade is started first so that timeFade is in motion; equal values later show that it
    // stopped, not that it was idle.
    cam->SetFade();
    Steps(1);
    Config::Step = Config::stepFinFailed;
    const Vector3 p = CamPos();
    const float fade = cam->timeFade;
    car->transform().setPosition({30, 0, 30});
    Steps(30);
    EXPECT_EQ(CamPos(), p);
    EXPECT_EQ(cam->timeFade, fade) << "the fade stops too";
    Config::Step = Config::stepInGame;
    Steps(1);
    EXPECT_NE(CamPos(), p);
}

TEST_F(Camera, IntroFlightGlidesAndLooksWithAFadeOnTop) {
    Build();
    Steps(10);
    cam->DecrocheAndGo({0, 20, -50}, {0, 0, 0}, {0, 0, 10});
    EXPECT_EQ(Config::Step, Config::stepIntroCam);
    EXPECT_EQ(Config::refreshObjectQualityTime, 999);
    EXPECT_FLOAT_EQ(cam->timeFade, Mathf::PI / 2);
    Steps(10);
    EXPECT_NEAR(CamPos().z, -50 + 10 * 10 * 0.02f * 0.5f, 1e-3f) << "half the given velocity";
    const Vector3 look = cam->transform()->forward();
    EXPECT_GT(Vector3::Dot(look, (Vector3(0, 0, 0) - CamPos()).normalized()), 0.999f);
    EXPECT_NEAR(cam->timeFade, Mathf::PI / 2 - 10 * 1.4f * 0.02f, 1e-4f) << "the fade runs during the flight";
    rt.Frame(Time::fixedDeltaTime);
    // The overlay's opacity is the sine of timeFade, so it is 1 at a quarter turn and thins out as
    // the value runs down to 0.
    bool faded = false;
    for (const GUICommand& c : GUI::LastFrame().commands())
        faded |= c.texture == cam->fadeTexture && c.rect == Rect(0, 0, 1280, 720) &&
                 std::fabs(c.color.a - std::sin(cam->timeFade)) < 1e-4f;
    EXPECT_TRUE(faded) << "drawn over the whole screen";
    Steps(60);
    EXPECT_EQ(cam->timeFade, 0) << "clear after about 1.12 s";
    cam->StopDecroche(false);
    EXPECT_EQ(Config::Step, Config::stepInGameButNotReady);
    EXPECT_FALSE(cam->isDecroching);
}

// The two followers track different objects: the camera takes the car at (5, 1, 5), the effect the
// object named Player at the origin. Both face 90 degrees, which is +x, so 20 m behind the car is
// x = -15 and the effect sits at x = 1.
TEST_F(Camera, SimpleFollowCameraSitsBehindAndAbove) {
    car = GameObject::Create("Car");
    car->setTag("Player");
    car->transform().SetPositionAndRotation({5, 1, 5}, Quaternion::Euler(0, 90, 0));
    GameObject* c = GameObject::Create("Follow");
    c->AddComponent<CarSmoothFollow>();
    GameObject* fx = GameObject::Create("Sparks");
    GameObject* player = GameObject::Create("Player");
    player->transform().SetPositionAndRotation({0, 0, 0}, Quaternion::Euler(0, 90, 0));
    auto* follow = fx->AddComponent<FollowPlayer>();
    for (int i = 0; i < 300; ++i) rt.Frame(1.0f / 30);
    const Vector3 p = c->transform().position();
    EXPECT_NEAR(p.x, 5 - 20, 0.2f);
    EXPECT_NEAR(p.z, 5, 0.2f);
    EXPECT_NEAR(p.y, 1 + 5, 0.2f);
    EXPECT_TRUE(follow->emitting);
    EXPECT_NEAR(fx->transform().position().x, 1, 1e-4f) << "just ahead of the car";
    fx->SetActive(false);
    EXPECT_FALSE(follow->emitting);
}

}  // namespace
}  // namespace rc::test
