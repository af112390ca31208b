/*
 * Drives AI cars through small physics scenes and checks what the controller decides: following
 * waypoints, holding at the start, reversing when stuck, crashing, dodging obstacles, braking in
 * zones, chasing and reporting contacts. A test builds ground, a route or target and a car, then
 * advances the runtime in fixed steps and reads the controller's state, the inputs on the car's
 * physics component and the body's motion. Config::Step is shared global state that decides
 * whether the car may drive, so tests set it before stepping. Tests that loop over cases unload
 * the scene after each one, so that the next starts without the old ground, walls and cars.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CarScene.h"
#include "game/ai/AiMissionLinks.h"
#include "game/ai/BrakeZone.h"

using namespace rc;
using rc::test::AiCar;
using rc::test::CarScene;

namespace {

class AICarTest : public CarScene {
protected:
    // Waypoints every `step` along +z from the car's start, far beyond anything a test drives.
    WaypointsContainer* Straight(float x = 0, float step = 50, int n = 30) {
        // The first waypoint lies one step ahead of the origin rather than on it, and the last at
        // n times the step, 1500 m with the defaults. The second argument is the right-hand side
        // of the route, which is +x when driving along +z.
        auto* route = GameObject::Create("Route")->AddComponent<WaypointsContainer>();
        for (int i = 1; i <= n; ++i) route->AddWaypoint({x, 0, step * static_cast<float>(i)}, {1, 0, 0});
        return route;
    }
    // Builds a car facing +z on the given route. The extra setup runs after the route is assigned,
    // so it can override anything set here, and before the car wakes.
    AiCar Follower(const Vector3& at, WaypointsContainer* route,
                   const std::function<void(AICarController&)>& more = {}) {
        // Capturing by reference is enough because MakeCar runs the setup before it returns.
        return MakeCar(at, 0, [&](AICarController& ai) {
            ai.waypointsContainer = route;
            if (more) more(ai);
        });
    }
};

TEST_F(AICarTest, FollowerWithTwoLapsFinishesExactlyAtTheLastWaypointOfLapTwo) {
    Ground(400);
    WaypointsContainer* route = Circle({0, 0, 0}, 60, 16);
    // Waypoint 0 of the circle is at (0, 0, 60). The car starts 10 m before it and faces +x, along
    // the clockwise tangent, so it needs no turn to join the loop.
    AiCar c = MakeCar({-10, kRide, 60}, 90, [&](AICarController& ai) {
        ai.waypointsContainer = route;
        ai.nextWaypointPassRadius = 12;
        ai.nbLap = 2;
    });
    const int last = route->count() - 1;
    int lapAtPreviousFrame = 0, waypointAtPreviousFrame = 0;
    bool finished = false;
    // Lap and waypoint are sampled before each step, so when the loop ends they describe the frame
    // just before the finish. The limit is 150 s at 50 steps per second.
    for (int i = 0; i < 150 * 50 && !finished; ++i) {
        lapAtPreviousFrame = c.ai->lap;
        waypointAtPreviousFrame = c.ai->currentWaypoint;
        Steps(1);
        finished = c.ai->IsFinnished;
        ASSERT_FALSE(c.ai->IsCrashed);
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(c.ai->lap, 2);
    // The lap count goes from 1 to 2 on the very frame that finishes the race, while the last
    // waypoint is still the current one. A finish one waypoint early or late would break this pair
    // of checks.
    EXPECT_EQ(lapAtPreviousFrame, 1);
    EXPECT_EQ(waypointAtPreviousFrame, last);
    Vector3 target = route->position(last);
    // Waypoints lie at ground height, so the target is lifted to the car's height to keep the
    // vertical gap out of the distance compared with the pass radius of 12.
    target.y = c.position().y;
    EXPECT_LT(c.root->transform().InverseTransformPoint(target).magnitude(), 12.0f);
    // A finished car brakes to a stop and stays there with its fixed steer.
    Seconds(6);
    EXPECT_LT(c.ai->Speed, 1.0f);
    EXPECT_FLOAT_EQ(c.ai->brakeInput, 1);
    EXPECT_FLOAT_EQ(std::fabs(c.ai->steerInput), 0.02f);
}

TEST_F(AICarTest, StartDelayHoldsTheCarForItsSecondsOfPlayOnly) {
    struct Case {
        float waitBegin;
        float heldFor;  // seconds of play the car stands
    };
    for (const Case& k : {Case{0, 0}, Case{3, 3}}) {
        Ground(400);
        AiCar c = Follower({0, kRide, 0}, Straight());
        const Vector3 start = c.position();
        // Set after the car has woken, so the delay must be read while the car runs and not just
        // once on waking.
        c.ai->waitBegin = k.waitBegin;
        Config::Step = Config::stepInGameButNotReady;  // waiting for the player: no play time yet
        Seconds(2);
        EXPECT_FLOAT_EQ(c.ai->countBegin, 0);
        Config::Step = Config::stepInGame;
        // With a delay of 3 the car is checked at 2.9 s, still standing, and again at 4.0 s, when
        // it must have moved over a metre. With no delay there is no hold to check, and it gets
        // 1.1 s to cover that metre.
        if (k.heldFor > 0) {
            Seconds(k.heldFor - 0.1f);
            EXPECT_LT(Vector3::Distance(c.position(), start), 0.05f) << "waitBegin " << k.waitBegin;
        }
        Seconds(0.1f + 1.0f);
        EXPECT_GT(c.position().z - start.z, 1.0f) << "waitBegin " << k.waitBegin;
        rt.UnloadActiveScene();
    }
}

TEST_F(AICarTest, OutsideRunningAndWonStepsTheCarHoldsStill) {
    struct Case {
        int step;
        bool drives;
    };
    for (const Case& k : {Case{0, false}, Case{3, false}, Case{5, false}, Case{6, false}, Case{7, false},
                          Case{8, false}, Case{10, false}, Case{1, true}, Case{9, true}}) {
        Ground(400);
        AiCar c = Follower({0, kRide, 0}, Straight());
        // Replaces the stepInGame that SetUp chose, before the first frame runs, so the car never
        // gets a frame of driving in the cases that must hold.
        Config::Step = k.step;
        const Vector3 start = c.position();
        Seconds(2);
        if (k.drives) {
            EXPECT_GT(c.position().z - start.z, 2.0f) << "step " << k.step;
        } else {
            EXPECT_LT(Vector3::Distance(c.position(), start), 0.05f) << "step " << k.step;
            // These are the inputs on the physics component, so they show what reaches the wheels.
            // The steer is compared by magnitude because either sign is accepted.
            EXPECT_FLOAT_EQ(c.car->gasInput, 0) << "step " << k.step;
            EXPECT_FLOAT_EQ(c.car->brakeInput, 1) << "step " << k.step;
            EXPECT_FLOAT_EQ(std::fabs(c.car->steerInput), 0.05f) << "step " << k.step;
        }
        rt.UnloadActiveScene();
    }
}

TEST_F(AICarTest, StuckCarReversesAfterTwoSecondsAndDrivesOnAfterFourOrAtTwentyKmh) {
    struct Case {
        const char* name;
        bool wallBehind;
    };
    for (const Case& k : {Case{"boxed in", true}, Case{"free behind", false}}) {
        Ground(400);
        // Nose against a wall the route leads through.
        Wall({0, 0, 2.05f}, {20, 3, 1});
        if (k.wallBehind) Wall({0, 0, -2.55f}, {20, 3, 1});
        // The car is 4 m long, so its nose is at z = 1.5, 0.05 m from the wall face at 1.55. It
        // cannot gain speed forwards and the stuck clock starts almost at once.
        AiCar c = Follower({0, kRide, -0.5f}, Straight());
        // A time of -1 means that the change of direction has not happened yet. The loop ends as
        // soon as forwardAt is set.
        float reversedAt = -1, forwardAt = -1, speedAtForward = 0, forceBrakeAtForward = 0, stuckTimeBefore = 0;
        for (int i = 1; i <= 6 * 50 && forwardAt < 0; ++i) {
            // Read before the step because the clock is back at 0 once the car has switched to
            // forward, as the check on resetTime below expects.
            stuckTimeBefore = c.ai->resetTime;
            Steps(1);
            const float t = static_cast<float>(i) * 0.02f;
            if (reversedAt < 0 && c.direction() < 0) reversedAt = t;
            if (reversedAt >= 0 && forwardAt < 0 && c.direction() > 0) {
                forwardAt = t;
                speedAtForward = c.ai->Speed;
                forceBrakeAtForward = c.ai->ForceBrake;
            }
        }
        EXPECT_NEAR(reversedAt, 2.0f, 0.1f) << k.name;
        if (k.wallBehind) {
            EXPECT_NEAR(forwardAt, 4.0f, 0.1f) << k.name;
        } else {
            // Rolling back freely stops the stuck clock above 5 km/h; the speed ends the reverse.
            EXPECT_GT(forwardAt, reversedAt) << k.name;
            // The clock was still short of the four seconds that end the reverse of a boxed-in
            // car, so it cannot be what ended this one.
            EXPECT_LT(stuckTimeBefore, 3.5f) << k.name;
            EXPECT_GE(speedAtForward, 20.0f) << k.name;
        }
        EXPECT_FLOAT_EQ(forceBrakeAtForward, 0.2f) << k.name;
        EXPECT_FLOAT_EQ(c.ai->resetTime, 0) << k.name;
        EXPECT_FALSE(c.ai->IsCrashed) << k.name;
        rt.UnloadActiveScene();
    }
}

// A car whose body is held (kinematic) stands still however it is driven.
TEST_F(AICarTest, StandingCarCrashesItselfAfterNineSecondsCountedOverSeparateStops) {
    Ground(400);
    AiCar c = Follower({0, kRide, 0}, Straight());
    Steps(1);
    // Makes sure the engine sound was running, otherwise finding it stopped after the crash would
    // prove nothing.
    ASSERT_TRUE(c.engine->isPlaying());
    c.body->isKinematic = true;
    Seconds(5);
    ASSERT_LT(c.ai->Speed, 1);
    // Lets the car drive between the two stops. If moving reset the count, the second stop alone
    // would be far too short to reach nine seconds.
    c.body->isKinematic = false;
    Seconds(3);
    ASSERT_GT(c.ai->Speed, 1);
    c.body->isKinematic = true;
    c.body->setVelocity({});
    // The stops now add up to 5 + 3.7 = 8.7 s, just under nine. The further half second below
    // makes 9.2 s and must trigger the crash.
    Seconds(3.7f);
    EXPECT_FALSE(c.ai->IsCrashed);
    EXPECT_FALSE(c.smoke->gameObject()->activeSelf());
    Seconds(0.5f);
    EXPECT_TRUE(c.ai->IsCrashed);
    EXPECT_TRUE(c.smoke->gameObject()->activeSelf());
    EXPECT_TRUE(c.smoke->emit);
    EXPECT_FALSE(c.engine->isPlaying());
}

TEST_F(AICarTest, FinishedOrExemptCarsNeverCrashThemselves) {
    struct Case {
        const char* name;
        bool crashIfStoped, finished;
    };
    for (const Case& k : {Case{"finished", true, true}, Case{"exempt", false, false}}) {
        Ground(400);
        AiCar c = Follower({0, kRide, 0}, Straight(), [&](AICarController& ai) { ai.CrashIfStoped = k.crashIfStoped; });
        rt.BeginBatch();
        GameObject* beacon = GameObject::Create("Gyrophare", c.root);
        c.ai->Gyrophare = beacon;
        rt.EndBatch();
        c.body->isKinematic = true;
        if (k.finished) c.ai->ForceFinnish();
        // Twelve seconds of standing is well past the nine that crash an ordinary car. The
        // finished car must also have its beacon switched off, while the exempt one keeps it on.
        Seconds(12);
        EXPECT_FALSE(c.ai->IsCrashed) << k.name;
        EXPECT_EQ(beacon->activeSelf(), !k.finished) << k.name;
        rt.UnloadActiveScene();
    }
}

TEST_F(AICarTest, CrashAndForcedFinishAreFinalAndCrashOnlyOnce) {
    Ground(400);
    AiCar c = Follower({0, kRide, 0}, Straight());
    Seconds(2);
    c.ai->ForceFinnishCrashed();
    EXPECT_TRUE(c.ai->IsCrashed);
    EXPECT_FALSE(c.engine->isPlaying());
    // Restarting the sound by hand gives the second crash something to undo. If GoingCrash ran its
    // effects again, the engine would stop as it did the first time.
    c.engine->Play();
    c.ai->GoingCrash();  // a second crash changes nothing
    EXPECT_TRUE(c.engine->isPlaying());
    Seconds(5);
    EXPECT_LT(c.ai->Speed, 1);
    EXPECT_FLOAT_EQ(c.body->drag, 0.3f);
}

// One obstacle placed in front of or beside the car and the steering it should cause. A distance
// of 0 means no obstacle, and a negative expected value steers left, away from something on the
// right.
struct RayCase {
    const char* name;
    float angle;     // bearing of the obstacle from the car's heading
    float distance;  // from the ray origin to the obstacle's near side
    bool trigger;
    int layer;
    float expected;
};

class RayTest : public AICarTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayTest, SixRaysWeighTheirHitsByDistance) {
    const RayCase& k = GetParam();
    Ground(400);
    // Every layer except 9 counts as an obstacle, which is what the LayerMasked case relies on.
    AiCar c = Follower({0, kRide, 0}, Straight(), [](AICarController& ai) { ai.obstacleLayers = ~(1 << 9); });
    if (k.distance > 0) {
        const float r = k.angle * Mathf::Deg2Rad;
        const Vector3 dir{std::sin(r), 0, std::cos(r)};
        // Thin enough to sit on one ray only; the origin is 0.8 above the front wheels, at the car's centre.
        GameObject* pole = Box("Pole", Vector3{0, 1.3f, 0} + dir * (k.distance + 0.05f), {0.1f, 4, 0.1f});
        // Turns the pole's near face square to the ray. The pole is 0.1 thick and its centre is
        // 0.05 beyond k.distance, so the ray meets it at exactly that distance.
        pole->transform().setRotation(Quaternion::Euler(0, k.angle, 0));
        pole->GetComponent<BoxCollider>()->isTrigger = k.trigger;
        pole->setLayer(k.layer);
    }
    Config::Step = Config::stepInGameButNotReady;  // keep the car still
    // The car wakes and the physics world takes in the pole before the rays are cast by hand.
    Steps(1);
    c.ai->FixedRaycasts();
    EXPECT_NEAR(c.ai->rayInput, k.expected, 0.02f);
    EXPECT_EQ(c.ai->raycasting, k.expected != 0);
    // Weak hits are noticed but do not override the route. TightLeftFar gives 0.05, so raycasting
    // is true while ignoreWaypointNow stays false.
    EXPECT_EQ(c.ai->ignoreWaypointNow, std::fabs(k.expected) > 0.1f);
}

// The expected values fall linearly to zero at the end of each ray. Tight rays at 7 degrees give 1
// - d/20, so 5 m gives 0.75; wide rays at 25 degrees give half of that, so 10 m gives 0.25; side
// rays give 1 - d/3, so 1.5 m gives 0.5. The trigger and masked cases repeat the TightRight
// position and must give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayTest,
    ::testing::Values(RayCase{"Clear", 0, 0, false, 0, 0}, RayCase{"WideRight", 25, 10, false, 0, -0.25f},
                      RayCase{"WideLeft", -25, 15, false, 0, 0.125f}, RayCase{"TightRight", 7, 5, false, 0, -0.75f},
                      RayCase{"TightLeftFar", -7, 19, false, 0, 0.05f}, RayCase{"SideRight", 90, 1.5f, false, 0, -0.5f},
                      RayCase{"SideLeft", -90, 2.4f, false, 0, 0.2f}, RayCase{"BeyondReach", 7, 21, false, 0, 0},
                      RayCase{"TriggerIgnored", 7, 5, true, 0, 0}, RayCase{"LayerMasked", 7, 5, false, 9, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AICarTest, RaysSteerAroundAnotherCarAndTheCarsOwnBodyNeverCounts) {
    Ground(400);
    AiCar c = Follower({0, kRide, 0}, Straight());
    // Its box spans x from 2.1 to 3.9 and z from 4 to 8. The right-hand 25 degree ray meets its
    // side near z = 4.5, about 5 m out, for an input near -0.38.
    AiCar other = Follower({3, kRide, 6}, Straight());  // ahead on the right
    Config::Step = Config::stepInGameButNotReady;
    Steps(1);
    c.ai->FixedRaycasts();
    EXPECT_TRUE(c.ai->raycasting);
    EXPECT_LT(c.ai->rayInput, -0.1f);
    EXPECT_TRUE(c.ai->ignoreWaypointNow);
    // The first car is behind this one and out of reach of its rays. They start inside its own
    // box, so a false result also shows that its own collider is left out.
    other.ai->FixedRaycasts();
    EXPECT_FALSE(other.ai->raycasting);
}

TEST_F(AICarTest, BrakeZoneSlowsTheCarToItsTargetSpeedUntilItLeaves) {
    LongGround(-100, 1000);
    // The zone covers z from 180 to 320. With 2 m of car on each side of its centre, the car is
    // inside at 185 and 300 and fully out by 340.
    GameObject* zone = Box("Zone", {0, 1, 250}, {20, 4, 140});
    zone->GetComponent<BoxCollider>()->isTrigger = true;
    zone->AddComponent<BrakeZone>()->targetSpeed = 40;
    AiCar c = Follower({0, kRide, 0}, Straight());
    float before = 0;
    // The time limit stops the loop if the car never gets there, and the checks that follow then
    // fail. The speed kept is from the frame before the car passes 185.
    while (c.position().z < 185 && Time::time < 60) {
        before = c.ai->Speed;
        Steps(1);
    }
    EXPECT_GT(before, 80);
    EXPECT_TRUE(c.ai->inBrakeZone);
    EXPECT_FLOAT_EQ(c.ai->maximumSpeedInBrakeZone, 40);
    while (c.position().z < 300 && Time::time < 60) Steps(1);
    EXPECT_TRUE(c.ai->inBrakeZone);
    EXPECT_LT(c.ai->Speed, 44);
    EXPECT_GT(c.ai->Speed, 30);
    while (c.position().z < 340 && Time::time < 60) Steps(1);
    EXPECT_FALSE(c.ai->inBrakeZone);
    EXPECT_FLOAT_EQ(c.ai->maximumSpeedInBrakeZone, 0);
    Seconds(2);
    EXPECT_GT(c.ai->Speed, 50);
}

TEST_F(AICarTest, SpeedNeverPassesTheCapOnALongStraight) {
    LongGround(-100, 1000);
    AiCar c = Follower({0, kRide, 0}, Straight(), [](AICarController& ai) { ai.originalMaxSpeed = 70; });
    float top = 0;
    for (int i = 0; i < 20 * 50; ++i) {
        Steps(1);
        top = std::fmax(top, c.body->velocity().magnitude() * 3.6f);
    }
    // Shows that the car really got close to its cap of 70 km/h. Without this, a car that hardly
    // moved would pass the upper limit as well.
    EXPECT_GT(top, 65);
    EXPECT_LT(top, 70.5f);
}

TEST_F(AICarTest, SteeringComesBackFastThroughTheCentreAndTurnsInSlowly) {
    struct Case {
        float carSteer, bearing, expected;
    };
    // One frame of 0.02 s: SteerATT 1.5 towards the centre, then SteerACC 0.3 towards the wish.
    for (const Case& k : {Case{0, 27.5f, 0.006f}, Case{-0.5f, 27.5f, -0.464f}, Case{0.8f, 27.5f, 0.8f},
                          Case{0.3f, -27.5f, 0.264f}, Case{0.5f, 27.5f, 0.5f}}) {
        Ground(400);
        const float r = k.bearing * Mathf::Deg2Rad;
        auto* route = GameObject::Create("Route")->AddComponent<WaypointsContainer>();
        // Puts the only waypoint 100 m away at the given bearing. The wish is the bearing divided
        // by 55, so 27.5 degrees asks for a steer of 0.5.
        route->AddWaypoint({100 * std::sin(r), 0, 100 * std::cos(r)}, {1, 0, 0});
        AiCar c = Follower({0, kRide, 0}, route);
        // Steer left over from an earlier moment. From -0.5 towards 0.5, one frame adds 1.5 * 0.02
        // = 0.03 back towards the centre and 0.3 * 0.02 = 0.006 towards the wish, giving -0.464. A
        // steer already at or beyond the wish on the same side, such as 0.8, stays as it is.
        c.car->steerInput = k.carSteer;
        Steps(1);
        EXPECT_NEAR(c.ai->steerInput, k.bearing / 55, 1e-3f);
        EXPECT_NEAR(c.car->steerInput, k.expected, 1e-4f) << "from " << k.carSteer << " towards " << k.bearing / 55;
        rt.UnloadActiveScene();
    }
}

class ChaseTest : public AICarTest {
protected:
    // Builds a car facing +z that chases the player and has no route, so a test must also place a
    // player car for it to follow.
    AiCar Chaser(const Vector3& at, const std::function<void(AICarController&)>& more = {}) {
        return MakeCar(at, 0, [&](AICarController& ai) {
            ai._AIType = AIType::ChasePlayer;
            if (more) more(ai);
        });
    }
};

TEST_F(ChaseTest, FarChaserTurnsTransparentAndFasterThroughTrafficThenSolidWithinSeventy) {
    LongGround(-100, 1000);
    constexpr int kTraffic = 12;
    // Only this pair of layers stops colliding. The chaser can therefore pass through the traffic
    // only after it has really moved to the transparent layer.
    Physics::IgnoreLayerCollision(AICarController::transparentLayer, kTraffic);
    GameObject* traffic = Box("Traffic", {0, 1, 40}, {2, 1.5f, 4});
    traffic->setLayer(kTraffic);
    traffic->AddComponent<Rigidbody>()->mass = 1000;
    GameObject* player = PlayerCar({0, 0.6f, 600});
    AiCar c = Chaser({0, kRide, 0}, [](AICarController& ai) { ai.canTroughObject = true; });
    Steps(1);
    EXPECT_EQ(c.ai->targetChase.get(), player);
    EXPECT_TRUE(c.ai->IsTransparent);
    EXPECT_FLOAT_EQ(c.ai->currentMaxSpeed, 150);
    EXPECT_EQ(c.root->layer(), AICarController::transparentLayer);
    // The traffic box starts 0.25 m above the ground, so it is given a second to drop and settle
    // before its resting place is recorded.
    Seconds(1);
    const Vector3 trafficAt = traffic->transform().position();
    float top = 0;
    while (c.position().z < 60 && Time::time < 30) {
        Steps(1);
        top = std::fmax(top, c.ai->Speed);
    }
    // The loop may also end on its time limit, so this confirms that the car did pass the traffic,
    // which ends at z = 42.
    EXPECT_GE(c.position().z, 60);
    EXPECT_LT(Vector3::Distance(traffic->transform().position(), trafficAt), 0.1f) << "the chaser pushed the traffic";
    Seconds(5);
    top = std::fmax(top, c.ai->Speed);
    // Faster than the solid cap of 100, so the higher cap of 150 is really used and not just
    // stored.
    EXPECT_GT(top, 110);
    EXPECT_LE(top, 151);

    // Brings the player to 60 m ahead, inside the 70 m limit. A single step must then restore the
    // solid layer and the normal cap.
    player->transform().setPosition(c.position() + Vector3{0, 0, 60});
    Steps(1);
    EXPECT_FALSE(c.ai->IsTransparent);
    EXPECT_FLOAT_EQ(c.ai->currentMaxSpeed, 100);
    EXPECT_EQ(c.root->layer(), AICarController::solidLayer);
}

TEST_F(ChaseTest, ChaserGivesUpAfterItsCountdownAtSixtyPercentSpeedForGood) {
    LongGround(-100, 1000);
    PlayerCar({0, 0.6f, 900});
    AiCar c = Chaser({0, kRide, 0}, [](AICarController& ai) { ai.TimeBeforeGiveUp = 6; });
    // The countdown is checked on both sides of its 6 s, at 5.9 s and at 6.1 s. The speed above 65
    // beforehand shows that the later limit of 60 really slows the car.
    Seconds(5.9f);
    EXPECT_FALSE(c.ai->IsGiveUp);
    EXPECT_GT(c.ai->Speed, 65);
    Seconds(0.2f);
    EXPECT_TRUE(c.ai->IsGiveUp);
    EXPECT_FLOAT_EQ(c.ai->originalMaxSpeed, 60);
    EXPECT_FLOAT_EQ(c.ai->currentMaxSpeed, 60);
    Seconds(6);
    EXPECT_LE(c.ai->Speed, 60.5f);
    // If the reduction were applied again, the cap would drop from 60 to 36.
    EXPECT_FLOAT_EQ(c.ai->originalMaxSpeed, 60);  // once only
}

TEST_F(ChaseTest, ChaserAimsThreeAheadOfItsTargetAfterDrivingStraightAtFirst) {
    Ground(400);
    GameObject* player = PlayerCar({40, 0.6f, 0}, 0);  // off to the right, facing +z
    AiCar c = Chaser({0, kRide, 0}, [](AICarController& ai) { ai.BeginForward = 1; });
    // Checked at 0.9 s and 1.1 s, around the one second of BeginForward. The target is far to the
    // right, so steering near 0 at first can only come from that opening phase.
    Seconds(0.9f);
    EXPECT_NEAR(c.ai->steerInput, 0, 0.02f);
    Seconds(0.2f);
    EXPECT_GT(c.ai->steerInput, 0.5f);
    Vector3 aim = player->transform().position() + player->transform().forward() * 3.0f;
    EXPECT_NEAR(c.ai->myParam2Point.distanceXZ, Horizontal(c.position(), aim), 0.5f);
}

// Mission controllers as the AI car sees them; they count the calls they receive.
class FakeShakeoff : public Component, public ShakeoffLink {
public:
    int calls = 0;
    void GetCarDamage() override { ++calls; }
};
class FakeArrest : public Component, public ArrestLink {
public:
    int calls = 0;
    void SetCarDamage() override { ++calls; }
};

// Moves a kinematic body at a steady velocity.
class Pusher : public Component {
public:
    Vector3 velocity;
    void FixedUpdate() override {
        Rigidbody* b = GetComponent<Rigidbody>();
        // Moving the body by one step's distance, 0.3 m at 15 m/s, brings the box to the car at a
        // known speed whatever it touches.
        b->MovePosition(b->position() + velocity * Time::fixedDeltaTime);
    }
};

// Scenes in which the player runs into a parked AI car under a mission object that carries both
// fake controllers, so a test can tell which of them is notified and how often.
class ContactTest : public AICarTest {
protected:
    void TearDown() override {
        // The global pointer refers to the mission member of this fixture and must not outlive it.
        Config::currentMISSION = nullptr;
        AICarTest::TearDown();
    }
    // The AI car below a mission object, held by a long start delay, and the player driving into its back.
    AiCar Rammed(int missionType, float impactSpeed, bool carCanCrash = false) {
        Ground(400);
        mission.Type = missionType;
        Config::currentMISSION = &mission;
        missionRoot = GameObject::Create("Mission");
        shake = missionRoot->AddComponent<FakeShakeoff>();
        arrest = missionRoot->AddComponent<FakeArrest>();
        AiCar c = Follower({0, kRide, 0}, Straight(), [&](AICarController& ai) {
            // Far longer than any of these tests, so the AI never drives off and the contact comes
            // from the player alone.
            ai.waitBegin = 1000;
            ai.carCanCrash = carCanCrash;
        });
        c.root->transform().SetParent(&missionRoot->transform());
        c.car->brakeInput = 1;  // parked: the start delay leaves the commands alone
        // The player's nose is at z = -2.5 and the parked car's tail at -2, a gap of 0.5 m. It
        // closes in 0.25 s at 2 m/s and in about 0.03 s at 15 m/s.
        player = PlayerCar({0, 0.6f, -4.5f});
        player->AddComponent<Pusher>()->velocity = {0, 0, impactSpeed};
        return c;
    }
    OneMission mission;
    GameObject* missionRoot = nullptr;
    GameObject* player = nullptr;
    FakeShakeoff* shake = nullptr;
    FakeArrest* arrest = nullptr;
};

TEST_F(ContactTest, HardHitByThePlayerCrashesACarThatCanCrash) {
    struct Case {
        float impact;
        bool canCrash, crashes;
    };
    // Both conditions are needed: the same 15 m/s hit does nothing to a car that cannot crash, and
    // 5 m/s is too soft for one that can.
    for (const Case& k : {Case{15, true, true}, Case{5, true, false}, Case{15, false, false}}) {
        AiCar c = Rammed(0, k.impact, k.canCrash);
        Seconds(0.5f);
        EXPECT_EQ(c.ai->IsCrashed, k.crashes) << k.impact << " m/s, can crash " << k.canCrash;
        rt.UnloadActiveScene();
    }
}

TEST_F(ContactTest, ShakeoffPoliceCarReportsEveryContactStepAndBrakesForItsRandomDelay) {
    AiCar c = Rammed(Config::typeShakeOff, 2);
    Seconds(1.5f);
    // Contact begins after about 0.25 s, which leaves over 60 steps of touching. More than 10
    // calls means that the report repeats during contact and is not sent only on the first touch.
    EXPECT_GT(shake->calls, 10);
    EXPECT_EQ(arrest->calls, 0);
    EXPECT_GE(c.ai->ForceBrakeDelay, 0.2f - 1e-5f);
    EXPECT_LE(c.ai->ForceBrakeDelay, 0.9f + 1e-5f);
    // The small shift keeps a delay stored just below a whole tenth from leaving a remainder near
    // 1. For example, 2.99999 becomes 3.00099 and leaves about 0.001, within the tolerance.
    EXPECT_NEAR(std::fmod(c.ai->ForceBrakeDelay * 10 + 1e-3f, 1.0f), 0, 2e-3f);  // tenths of a second
    // The player is still pushing at this point, so the brake time stands at the full delay and
    // has not begun to run down.
    EXPECT_FLOAT_EQ(c.ai->ForceBrake, c.ai->ForceBrakeDelay);
}

TEST_F(ContactTest, ArrestFleeingCarReportsContactsOnlyInAnArrestMissionAndOnlyWithThePlayer) {
    struct Case {
        int type;
        bool tagged;
        bool reports;
    };
    for (const Case& k : {Case{Config::typeArrest, true, true}, Case{Config::typeRace, true, false},
                          Case{Config::typeArrest, false, false}}) {
        Rammed(k.type, 2);
        // Both the tag and the name are changed before the first step, so neither can mark the box
        // as the player when it touches the car.
        if (!k.tagged) {
            player->setTag("Untagged");
            player->setName("Box");
        }
        Seconds(1.5f);
        EXPECT_EQ(arrest->calls > 10, k.reports) << "type " << k.type << " tagged " << k.tagged;
        EXPECT_EQ(shake->calls, 0);
        // The player and the fakes belong to this scene, so their counters are read before it is
        // unloaded. The next call to Rammed sets the pointers anew.
        rt.UnloadActiveScene();
    }
}

}  // namespace
