/*
 * Instantiates each car model by its template name and puts it through a short road test. A car
 * must settle on four grounded wheels, carry its scripts and engine sound, and have its parts on
 * layer 8 before a TestDrive measures acceleration, top speed, braking and cornering. SetUp clears
 * the resources before it registers the cars; the other order would wipe the templates that the
 * test loads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicsFixture.h"
#include "game/core/Config.h"
#include "game/vehicle/CarPhysics.h"
#include "packages/vehicle/CarController.h"
#include "packages/vehicle/TestDrive.h"
#include "packages/vehicle/VehicleSettings.h"
#include "world/Cars.h"

using namespace rc;

namespace {

class CarTemplateTest : public test::PhysicsFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        Config::Reset();
        VehicleSettings::Reset();
        Resources::Clear();
        world::RegisterCars();
    }
    void TearDown() override {
        Resources::Clear();
        Config::Reset();
        PhysicsFixture::TearDown();
    }
};

TEST_P(CarTemplateTest, IsADrivableCarOnThePlayersLayerWithPlausibleNumbers) {
    test::FlatLand();
    const ObjectTemplate* tmpl = Resources::Load("car/Car" + std::to_string(GetParam()));
    ASSERT_NE(tmpl, nullptr);
    GameObject* car = Instantiate(*tmpl, {0, 1.0f, -2800});
    Steps(60);

    std::vector<Collider*> colliders;
    car->GetComponentsInChildren(colliders);
    EXPECT_GE(colliders.size(), 2u);
    std::vector<WheelCollider*> wheels;
    car->GetComponentsInChildren(wheels);
    ASSERT_EQ(wheels.size(), 4u);
    for (WheelCollider* w : wheels) EXPECT_TRUE(w->isGrounded());
    std::vector<Component*> all;
    car->GetComponentsInChildren(all);
    for (Component* c : all) EXPECT_EQ(c->gameObject()->layer(), 8) << c->gameObject()->name();
    auto* rb = car->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_GE(rb->mass, 1000);
    EXPECT_LE(rb->mass, 1400);
    auto* physics = car->GetComponent<CarPhysics>();
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(physics->bodyColor.get(), nullptr);
    CarController& c = *car->GetComponent<CarController>();
    EXPECT_EQ(physics->vehicleController.get(), &c);
    ASSERT_NE(c.engineSound.get(), nullptr);
    EXPECT_TRUE(c.engineSound->isPlaying());
    EXPECT_LT(car->transform().up().y - 1, 1e-3f);

    // Each run starts from the state the last one left: the sprint leads into the top-speed run,
    // and four seconds off the gas let the car slow before the braking test.
    test::TestDrive drive(rt, c);
    const float t100 = drive.ZeroTo100();
    const float top = drive.TopSpeed(50);
    c.gasInput = 0;
    Steps(200);
    const float brake = drive.BrakeFrom(100);
    const float g = drive.LateralG(50);
    std::printf("Car%d: 0-100 %.1f s, top %.0f km/h (maxspeed %.0f), 100-0 %.1f m, %.2f g on 50 m\n", GetParam(), t100, top,
                c.maxspeed, brake, g);
    EXPECT_LT(t100, 12.0f);
    EXPECT_GE(top, 120.0f);
    EXPECT_LE(top, 181.0f);
    EXPECT_LT(brake, 50.0f);
    EXPECT_GT(g, 0.75f);
    // An up.y of 0.95 is a lean of about 18 degrees, so the car must still be on its wheels after
    // the corner.
    EXPECT_GT(car->transform().up().y, 0.95f);
}
// Range leaves out its end value, so the + 1 brings in the last model.
INSTANTIATE_TEST_SUITE_P(Models, CarTemplateTest, ::testing::Range(1, world::kCarCount + 1));

}  // namespace
