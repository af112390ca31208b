/*
 * Checks the player's car script in a live physics scene: what it looks up on waking, how it
 * passes inputs to the vehicle controller, and how it changes body, mission and traffic state. The
 * fixture resets the static settings and creates the scene objects, then each test calls Car() and
 * either steps frames or calls the car directly. Drift mode, quality and paint must be set before
 * Car(), since their tests run no frame afterwards. Parameterised suites derive from the fixture
 * and run one body over a table of cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Renderer.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicsFixture.h"
#include "game/core/Config.h"
#include "game/missions/ManageMission.h"
#include "game/missions/Write.h"
#include "game/vehicle/CarPhysics.h"
#include "packages/traffic/TrafficSpawner.h"
#include "packages/vehicle/CarController.h"
#include "packages/vehicle/TestDrive.h"
#include "packages/vehicle/VehicleSettings.h"

using namespace rc;

namespace {

// The objects the car looks for, then the car itself (on flat land unless told otherwise).
class CarPhysicsTest : public test::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        Config::Reset();
        VehicleSettings::Reset();
        Resources::Clear();
        Random::InitState(7);
        // The car looks these objects up, so they have to exist before Car() is called.
        write = GameObject::Create("Main Camera")->AddComponent<Write>();
        missions = GameObject::Create("Missions")->AddComponent<ManageMission>();
        GameObject::Create("CityCenter")->transform().setPosition({100, 0, -50});
        spawner = GameObject::Create("TrafficSpawner")->AddComponent<TrafficSpawner>();
    }
    void TearDown() override {
        Config::Reset();
        Resources::Clear();
        PhysicsFixture::TearDown();
    }
    // The batch stays open until bodyColor is assigned, so the car wakes with its paint already
    // linked; FindsItsPartsAndTheSceneObjects reads the colour without stepping a frame. With
    // ground = false no land is made, which keeps wheel contact out of the numbers.
    CarPhysics& Car(bool ground = true, const Vector3& at = {0, test::kTestCarRide, 0}) {
        if (ground) test::FlatLand();
        rt.BeginBatch();
        GameObject* go = test::BuildTestCar(at);
        go->setName("Player");
        paint = go->AddComponent<Renderer>();
        CarPhysics* car = go->AddComponent<CarPhysics>();
        car->bodyColor = paint;
        rt.EndBatch();
        return *car;
    }
    static CarController& Controller(CarPhysics& car) { return *car.vehicleController.get(); }

    Write* write = nullptr;
    ManageMission* missions = nullptr;
    TrafficSpawner* spawner = nullptr;
    Renderer* paint = nullptr;
};

TEST_F(CarPhysicsTest, FindsItsPartsAndTheSceneObjects) {
    Config::COLORCAR = {0.2f, 0.4f, 0.6f, 1};
    CarPhysics& car = Car();
    EXPECT_EQ(car.body(), car.GetComponent<Rigidbody>());
    EXPECT_EQ(car.vehicleController.get(), car.GetComponent<CarController>());
    EXPECT_EQ(car.myWrite.get(), write);
    EXPECT_EQ(car.manageMission.get(), missions);
    EXPECT_EQ(car.trafficSpawner.get(), spawner);
    EXPECT_EQ(car.cityCenter, Vector3(100, 0, -50));
    EXPECT_EQ(paint->color, Config::COLORCAR);
    EXPECT_TRUE(car.isInCity);
}

struct TuningCase {
    bool drift;
    float antiRollShare;  // of the model's own stiffness
    bool counterSteer;
    bool exhaustFlame;
};
class DriftTuningTest : public CarPhysicsTest, public ::testing::WithParamInterface<TuningCase> {};

// In drift mode each bar keeps 1 / 1.5 of its stiffness, about 0.667, and counter-steering is on.
// A separately constructed controller supplies the untouched stiffness to compare with.
TEST_P(DriftTuningTest, DriftModeSoftensTheBarsAndNormalModeDropsTheFlames) {
    Config::MODE_DRIFT = GetParam().drift;
    CarController defaults;
    CarController& c = Controller(Car());
    EXPECT_FLOAT_EQ(c.antiRollFrontHorizontal, defaults.antiRollFrontHorizontal * GetParam().antiRollShare);
    EXPECT_FLOAT_EQ(c.antiRollRearHorizontal, defaults.antiRollRearHorizontal * GetParam().antiRollShare);
    EXPECT_EQ(c.useCounterSteering, GetParam().counterSteer);
    EXPECT_EQ(c.useExhaustFlame, GetParam().exhaustFlame);
}
INSTANTIATE_TEST_SUITE_P(Modes, DriftTuningTest,
                         ::testing::Values(TuningCase{true, 1 / 1.5f, true, true}, TuningCase{false, 1, false, false}));

TEST_F(CarPhysicsTest, QualityLevelReachesTheController) {
    Config::Quality = 0;
    EXPECT_EQ(Controller(Car()).qualityLevel, 0);
}

struct MotorCase {
    float force, gas, brake;
};
class InputMotorTest : public CarPhysicsTest, public ::testing::WithParamInterface<MotorCase> {};

// The gas value keeps its sign, and below zero the brake also receives its magnitude: -0.3 gives
// gas -0.3 and brake 0.3. At zero or above the brake is 0.
TEST_P(InputMotorTest, NegativeThrottleAlsoBrakes) {
    CarPhysics& car = Car();
    car.InputMotor(GetParam().force);
    EXPECT_FLOAT_EQ(Controller(car).gasInput, GetParam().gas);
    EXPECT_FLOAT_EQ(Controller(car).brakeInput, GetParam().brake);
}
INSTANTIATE_TEST_SUITE_P(Forces, InputMotorTest,
                         ::testing::Values(MotorCase{-1, -1, 1}, MotorCase{0.5f, 0.5f, 0}, MotorCase{0, 0, 0},
                                           MotorCase{-0.3f, -0.3f, 0.3f}, MotorCase{1, 1, 0}));

TEST_F(CarPhysicsTest, SteeringIsClampedAndHandbrakePassesThrough) {
    CarPhysics& car = Car();
    const float in[] = {3, -3, 0.4f, -1};
    const float out[] = {1, -1, 0.4f, -1};
    for (int i = 0; i < 4; ++i) {
        car.InputSteer(in[i]);
        EXPECT_FLOAT_EQ(Controller(car).steerInput, out[i]) << in[i];
    }
    car.InputBreak(1);
    EXPECT_EQ(Controller(car).handbrakeInput, 1);
    car.InputBreak(0);
    EXPECT_EQ(Controller(car).handbrakeInput, 0);
}

// SetMaxspeed moves only the cap, while SetRealMaxspeed writes the controller's maxspeed; until a
// cap is set, GetMaxspeed reports the top speed. Raising the top to 200 therefore leaves the cap
// at 100.
TEST_F(CarPhysicsTest, SpeedCapAndTopSpeedAreSeparate) {
    CarPhysics& car = Car();
    const float top = car.GetRealMaxspeed();
    EXPECT_GT(top, 0);
    EXPECT_EQ(car.GetMaxspeed(), top);
    car.SetMaxspeed(100);
    EXPECT_EQ(car.GetMaxspeed(), 100);
    EXPECT_EQ(car.GetRealMaxspeed(), top);
    car.SetRealMaxspeed(200);
    EXPECT_EQ(Controller(car).maxspeed, 200);
    EXPECT_EQ(car.GetMaxspeed(), 100);
    // Pushed to 120 km/h, the next engine update puts it back to 100 in its direction of travel.
    Steps(30);
    // The direction is slanted, so a cap that changed the heading would fail the dot product
    // check. 120 km/h is 33.3 m/s and must come back as 27.8. The direct call is held to 0.001
    // km/h; the stepped one gets 0.5, since other forces act in the same step.
    const Vector3 dir = Vector3(0.2f, 0, 1).normalized();
    car.body()->setVelocity(dir * (120 / 3.6f));
    Controller(car).ApplySpeedCap();
    EXPECT_NEAR(car.body()->velocity().magnitude() * 3.6f, 100.0f, 1e-3f);
    EXPECT_NEAR(Vector3::Dot(car.body()->velocity().normalized(), dir), 1.0f, 1e-6f);
    car.body()->setVelocity(dir * (120 / 3.6f));
    Steps(1);
    EXPECT_NEAR(car.body()->velocity().magnitude() * 3.6f, 100.0f, 0.5f);
}

// Speed01 is the speed's magnitude over 30 m/s, held at 1: 20 / 30 = 0.667 even in reverse, and 42
// gives 1. The record compares the signed speed, so reversing at -20 leaves it at 10.
struct SpeedCase {
    float forward;  // m/s along the car's heading
    int missionStep;
    float speed01;
    float maxSpeedAfter;  // Config.MaxSpeed, from 10
};
class SpeedReadoutTest : public CarPhysicsTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedReadoutTest, SignedSpeedStrengthAndTopSpeedRecord) {
    // In the air, so only gravity acts between setting the velocity and reading it.
    CarPhysics& car = Car(false, {0, 100, 0});
    Config::MaxSpeed = 10;
    Config::MissionStep = GetParam().missionStep;
    car.body()->setVelocity(car.transform()->forward() * GetParam().forward);
    Steps(1);
    // Body drag takes a few hundredths off in the step.
    EXPECT_NEAR(car.Speed_, GetParam().forward, 0.05f);
    EXPECT_NEAR(car.Speed01, GetParam().speed01, 0.01f);
    EXPECT_NEAR(Config::MaxSpeed, GetParam().maxSpeedAfter, 0.05f);
}
INSTANTIATE_TEST_SUITE_P(Cases, SpeedReadoutTest,
                         ::testing::Values(SpeedCase{-20, Config::mstepNone, 0.667f, 10},  // reversing
                                           SpeedCase{25, Config::mstepNone, 0.833f, 25},   // a new record
                                           SpeedCase{42, Config::mstepNone, 1, 42},
                                           SpeedCase{25, Config::mstepInGame, 0.833f, 10},  // missions do not count
                                           SpeedCase{5, Config::mstepNone, 0.167f, 10}));

TEST_F(CarPhysicsTest, DrowningSinksTheCarSlowlyAndLosesTheMission) {
    // SetUp clears the templates, so the splash has to be registered here for FailedWater to spawn
    // one.
    Resources::RegisterTemplate("fx/HeliSplash", [] { return GameObject::Create("Splash"); });
    CarPhysics& car = Car(false, {0, 50, 0});
    Config::Step = Config::stepInGame;
    car.FailedWater();
    Rigidbody& rb = *car.body();
    EXPECT_FALSE(rb.useGravity);
    EXPECT_EQ(rb.drag, 5);
    EXPECT_FLOAT_EQ(rb.angularDrag, 0.8f);
    EXPECT_TRUE(write->hasFailedExplication);
    EXPECT_EQ(write->failedExplication, "Don't fall in the water !");
    EXPECT_EQ(Config::Step, Config::stepFinFailed);
    GameObject* splash = GameObject::Find("Splash");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->transform().position(), Vector3(0, 50, 0));
    const float y0 = car.transform()->position().y;
    // Fifty steps are one second. With gravity off and drag at 5, the car must still move down,
    // but by less than 1 m.
    Steps(50);
    const float sunk = y0 - car.transform()->position().y;
    EXPECT_GT(sunk, 0.01f);
    EXPECT_LT(sunk, 1.0f) << "free fall would have taken it 4.9 m down";
    EXPECT_GT(rb.angularVelocity().magnitude(), 0.1f) << "rolls over as it sinks";
    car.ResetPhysics();
    EXPECT_TRUE(rb.useGravity);
    EXPECT_FLOAT_EQ(rb.drag, 0.05f);
    EXPECT_FLOAT_EQ(rb.angularDrag, 0.5f);
}

// The lookup does not find inactive objects, so the car wakes without a mission link, and no
// splash template is registered either. FailedWater must get past each missing piece and still
// switch gravity off.
TEST_F(CarPhysicsTest, DrowningWithoutSplashOrMissionObjectsStillDrowns) {
    GameObject::Find("Missions")->SetActive(false);
    GameObject::Find("Main Camera")->SetActive(false);
    CarPhysics& car = Car(false, {0, 50, 0});
    EXPECT_EQ(car.manageMission.get(), nullptr);
    car.FailedWater();
    EXPECT_FALSE(car.body()->useGravity);
}

TEST_F(CarPhysicsTest, InertiaIsCoastingDragOnlyForOne) {
    CarPhysics& car = Car();
    // Only the exact value 1 selects 0.3; 2 and -1 give 0.05, so the argument is not treated as a
    // truth value. The 0 after the 1 also shows the drag coming back down.
    const int yes[] = {1, 0, 2, -1};
    const float drag[] = {0.3f, 0.05f, 0.05f, 0.05f};
    for (int i = 0; i < 4; ++i) {
        car.AddInertie(yes[i]);
        EXPECT_FLOAT_EQ(car.body()->drag, drag[i]) << yes[i];
    }
}

TEST_F(CarPhysicsTest, CrashesReachTheSubscribedHandlersOnly) {
    CarPhysics& car = Car();
    car.NewCarDamage();  // nobody listening: nothing happens
    int a = 0, b = 0;
    const int ida = car.GetCarDamageFunc.Add([&] { ++a; });
    car.GetCarDamageFunc.Add([&] { ++b; });
    // The wall's near face is 24.5 m ahead of the car's origin and 70 km/h is 19.4 m/s, so 2.4 s
    // of stepping is enough for the hit. That one crash must report once to each handler. After
    // the first is removed by its id, the direct call takes b to 2 and leaves a at 1.
    const Vector3 p = car.transform()->position();
    Box("Wall", {p.x, 1.5f, p.z + 25}, {20, 3, 1});
    Steps(20);
    car.body()->setVelocity({0, 0, 70 / 3.6f});
    Steps(120);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    car.GetCarDamageFunc.Remove(ida);
    car.NewCarDamage();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

// The car's |dx| + |dz| distance from the town centre (100, 0, -50), and whether the frame refreshes.
struct CityStep {
    float dx, dz;
    bool refresh;
    bool inCity;
    int count;
};

TEST_F(CarPhysicsTest, TrafficDensityFlipsOnlyWhenCrossingTheTownEdgeOnRefreshFrames) {
    CarPhysics& car = Car(false, {100, 500, -50});
    car.body()->isKinematic = true;
    spawner->amount = 15;
    // The town reaches to a sum of 860, inclusive: 500 + 360 is inside, 500 + 361 is not. Height
    // is left out, as the car stays at 500 throughout. Each row starts from the state the last one
    // left, so the second, 900 away without a refresh, keeps 15.
    const std::vector<CityStep> steps = {
        {0, 0, true, true, 15},
        {900, 0, false, true, 15},   // outside, but no refresh this frame
        {900, 0, true, false, 8},
        {-500, 359, true, true, 15},  // 859: inside again
        {500, -360, true, true, 15},  // 860 is still the town
        {-500, -361, true, false, 8},
        {0, -861, true, false, 8},
    };
    for (const CityStep& s : steps) {
        car.transform()->setPosition({100 + s.dx, 500, -50 + s.dz});
        Config::refreshObjectQuality = s.refresh;
        Steps(1);
        EXPECT_EQ(car.isInCity, s.inCity) << s.dx << "," << s.dz;
        EXPECT_EQ(spawner->amount, s.count) << s.dx << "," << s.dz;
    }
    // Staying outside sets nothing again: another component's count holds.
    spawner->amount = 5;
    Config::refreshObjectQuality = true;
    Steps(3);
    EXPECT_EQ(spawner->amount, 5);
}

}  // namespace
