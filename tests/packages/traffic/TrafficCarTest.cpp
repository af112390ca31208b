#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// A turn across the road between offset lanes meets the lane out past the end of the lane in:
// the car must carry on beyond that end to the turn (it used to circle there, its progress held
// at the lane's end, short of the turn).
TEST_F(TrafficCarTest, TurnsAcrossTheRoadWhereTheTurnLiesPastTheLanesEnd) {
    const int a = graph->AddNode({0, 0, -200});
    const int b = graph->AddNode({0, 0, 0});
    const int c = graph->AddNode({-200, 0, 0});
    const int in = graph->AddLane(a, b, 50, 3.0f);
    const int out = graph->AddLane(b, c, 50, 3.0f);
    TrafficCar& car = Car(in, 150);
    Steps(900);
    EXPECT_EQ(car.lane, out);
    EXPECT_LT(car.transform()->position().x, -40.0f) << "on its way along the lane out";
    EXPECT_NEAR(car.transform()->position().z, 3.0f, 1.0f);
    EXPECT_LT(car.transform()->forward().x, -0.95f);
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

// An imposter behind another car on its route: down a slope, round a bend, then up to the car
// ahead, which either pulls away sluggishly or stands wrecked.
struct FollowCase {
    const char* name;
    bool leaderWrecked;
};
class ImposterFollowTest : public TrafficCarTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(ImposterFollowTest, FollowsItsRouteOnTheLaneAndKeepsItsGap) {
    const int a = graph->AddNode({0, 8, -300});
    const int b = graph->AddNode({0, 0, 0});
    const int c = graph->AddNode({900, 0, 0});
    const int in = graph->AddLane(a, b, 50);
    const int out = graph->AddLane(b, c, 50);
    auto traffic = std::make_shared<std::vector<Ref<TrafficCar>>>();
    TrafficCar& leader = Car(out, 20);
    TrafficCar& car = Car(in, 100);
    *traffic = {&leader, &car};
    leader.traffic = car.traffic = traffic;
    Steps(5);  // the leader settles on its wheels
    const int wheelsBefore = world.stats().wheels;
    car.BecomeImposter();
    if (GetParam().leaderWrecked) leader.Crash();
    else {
        leader.BecomeImposter();
        leader.imposterAcceleration = 0.3f;
    }
    Steps(1);
    EXPECT_TRUE(car.body->isKinematic);
    const int imposterWheels = GetParam().leaderWrecked ? 4 : 8;
    EXPECT_EQ(world.stats().wheels, wheelsBefore - imposterWheels) << "an imposter's wheels are out of the world";

    float offLine = 0, offSurface = 0, closest = INFINITY;
    for (int i = 0; i < 3000; ++i) {
        Steps(1);
        const Vector3 p = car.transform()->position();
        for (const Ref<WheelCollider>& w : car.wheels) ASSERT_FALSE(w->isGrounded());
        if (car.lane == in && p.z < -20) {
            offLine = std::max(offLine, std::fabs(p.x));
            offSurface = std::max(offSurface, std::fabs(p.y - (-p.z / 300 * 8 + car.rideHeight)));
        } else if (car.lane == out && p.x > 20) {
            offLine = std::max(offLine, std::fabs(p.z));
            offSurface = std::max(offSurface, std::fabs(p.y - car.rideHeight));
        }
        closest = std::min(closest, leader.transform()->position().x - 2 - (p.x + 2));
    }
    EXPECT_LT(offLine, 0.3f) << "on its lane's line";
    EXPECT_LT(offSurface, 0.02f) << "at its ride height over the lane";
    EXPECT_EQ(car.lane, out);
    EXPECT_NEAR(car.transform()->forward().x, 1.0f, 0.01f);
    EXPECT_GT(closest, car.stopDistance * 0.8f);
    EXPECT_LT(closest, car.detectDistance) << "it did catch up";
    if (GetParam().leaderWrecked) {
        EXPECT_LT(car.Speed(), 0.1f);
        EXPECT_LT(closest, car.stopDistance + 1.5f) << "stops where it would behind what it saw";
    } else {
        EXPECT_NEAR(car.Speed(), leader.Speed(), 0.5f);
    }
    EXPECT_EQ(crashes, GetParam().leaderWrecked ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Leaders, ImposterFollowTest,
                         ::testing::Values(FollowCase{"Driving", false}, FollowCase{"Wrecked", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Hit hard, an imposter crashes like any car and stays a physics car from then on.
TEST_F(TrafficCarTest, ACrashedImposterIsAPhysicsCarAgain) {
    const int lane = StraightLane();
    TrafficCar& car = Car(lane, 1000);
    Steps(5);
    car.BecomeImposter();
    car.Crash();
    EXPECT_FALSE(car.imposter());
    car.BecomeImposter();
    EXPECT_FALSE(car.imposter()) << "a wreck stays physical";
    Steps(2);
    EXPECT_FALSE(car.body->isKinematic);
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

// The position the cars read of each other is kept between changes: whatever moves the car, or
// any object it hangs under, it must give what its transform gives at once. Every case changes
// one thing after the position was read (and kept).
struct MoveCase {
    const char* name;
    void (*move)(Transform& car, Transform& container, Transform& outer);
};
class TrafficCarPositionTest : public TrafficCarTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TrafficCarPositionTest, FollowsEveryChangeAboveAndOnTheCar) {
    const int lane = StraightLane();
    GameObject* outer = GameObject::Create("Outer");
    outer->transform().SetPositionAndRotation({3, 1, -2}, Quaternion::Euler(0, 30, 0));
    GameObject* container = GameObject::Create("Container", outer);
    container->transform().setLocalPosition({-5, 0, 7});
    TrafficCar* car = TrafficCar::Build(container);
    car->lanes = graph;
    car->PlaceOn(lane, 1000);
    ASSERT_EQ(car->WorldPosition(), car->transform()->position());
    const Vector3 before = car->WorldPosition();
    ASSERT_EQ(car->WorldPosition(), car->transform()->position()) << "read again unchanged";
    GetParam().move(*car->transform(), container->transform(), outer->transform());
    ASSERT_NE(car->transform()->position(), before) << "the change moves the car";
    EXPECT_EQ(car->WorldPosition(), car->transform()->position());
}
INSTANTIATE_TEST_SUITE_P(
    Changes, TrafficCarPositionTest,
    ::testing::Values(
        MoveCase{"CarMoved", [](Transform& c, Transform&, Transform&) { c.setPosition(c.position() + Vector3(0, 0, 4)); }},
        MoveCase{"ContainerMoved", [](Transform&, Transform& k, Transform&) { k.setLocalPosition({1, 2, 3}); }},
        MoveCase{"ContainerScaled", [](Transform&, Transform& k, Transform&) { k.setLocalScale({2, 2, 2}); }},
        MoveCase{"OuterTurned", [](Transform&, Transform&, Transform& o) { o.setLocalRotation(Quaternion::Euler(0, -60, 0)); }},
        MoveCase{"ContainerTakenOut", [](Transform&, Transform& k, Transform&) { k.SetParent(nullptr, false); }},
        MoveCase{"CarTakenOut", [](Transform& c, Transform&, Transform&) { c.SetParent(nullptr, false); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Hung deeper than the chain a car keeps, it still sees its top object move.
TEST_F(TrafficCarTest, APositionUnderADeepHierarchyFollowsItsTop) {
    const int lane = StraightLane();
    GameObject* top = GameObject::Create("Level0");
    GameObject* under = top;
    for (int i = 1; i < 6; ++i) {
        under = GameObject::Create("Level" + std::to_string(i), under);
        under->transform().setLocalPosition({1, 0, 0});
    }
    TrafficCar* car = TrafficCar::Build(under);
    car->lanes = graph;
    car->PlaceOn(lane, 1000);
    ASSERT_EQ(car->WorldPosition(), car->transform()->position());
    top->transform().setLocalPosition({0, 0, 50});
    EXPECT_EQ(car->WorldPosition(), car->transform()->position());
    EXPECT_NEAR(car->WorldPosition().z, 50.0f, 1e-3f);
}
