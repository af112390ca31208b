/*
 * Tests the small scripts around the player's car: righting a flipped car, water and tunnel
 * triggers, world edges, the out-of-area warning, extra gravity and the demolition mission. Some
 * tests step frames so the engine drives the scripts; the water and tunnel tests call the trigger
 * handlers directly, which lets them fix the order and number of contacts. Car() builds the player
 * together with the mission objects, and Part() hangs tagged pieces on it. Mission state passes
 * through the static Config, so it is reset before and after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/core/Config.h"
#include "game/missions/ManageMission.h"
#include "game/missions/Write.h"
#include "game/vehicle/AddGravity.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/DemolitionCar.h"
#include "game/vehicle/FlipHelper.h"
#include "game/vehicle/ManageLimit.h"
#include "game/vehicle/MyPlayerManager.h"
#include "game/vehicle/RepousseLimite.h"
#include "game/vehicle/WaterExcept.h"
#include "game/vehicle/WaterTop.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficSpawner.h"

namespace rc::test {
namespace {

// Records the spray switches the water asks for.
class Spray : public Component, public SlipWaterEffect {
public:
    // Side 0 is the left and 1 the right, matching the SlipWaterL and SlipWaterR parts. Repeated
    // calls are kept too, so the tests can see how often a switch is sent.
    void UpdateSlipWater(int LR, bool onoff) override { calls.push_back({LR, onoff}); }
    struct Call {
        int side;
        bool on;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

class CarProps : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        Config::Reset();
        Time::Reset();
        Physics::Reset();
    }
    // The default frame is 1/30 s; tests that check velocities pass Time::fixedDeltaTime instead,
    // so that one frame is one physics step.
    void Frames(int n, float dt = 1.0f / 30) {
        for (int i = 0; i < n; ++i) rt.Frame(dt);
    }
    // The player's car as the water and the world edges see it: layer 8, a body, and its tagged parts.
    GameObject* Car() {
        rt.BeginBatch();
        write = GameObject::Create("Main Camera")->AddComponent<Write>();
        GameObject::Create("Missions")->AddComponent<ManageMission>();
        GameObject* car = GameObject::Create("Player");
        car->AddComponent<CarPhysics>();
        car->AddComponent<MyPlayerManager>();
        spray = car->AddComponent<Spray>();
        rt.EndBatch();
        // Only children present now take layer 8. Parts added later through Part() set their own
        // layer, which is how one can stand in for an AI car on layer 11.
        car->SetLayerRecursively(8);
        return car;
    }
    static GameObject* Part(GameObject* car, const char* tag, int layer = 8) {
        GameObject* p = GameObject::Create(tag, car);
        p->setTag(tag);
        p->setLayer(layer);
        return p;
    }

    Runtime rt;
    PhysicsWorld world{&rt};
    Spray* spray = nullptr;
    Write* write = nullptr;
};

TEST_F(CarProps, OverturnedCarIsRightedAfter15SecondsOnlyWhileDriving) {
    GameObject* car = GameObject::Create("Car");
    car->AddComponent<FlipHelper>();
    car->transform().SetPositionAndRotation({3, 1, 4}, Quaternion::Euler(0, 30, 0));
    Config::Step = Config::stepInGameButNotReady;
    Frames(3);
    car->transform().setRotation(Quaternion::Euler(0, 30, 90));  // on its side
    // Three seconds on its side is past the 1.5 s limit, yet nothing happens in this step. The
    // time is still counted, which is why the first in-game frame rights the car.
    Frames(90);
    EXPECT_NEAR(car->transform().position().y, 1, 1e-5f) << "not while waiting for the throttle";
    Config::Step = Config::stepInGame;
    Frames(1);
    EXPECT_NEAR(car->transform().position().y, 3, 1e-5f)
        << "at once once the drive begins: it has been down long enough";

    car->transform().setRotation(Quaternion::Euler(0, 30, 0));
    Frames(1);
    car->transform().setRotation(Quaternion::Euler(0, 30, 180));  // on its roof
    // At 1/30 s a frame, 44 frames make 1.47 s and 46 make 1.53, either side of the limit. The
    // wait also shows that the count began again after the first righting.
    Frames(44);                                                   // 1.47 s
    EXPECT_NEAR(car->transform().position().y, 3, 1e-5f);
    Frames(2);
    EXPECT_NEAR(car->transform().position().y, 5, 1e-5f) << "2 m up";
    EXPECT_NEAR(car->transform().position().x, 3, 1e-5f);
    const Vector3 up = car->transform().up(), fwd = car->transform().forward();
    EXPECT_NEAR(up.y, 1, 1e-4f) << "on its wheels";
    EXPECT_NEAR(std::atan2(fwd.x, fwd.z) * Mathf::Rad2Deg, 30, 0.01f) << "facing the way it was";
}

TEST_F(CarProps, WaterDrownsAndSplashesExceptInsideATunnel) {
    GameObject* car = Car();
    GameObject* roof = Part(car, "TopWater");
    GameObject* left = Part(car, "SlipWaterL");
    GameObject* right = Part(car, "SlipWaterR");
    GameObject* other = Part(car, "TopWater", 11);  // an AI car's roof
    for (GameObject* p : {roof, left, right, other}) p->AddComponent<BoxCollider>()->isTrigger = true;
    Collider& roofC = *roof->GetComponent<Collider>();
    Collider& leftC = *left->GetComponent<Collider>();
    Collider& rightC = *right->GetComponent<Collider>();

    GameObject* lake = GameObject::Create("Lake");
    WaterTop* water = lake->AddComponent<WaterTop>();
    WaterExcept* tunnel = GameObject::Create("Tunnel", lake)->AddComponent<WaterExcept>();
    Frames(1);
    ASSERT_EQ(water->myTunnel.get(), tunnel);

    // Steps 1 and 5 drown the car unless it is in the tunnel, step 10 drowns it even there, and 6,
    // 9 and 3 leave it alone.
    struct Case {
        int step;
        bool inTunnel;
        bool drowns;
    } cases[] = {{1, false, true},  {5, false, true},  {1, true, false},
                 {5, true, false},  {10, true, true},  // the refuel screen does not consult the tunnel
                 {6, false, false}, {9, false, false}, {3, false, false}};
    // The failed flag, spray record and counters would carry over between cases, and a drowning
    // changes Config::Step, so each case sets them afresh before touching the water.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << (c.inTunnel ? " in the tunnel" : ""));
        Config::Step = c.step;
        write->hasFailedExplication = false;
        spray->calls.clear();
        water->nbColL = water->nbColR = 0;
        tunnel->exceptWater = c.inTunnel;
        // Wheels first: once the roof is under, the mission is lost and the water stops acting.
        water->OnTriggerEnter(leftC);
        water->OnTriggerEnter(leftC);
        water->OnTriggerEnter(rightC);
        water->OnTriggerEnter(roofC);
        EXPECT_EQ(write->hasFailedExplication, c.drowns) << "the car reports the drowning";
        if (c.drowns) {
            // Two left contacts raise the count to 2 but send one switch, because only the first
            // contact on a side turns the spray on.
            EXPECT_EQ(water->nbColL, 2);
            EXPECT_EQ(spray->calls, (std::vector<Spray::Call>{{0, true}, {1, true}})) << "once per side";
        } else {
            EXPECT_TRUE(spray->calls.empty());
        }
    }
    // The layer 8 roof drowned under these same settings in the first case, so it is the layer
    // that spares this one.
    Config::Step = 1;
    tunnel->exceptWater = false;
    write->hasFailedExplication = false;
    water->OnTriggerEnter(*other->GetComponent<Collider>());
    EXPECT_FALSE(write->hasFailedExplication) << "other layers never drown";

    Config::Step = 1;
    tunnel->exceptWater = false;
    // The first exit lowers the count to 1 and sends nothing. The second reaches 0 and switches
    // the left spray off; the third leaves the count at 0 and sends the switch again.
    water->nbColL = 2;
    spray->calls.clear();
    water->OnTriggerExit(leftC);
    EXPECT_TRUE(spray->calls.empty());
    water->OnTriggerExit(leftC);
    water->OnTriggerExit(leftC);
    EXPECT_EQ(water->nbColL, 0) << "never below zero";
    EXPECT_EQ(spray->calls, (std::vector<Spray::Call>{{0, false}, {0, false}}));
}

// Two entries and one exit leave nbCol at 1, so a car halfway out is still covered. Clearing
// exceptWater on the first exit would expose it to the water while part of it is inside.
TEST_F(CarProps, TunnelCountsTheCarsPartsInside) {
    GameObject* car = Car();
    Collider& a = *Part(car, "A")->AddComponent<BoxCollider>();
    Collider& b = *Part(car, "B")->AddComponent<BoxCollider>();
    WaterExcept* tunnel = GameObject::Create("Tunnel")->AddComponent<WaterExcept>();
    tunnel->OnTriggerEnter(a);
    tunnel->OnTriggerEnter(b);
    tunnel->OnTriggerExit(a);
    EXPECT_TRUE(tunnel->exceptWater) << "one part is still inside";
    tunnel->OnTriggerExit(b);
    EXPECT_FALSE(tunnel->exceptWater);
    EXPECT_EQ(tunnel->nbCol, 0);
}

TEST_F(CarProps, WorldEdgePushesTheCarWhileItStaysInside) {
    GameObject* car = Car();
    car->AddComponent<BoxCollider>()->size = {2, 1, 4};
    Rigidbody* body = car->AddComponent<Rigidbody>();
    body->useGravity = false;
    GameObject* edge = GameObject::Create("Edge");
    edge->transform().setPosition({0, 0, 0});
    auto* box = edge->AddComponent<BoxCollider>();
    box->size = {10, 10, 10};
    box->isTrigger = true;
    auto* push = edge->AddComponent<RepousseLimite>();
    push->X = -1;
    push->Z = 1;
    push->force = 10;
    const float dt = Time::fixedDeltaTime;
    // With steps of 0.02 s, frames 3 to 11 each apply a push: nine of them at 10 m/s² give 1.8 m/s
    // on each axis. The car drifts far less than the box's size meanwhile, so it stays inside.
    Frames(11, dt);
    // The first step reports the entry, the second the first stay; each stay pushes in the step after.
    EXPECT_NEAR(body->velocity().x, -10 * 9 * dt, 1e-3f);
    EXPECT_NEAR(body->velocity().z, 10 * 9 * dt, 1e-3f);
    car->transform().setPosition({100, 0, 0});
    // This frame uses up the push still pending from the last stay; only after it does a cleared
    // velocity prove that none follow.
    Frames(1, dt);
    body->setVelocity({});
    Frames(5, dt);
    EXPECT_EQ(body->velocity(), Vector3::zero()) << "no push once outside";
}

TEST_F(CarProps, WarningOutsideThePlayAreaOnRefreshTicks) {
    GameObject* car = GameObject::Create("Player");
    GameObject* warning = GameObject::Create("Warning");
    auto* limit = GameObject::Create("Limit")->AddComponent<ManageLimit>();
    limit->thisGameobject = warning;
    // The limit is 1250 on each axis separately, inclusive: (1250, 1250) is inside, 1251 and -1260
    // are not. A position is judged only on a refresh tick, so the second row keeps the warning
    // hidden until the third.
    struct Case {
        Vector3 pos;
        bool tick;
        bool shown;
    } cases[] = {
        {{0, 0, 0}, true, false},    {{1251, 0, 0}, false, false},   {{1251, 0, 0}, true, true},
        {{0, 0, -1260}, true, true}, {{1250, 0, 1250}, true, false}, {{-1300, 0, 0}, true, true},
    };
    Frames(1);
    for (const Case& c : cases) {
        car->transform().setPosition(c.pos);
        Config::refreshObjectQuality = c.tick;
        Frames(1);
        EXPECT_EQ(warning->activeSelf(), c.shown) << c.pos.x << ", " << c.pos.z;
    }
}

TEST_F(CarProps, ExtraGravityOnDynamicBodiesOnly) {
    auto drop = [&](bool kinematic) {
        GameObject* o = GameObject::Create("Crate");
        o->AddComponent<BoxCollider>();
        Rigidbody* b = o->AddComponent<Rigidbody>();
        b->isKinematic = kinematic;
        o->AddComponent<AddGravity>();
        return b;
    };
    Rigidbody* crate = drop(false);
    Rigidbody* lift = drop(true);
    // Both crates start at the origin; moving this one 10 m aside keeps the falling one clear of
    // its collider.
    lift->transform()->setPosition({10, 0, 0});
    Frames(50, Time::fixedDeltaTime);
    // Fifty steps are one second, so gravity and the extra 8 m/s² add up to about 17.8 m/s
    // downward.
    EXPECT_NEAR(crate->velocity().y, -(9.81f + 8) * 1.0f, 0.2f);
    EXPECT_EQ(lift->velocity().y, 0);
}

TEST_F(CarProps, DemolitionScoresCrashesUntilTheTimeRunsOut) {
    // opt1 is the length of the run in seconds. Three wrecks reach star2 at 2 but not star3 at 4,
    // hence two stars. The mission is in place before the controller starts.
    OneMission mission;
    mission.opt1 = 2;
    mission.star2 = 2;
    mission.star3 = 4;
    Config::currentMISSION = &mission;
    rt.BeginBatch();
    Write* write = GameObject::Create("Main Camera")->AddComponent<Write>();
    GameObject::Create("Missions")->AddComponent<ManageMission>();
    GameObject* controller = GameObject::Create("M6-prefab");
    controller->AddComponent<AudioSource>();
    auto* demo = controller->AddComponent<DemolitionCar>();
    GameObject* pose = GameObject::Create("After");
    pose->transform().setPosition({7, 8, 9});
    demo->ForcePosHeli = pose;
    rt.EndBatch();
    Config::Step = Config::stepInGame;
    Frames(1);
    EXPECT_EQ(DemolitionCar::Instance, demo);
    EXPECT_EQ(Config::mDemolitionCar.get(), demo);
    EXPECT_TRUE(write->labelTopLeft);
    demo->CarDestroyed();
    demo->CarDestroyed();
    demo->CarDestroyed();
    EXPECT_EQ(Config::currentScore, 3);
    EXPECT_EQ(Config::winScore, "2.0") << "time left, one decimal";
    // While the clock runs, winScore shows the seconds left; once it ends, winScore shows the
    // wreck count and the pose's position goes to ForcePositionCopter.
    Frames(60);
    EXPECT_TRUE(demo->isFinnished);
    EXPECT_EQ(demo->mytime, 0);
    EXPECT_EQ(Config::winNbStar, 2);
    EXPECT_EQ(Config::winScore, "3");
    EXPECT_EQ(Config::ForcePositionCopter, Vector3(7, 8, 9));
    EXPECT_EQ(Config::Step, Config::stepWinMission);
    // With the step back in-game, it must be the finished run that stops the scoring, not the
    // step.
    Config::Step = Config::stepInGame;
    demo->CarDestroyed();
    EXPECT_EQ(Config::currentScore, 3) << "a crash after the time ran out scores nothing";
    // The links are dropped in two stages: disabling clears the one in Config, destroying clears
    // Instance.
    controller->SetActive(false);
    EXPECT_EQ(Config::mDemolitionCar.get(), nullptr);
    rt.DestroyImmediate(controller);
    EXPECT_EQ(DemolitionCar::Instance, nullptr);
}

TEST_F(CarProps, DemolitionScoresTheWrecksTheTrafficReports) {
    OneMission mission;
    mission.opt1 = 30;
    Config::currentMISSION = &mission;
    rt.BeginBatch();
    GameObject::Create("Main Camera")->AddComponent<Write>();
    GameObject::Create("Missions")->AddComponent<ManageMission>();
    auto* spawner = GameObject::Create("TrafficSpawner")->AddComponent<TrafficSpawner>();
    GameObject* controller = GameObject::Create("M11-prefab");
    controller->AddComponent<AudioSource>();
    controller->AddComponent<DemolitionCar>();
    TrafficCar* car = TrafficCar::Build(GameObject::Create("TrafficCarsContainer"));
    rt.EndBatch();
    Config::Step = Config::stepInGame;
    Frames(1);
    // Nothing in the test sets onCarCrashed, so it must have been hooked up during start-up. The
    // same car reported twice then scores twice; repeats are not filtered out.
    ASSERT_TRUE(spawner->onCarCrashed) << "the spawner tells the mission of each wreck";
    spawner->onCarCrashed(*car);
    spawner->onCarCrashed(*car);
    EXPECT_EQ(Config::currentScore, 2);
    // The callback is still called once the controller is gone, so the hook has to cope with no
    // demolition running and must not reach for the destroyed object.
    rt.DestroyImmediate(controller);
    spawner->onCarCrashed(*car);
    EXPECT_EQ(Config::currentScore, 2) << "no demolition running, nothing scores";
}

}  // namespace
}  // namespace rc::test
