#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsFixture.h"
#include "packages/traffic/TrafficCar.h"
#include "TrafficScene.h"

using namespace rc;

namespace {

// Moves a kinematic body along +z at a set speed: a slow car ahead.
class Pacer : public Component {
public:
    float speed = 5;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        rb->MovePosition(rb->position() + Vector3(0, 0, speed * Time::fixedDeltaTime));
    }
};

class TrafficCarTest : public test::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        Random::InitState(3);
        test::FlatGround();
        graph = std::make_shared<LaneGraph>();
    }
    // A lane north along x = 0 from z = -1000 to z = 1000 (two nodes), 50 km/h.
    int StraightLane(float speed = 50) {
        const int a = graph->AddNode({0, 0, -1000});
        const int b = graph->AddNode({0, 0, 1000});
        return graph->AddLane(a, b, speed);
    }
    TrafficCar& Car(int lane, float along) {
        TrafficCar* car = TrafficCar::Build(nullptr);
        car->lanes = graph;
        car->onCrash = [this](TrafficCar&) { ++crashes; };
        car->PlaceOn(lane, along);
        return *car;
    }
    float FrontZ(const TrafficCar& c) const { return c.transform()->position().z + 2.0f; }

    std::shared_ptr<LaneGraph> graph;
    int crashes = 0;
};

TEST_F(TrafficCarTest, DrivesItsLaneAtTheSpeedLimit) {
    const int lane = StraightLane(50);
    TrafficCar& car = Car(lane, 0);
    car.transform()->setPosition(car.transform()->position() + Vector3(1.5f, 0, 0));  // placed off the line
    Steps(600);
    EXPECT_NEAR(car.Speed() * 3.6f, 50.0f, 4.0f);
    EXPECT_NEAR(car.transform()->position().x, 0.0f, 0.3f);
    EXPECT_GT(car.transform()->position().z, -1000 + 60);
    EXPECT_GT(car.transform()->up().y, 0.99f);
    EXPECT_EQ(crashes, 0);
}

TEST_F(TrafficCarTest, TurnsAtAJunctionOntoTheOnlyWayOn) {
    const int a = graph->AddNode({0, 0, -200});
    const int b = graph->AddNode({0, 0, 0});
    const int c = graph->AddNode({200, 0, 0});
    const int in = graph->AddLane(a, b, 50);
    const int out = graph->AddLane(b, c, 50);
    TrafficCar& car = Car(in, 120);
    float slowest = INFINITY;
    for (int i = 0; i < 600; ++i) {
        Steps(1);
        if (std::fabs(car.transform()->position().z) < 5 && car.transform()->position().x < 5)
            slowest = std::min(slowest, car.Speed() * 3.6f);
    }
    EXPECT_EQ(car.lane, out);
    EXPECT_NEAR(car.transform()->position().z, 0.0f, 0.8f);
    EXPECT_GT(car.transform()->position().x, 30.0f);
    EXPECT_NEAR(car.transform()->forward().x, 1.0f, 0.02f);
    EXPECT_LT(slowest, car.cornerSpeed + 8) << "slows for the corner";
    EXPECT_EQ(crashes, 0);
}

// Standing where its route turns sharply back, the car's look along the route points behind it:
// that look must not find the car's own body and hold it there for good.
TEST_F(TrafficCarTest, ATurnBehindItDoesNotMakeItWaitOnItself) {
    const int a = graph->AddNode({0, 0, -200});
    const int b = graph->AddNode({0, 0, 0});
    const int c = graph->AddNode({-150, 0, -150});
    const int in = graph->AddLane(a, b, 50);
    graph->AddLane(b, c, 50);
    TrafficCar& car = Car(in, 199);
    Steps(2);
    EXPECT_TRUE(std::isinf(car.obstacleDistance)) << "sees something " << car.obstacleDistance << " m ahead";
}

// At a dead end the only way on is back: the car turns round and drives the other way.
TEST_F(TrafficCarTest, TurnsRoundAtADeadEnd) {
    const int a = graph->AddNode({0, 0, -300});
    const int b = graph->AddNode({0, 0, 0});
    const int in = graph->AddLane(a, b, 50);
    const int back = graph->AddLane(b, a, 50);
    TrafficCar& car = Car(in, 200);
    Steps(1500);
    EXPECT_EQ(car.lane, back);
    EXPECT_LT(car.transform()->position().z, -40.0f) << "on its way back";
    EXPECT_LT(car.transform()->forward().z, -0.9f);
}

TEST_F(TrafficCarTest, StopsShortOfAnObstacleAndGoesOnWhenItIsGone) {
    const int lane = StraightLane();
    TrafficCar& car = Car(lane, 900);
    GameObject* block = Box("Block", {0, 1, 0}, {4, 2, 1});  // 100 m ahead
    Steps(700);
    EXPECT_LT(std::fabs(car.Speed()), 0.3f);
    const float gap = -0.5f - FrontZ(car);
    EXPECT_GT(gap, car.stopDistance - 1.5f);
    EXPECT_LT(gap, car.stopDistance + 2.0f);
    EXPECT_EQ(crashes, 0);
    rt.DestroyImmediate(block);
    Steps(300);
    EXPECT_GT(car.Speed(), 5.0f);
}

TEST_F(TrafficCarTest, KeepsItsDistanceBehindASlowerCar) {
    const int lane = StraightLane();
    TrafficCar& car = Car(lane, 900);
    GameObject* slow = Box("Slow", {0, 1, -50}, {1.8f, 1.4f, 4});
    auto* rb = slow->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    slow->AddComponent<Pacer>()->speed = 6;
    float closest = INFINITY;
    for (int i = 0; i < 1500; ++i) {
        Steps(1);
        closest = std::min(closest, slow->transform().position().z - 2 - FrontZ(car));
    }
    EXPECT_NEAR(car.Speed(), 6.0f, 0.6f);
    EXPECT_GT(closest, car.stopDistance * 0.8f);
    EXPECT_EQ(crashes, 0);
}

struct HitCase {
    float impact;  // m/s of a 1000 kg block into the car's side
    bool canCrash;
    bool crashes;
};
class TrafficCrashTest : public TrafficCarTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(TrafficCrashTest, OnlyAHardHitCrashesACarThatCan) {
    const int lane = StraightLane();
    TrafficCar& car = Car(lane, 1000);
    car.canCrash = GetParam().canCrash;
    Steps(5);
    const Vector3 p = car.transform()->position();
    GameObject* ram = Box("Ram", p + Vector3(-4, 0.3f, 1), {2, 1.2f, 2});
    auto* rb = ram->AddComponent<Rigidbody>();
    rb->mass = 1000;
    rb->useGravity = false;
    rb->setVelocity({GetParam().impact, 0, 0});
    Steps(100);
    EXPECT_EQ(car.isCrashed, GetParam().crashes);
    EXPECT_EQ(crashes, GetParam().crashes ? 1 : 0);
    EXPECT_EQ(car.crashedSmoke->activeSelf(), GetParam().crashes);
    if (GetParam().crashes) {
        rb->setVelocity({});
        Steps(300);
        EXPECT_LT(car.body->velocity().magnitude(), 0.5f) << "a crashed car stops";
    }
}
INSTANTIATE_TEST_SUITE_P(Hits, TrafficCrashTest,
                         ::testing::Values(HitCase{20, true, true}, HitCase{4, true, false}, HitCase{20, false, false}));

}  // namespace
