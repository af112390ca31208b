/*
 * Drives a test car on flat terrain and checks its speed, braking, cornering, reversing, steering,
 * crash reports, drift preset and effects. The base fixture settles the car on its wheels; tests
 * then set the input fields or the body's velocity directly, step the simulation and read the
 * result from the car. TestDrive supplies the longer measured runs, and HandbrakeTurnSlip is the
 * manoeuvre shared by the drift and effects tests. VehicleSettings is shared by all cars and
 * outlives a test, so it is reset before and after each one, and a preset is chosen before the car
 * is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/physics/PhysicsFixture.h"
#include "packages/vehicle/CarController.h"
#include "packages/vehicle/TestDrive.h"
#include "packages/vehicle/VehicleSettings.h"

using namespace rc;
using rc::test::BuildTestCar;
using rc::test::kTestCarRide;
using rc::test::PhysicsFixture;
using rc::test::TestDrive;

namespace {

class CarControllerTest : public PhysicsFixture {
protected:
    // Resets the shared settings so that a preset chosen elsewhere cannot change the handling
    // measured here.
    void SetUp() override {
        PhysicsFixture::SetUp();
        VehicleSettings::Reset();
    }
    void TearDown() override {
        VehicleSettings::Reset();
        PhysicsFixture::TearDown();
    }
    // A car settled on a 2 km flat ground.
    CarController& Car(float heading = 0) {
        test::FlatLand();
        // The ground reaches from -3000 to 3000, so a car starting at z = -2800 and facing +z has
        // 5,800 m ahead of it for the long runs.
        GameObject* go = BuildTestCar({0, kTestCarRide, -2800}, heading);
        // Lets the suspension take the weight before a test sets inputs or measures anything.
        Steps(30);
        return *go->GetComponent<CarController>();
    }
    // Signed speed along the car's nose in m/s, negative in reverse, which a plain velocity
    // magnitude could not show.
    float Forward(const CarController& c) const { return Vector3::Dot(c.rigid->velocity(), c.transform()->forward()); }
};

TEST_F(CarControllerTest, TestDriveNumbersAreThoseOfAnArcadeCar) {
    CarController& car = Car();
    TestDrive drive(rt, car);
    test::DriveNumbers n;
    n.zeroTo100 = drive.ZeroTo100();
    // Goes on from the 100 km/h just reached, with the steering still centred by ZeroTo100. It
    // adds 60 s flat out, and the sideways drift below is measured over both runs.
    n.topSpeed = drive.TopSpeed();
    const Vector3 p = car.transform()->position();
    EXPECT_NEAR(p.x, 0.0f, 1.0f) << "pulls to one side";
    EXPECT_GT(car.transform()->up().y, 0.99f);
    car.gasInput = 0;
    Steps(1);
    std::printf("0-100 %.2f s, top %.1f km/h (maxspeed %.0f)\n", n.zeroTo100, n.topSpeed, car.maxspeed);
    // A car that never reaches 100 km/h returns infinity and fails here too.
    EXPECT_LT(n.zeroTo100, 11.0f);
    EXPECT_GT(n.topSpeed, car.maxspeed - 15);
    EXPECT_LE(n.topSpeed, car.maxspeed + 1);
}

TEST_F(CarControllerTest, BrakesFrom100) {
    CarController& car = Car();
    TestDrive drive(rt, car);
    const float d = drive.BrakeFrom(100);
    std::printf("braking 100-0 %.1f m\n", d);
    // From 27.8 m/s, stopping in 50 m takes about 7.7 m/s², or 0.79 g; the 30 m limit below
    // matches 1.3 g.
    EXPECT_LT(d, 50.0f);
    EXPECT_GT(d, 30.0f);  // more than 1.3 g would be a bug, not brakes
    EXPECT_NEAR(car.transform()->position().x, 0.0f, 1.0f);
}

TEST_F(CarControllerTest, HoldsASteadyCircle) {
    CarController& car = Car();
    TestDrive drive(rt, car);
    const float g = drive.LateralG(50);
    std::printf("lateral %.2f g on a 50 m circle\n", g);
    // Holding 0.75 g on a 50 m radius means about 19 m/s, or 69 km/h. The result stays 0 if the
    // car never holds the line for a second, so that fails as well.
    EXPECT_GT(g, 0.75f);
    EXPECT_LT(g, 1.3f);
    EXPECT_GT(car.transform()->up().y, 0.95f);
}

struct SteerCase {
    float input;
    float sign;  // of the heading change, + right
};
class SteerSignTest : public CarControllerTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteerSignTest, TurnsToTheSideOfTheInputAndStaysUpright) {
    CarController& car = Car();
    car.gasInput = 1;
    // Gathers speed in a straight line first, as a car at rest would not change its heading.
    Steps(100);
    car.gasInput = 0.4f;
    car.steerInput = GetParam().input;
    Steps(100);
    // Euler angles may read a left turn of 30 degrees as 330; DeltaAngle makes that -30, and the
    // case's sign turns it into +30 for the check.
    const float heading = Mathf::DeltaAngle(0, car.transform()->eulerAngles().y);
    EXPECT_GT(heading * GetParam().sign, 20.0f);
    EXPECT_GT(car.transform()->up().y, 0.97f);
    // The front wheels show the lock, narrowed by speed.
    EXPECT_GT(car.wheels[0].collider->steerAngle * GetParam().sign, 0.0f);
    EXPECT_LT(std::fabs(car.wheels[0].collider->steerAngle), car.steerAngle);
    // Wheels are built front pair first, so index 2 is a rear wheel, which must not steer.
    EXPECT_EQ(car.wheels[2].collider->steerAngle, 0.0f);
}
INSTANTIATE_TEST_SUITE_P(Sides, SteerSignTest, ::testing::Values(SteerCase{1, 1}, SteerCase{-1, -1}, SteerCase{0.5f, 1}));

TEST_F(CarControllerTest, SteeringLockNarrowsWithSpeed) {
    CarController& car = Car();
    EXPECT_FLOAT_EQ(car.SteerLimit(0), car.steerAngle);
    // A negative speed counts by its size, so reversing narrows the lock just as driving forward
    // does. Past that speed the lock stays at its smallest, as the next check shows at 500.
    EXPECT_FLOAT_EQ(car.SteerLimit(-car.highSpeedSteerAngleAtSpeed), car.highSpeedSteerAngle);
    EXPECT_FLOAT_EQ(car.SteerLimit(500), car.highSpeedSteerAngle);
    EXPECT_GT(car.SteerLimit(50), car.SteerLimit(100));
}

TEST_F(CarControllerTest, BrakeAtAStandstillReversesAndThrottleBrakesTheReverse) {
    CarController& car = Car();
    // What the game's InputMotor(-1) sends: full reverse throttle and full brake.
    car.gasInput = -1;
    car.brakeInput = 1;
    Steps(250);
    EXPECT_EQ(car.currentGear, -1);
    EXPECT_LT(Forward(car), -5.0f);
    // Forward() is in m/s and negative here, so -3.6 turns it into a positive km/h figure.
    EXPECT_LT(Forward(car) * -3.6f, 41.0f);  // reverse is slow
    car.gasInput = 1;
    car.brakeInput = 0;
    // Short enough that the car is still rolling backwards; the 200 steps after it leave time to
    // stop and pull away.
    Steps(20);
    EXPECT_LT(Forward(car), 0.0f) << "throttle first brakes the reverse";
    Steps(200);
    EXPECT_GE(car.currentGear, 0);
    EXPECT_GT(Forward(car), 3.0f);
}

TEST_F(CarControllerTest, HandbrakeHoldsTheCarAgainstThrottle) {
    CarController& car = Car();
    car.handbrakeInput = 1;
    car.gasInput = 0.3f;
    Steps(100);
    EXPECT_LT(std::fabs(Forward(car)), 0.5f);
    // The same throttle now moves the car, which proves that the handbrake held it and not a lack
    // of drive.
    car.handbrakeInput = 0;
    Steps(100);
    EXPECT_GT(Forward(car), 2.0f);
}

TEST_F(CarControllerTest, SpeedCapSetsTheVelocityBackToTheCapInItsDirection) {
    CarController& car = Car();
    EXPECT_EQ(car.speedCap, car.maxspeed) << "the cap starts at the top speed";
    car.speedCap = 100;
    const Vector3 dir = Vector3(0.3f, 0, 1).normalized();
    car.rigid->setVelocity(dir * (120 / 3.6f));
    // Called without a step in between, so nothing but the cap can have changed the velocity set
    // above.
    car.ApplySpeedCap();
    const Vector3 v = car.rigid->velocity();
    EXPECT_NEAR(v.magnitude() * 3.6f, 100.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Dot(v.normalized(), dir), 1.0f, 1e-6f);
    // Below the cap nothing changes.
    car.rigid->setVelocity(dir * (90 / 3.6f));
    car.ApplySpeedCap();
    EXPECT_NEAR(car.rigid->velocity().magnitude() * 3.6f, 90.0f, 1e-3f);
    // Flat out, the car never gets past the cap (one step of push at most).
    car.gasInput = 1;
    float top = 0;
    for (int i = 0; i < 1000; ++i) {
        Steps(1);
        top = std::max(top, car.rigid->velocity().magnitude() * 3.6f);
    }
    EXPECT_LT(top, 100.5f);
    // Shows that the car really reached the cap; a slow car would pass the upper limit without
    // testing it.
    EXPECT_GT(top, 99.0f);
}

// A wall across the road 30 m ahead, and a count of crash reports.
class CrashTest : public CarControllerTest {
protected:
    int crashes = 0;
    // Gives the car its speed at once instead of driving it up. The wall's near face is 29.5 m
    // ahead of the car's origin and the nose 2.1 m, which leaves a gap of 27.4 m.
    CarController& CarBeforeWall(float kmh) {
        CarController& car = Car();
        car.onCrash = [this] { ++crashes; };
        const Vector3 p = car.transform()->position();
        Box("Wall", {p.x, 1.5f, p.z + 30}, {20, 3, 1});
        car.rigid->setVelocity({0, 0, kmh / 3.6f});
        return car;
    }
};

TEST_F(CrashTest, HardHitReportsOneCrash) {
    CarBeforeWall(60);
    // At 60 km/h, or 16.7 m/s, the gap takes about 1.6 s. The 3 s run therefore covers the hit and
    // the contact after it, which must not be reported again.
    Steps(150);
    EXPECT_EQ(crashes, 1);
}

TEST_F(CrashTest, SoftTouchIsNoCrash) {
    CarController& car = CarBeforeWall(10);
    car.minimumCollisionForce = 6;
    Steps(400);
    EXPECT_EQ(crashes, 0);
}

TEST_F(CrashTest, TheCarsOwnParentIsNoCrash) {
    CarController& car = Car();
    car.onCrash = [this] { ++crashes; };
    const Vector3 p = car.transform()->position();
    GameObject* carrier = Box("Carrier", {p.x, 1.5f, p.z + 30}, {20, 3, 1});
    // Position, speed and number of steps match the hard hit above, so the parent link alone
    // accounts for the missing report.
    car.transform()->SetParent(&carrier->transform());
    car.rigid->setVelocity({0, 0, 60 / 3.6f});
    Steps(150);
    EXPECT_EQ(crashes, 0);
}

// Peak body slip angle (degrees) in a hard turn with a tug of handbrake at 70 km/h.
float HandbrakeTurnSlip(CarController& car, const std::function<void(int)>& steps) {
    // The run-up ends only at 70 km/h, so the car passed in must be able to reach that speed.
    car.gasInput = 1;
    while (car.rigid->velocity().magnitude() * 3.6f < 70) steps(1);
    car.gasInput = 0.6f;
    car.steerInput = 1;
    car.handbrakeInput = 1;
    float peak = 0;
    for (int i = 0; i < 100; ++i) {
        // The handbrake is on for the first 20 steps; the other 80 show how far the slide grows or
        // recovers.
        if (i == 20) car.handbrakeInput = 0;
        steps(1);
        const Vector3 local = car.transform()->InverseTransformDirection(car.rigid->velocity());
        // Slip is the angle between the nose and the direction of travel: 3 m/s sideways at 10 m/s
        // forward gives 16.7 degrees. Below 2 m/s forward the angle swings wildly or means rolling
        // back, so those steps are left out.
        if (local.z > 2) peak = std::max(peak, std::fabs(std::atan2(local.x, local.z)) * Mathf::Rad2Deg);
    }
    return peak;
}

TEST_F(CarControllerTest, DriftPresetSlidesFurtherThanTheCustomOne) {
    auto slip = [&](VehicleSettings::BehaviorType type) {
        // Set before the car is built, so that the car starts with this preset.
        VehicleSettings::behaviorType = type;
        CarController& car = Car();
        return HandbrakeTurnSlip(car, [this](int n) { Steps(n); });
    };
    const float custom = slip(VehicleSettings::BehaviorType::Custom);
    // The roots are gathered first because destroying objects while walking the runtime's list
    // would change it underfoot. Clearing the scene keeps the second car from being built on top
    // of the first.
    std::vector<GameObject*> roots;
    for (GameObject* go : rt.objects())
        if (!go->transform().parent()) roots.push_back(go);
    for (GameObject* go : roots) rt.DestroyImmediate(go);
    const float drift = slip(VehicleSettings::BehaviorType::Drift);
    std::printf("handbrake turn slip: custom %.1f deg, drift %.1f deg\n", custom, drift);
    EXPECT_GT(drift, custom + 5);
    EXPECT_GT(drift, 15.0f);
}

TEST_F(CarControllerTest, CounterSteerPointsTheWheelsIntoTheSlide) {
    CarController& car = Car();
    car.useCounterSteering = true;
    car.steerInput = 0;
    // Sliding: moving forward and to the car's left.
    car.rigid->setVelocity(Vector3(-4, 0, 15));
    Steps(1);
    EXPECT_LT(car.wheels[0].collider->steerAngle, -3.0f);
    car.useCounterSteering = false;
    // The step above has altered the velocity, so the same slide is set again for a fair
    // comparison.
    car.rigid->setVelocity(Vector3(-4, 0, 15));
    Steps(1);
    EXPECT_NEAR(car.wheels[0].collider->steerAngle, 0.0f, 1e-4f);
}

TEST_F(CarControllerTest, KerbAtAnAngleDoesNotFlipTheCar) {
    CarController& car = Car();
    const Vector3 p = car.transform()->position();
    // A 15 cm kerb crossed at 30 degrees, then a 20 cm one straight on.
    GameObject* kerb = Box("Kerb", {p.x, 0.075f, p.z + 40}, {60, 0.15f, 0.3f});
    kerb->transform().setEulerAngles({0, 30, 0});
    Box("Kerb2", {p.x, 0.1f, p.z + 90}, {60, 0.2f, 0.3f});
    car.gasInput = 1;
    // Keeps the worst lean of the whole run, since a car could tip and recover before the end. The
    // 0.9 limit allows about 26 degrees.
    float lowestUp = 1;
    for (int i = 0; i < 400; ++i) {
        Steps(1);
        lowestUp = std::min(lowestUp, car.transform()->up().y);
    }
    // The kerbs stand 40 m and 90 m ahead, so 100 m means that the car has crossed both.
    EXPECT_GT(car.transform()->position().z, p.z + 100);
    EXPECT_GT(lowestUp, 0.9f);
}

class EffectsTest : public CarControllerTest, public ::testing::WithParamInterface<int> {};

TEST_P(EffectsTest, QualityDecidesExhaustAndSkidEffects) {
    Steps(0);
    test::FlatLand();
    // Built here and not through Car(), which would step the car before its effects and quality
    // level were set.
    GameObject* go = test::BuildTestCar({0, kTestCarRide, -2800});
    auto& car = *go->GetComponent<CarController>();
    GameObject* exhaust = GameObject::Create("Exhaust", go);
    // The test ground is terrain: sliding tyres raise dust there, smoke on roads.
    std::vector<GameObject*> dust;
    for (CarWheel& w : car.wheels) {
        dust.push_back(GameObject::Create("Dust", go));
        w.skidDust = dust.back();
        w.skidSmoke = GameObject::Create("Smoke", go);
    }
    car.exhaustSmokes.push_back(exhaust);
    car.qualityLevel = GetParam();
    Steps(30);
    EXPECT_EQ(static_cast<bool>(car.exhaustSmokes.size()), GetParam() >= 1);
    EXPECT_EQ(GameObject::Find("Exhaust") != nullptr, GetParam() >= 1);
    bool smoked = false;
    HandbrakeTurnSlip(car, [&](int n) {
        Steps(n);
        // Looks at the dust after every step, as it may be off again by the end of the turn.
        for (GameObject* d : dust) smoked = smoked || d->activeSelf();
    });
    EXPECT_EQ(smoked, GetParam() >= 1);
}
INSTANTIATE_TEST_SUITE_P(Levels, EffectsTest, ::testing::Values(0, 1));

}  // namespace

namespace {

TEST_F(CarControllerTest, ARaisedTopSpeedIsReachedOnALongStraight) {
    CarController& car = Car();
    const float tuned = car.maxspeed;
    car.maxspeed = 300;
    // The cap took the old top speed when the car started, so raising maxspeed alone would leave
    // the car held at the old figure.
    car.speedCap = 300;
    TestDrive drive(rt, car);
    // Even at 300 km/h, 40 s covers about 3,300 m, well within the ground ahead.
    const float top = drive.TopSpeed(40);
    std::printf("raised: %.1f km/h gear %d rpm %.0f\n", top, car.currentGear, car.engineRPM);
    EXPECT_GT(top, 200.0f) << "tuned top speed " << tuned;
    EXPECT_LE(top, 301.0f);
    EXPECT_GT(car.transform()->up().y, 0.99f);
}

}  // namespace
