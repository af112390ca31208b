/*
 * Builds a box car on four wheel colliders, runs it for a fixed number of steps and checks how it
 * rests, drives, steers, brakes, coasts and hangs in the air. Tests that need a floor call Ground
 * first, then make the car, usually at its ride height, and step it a little so that the springs
 * are at rest before it is driven or pushed. Torques and steering are set once and stay in force
 * through the steps that follow. Limits are mostly loose bands worked out from simple mechanics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "PhysicsFixture.h"

using namespace rc;
using rc::test::PhysicsFixture;

namespace {

// A 1200 kg box car on four wheels; front wheels first.
struct Car {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    // Indices 0 and 1 are the front pair, 2 and 3 the rear; even ones sit on the left at -x. Drive
    // and Steer rely on this order, which comes from the mounts in MakeCar.
    std::array<WheelCollider*, 4> wheels{};

    // Signed speed along the car's nose: negative when reversing, and blind to sideways sliding.
    float forwardSpeed() const { return Vector3::Dot(body->velocity(), root->transform().forward()); }
    void Drive(float torque) {
        wheels[2]->motorTorque = wheels[3]->motorTorque = torque;
    }
    void Steer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
    void Brake(float torque) {
        for (WheelCollider* w : wheels) w->brakeTorque = torque;
    }
};

class WheelTest : public PhysicsFixture {
protected:
    Car MakeCar(const Vector3& at) {
        Car car;
        car.root = GameObject::Create("Car");
        car.root->transform().setPosition(at);
        car.body = car.root->AddComponent<Rigidbody>();
        car.body->mass = 1200;
        car.body->angularDrag = 0.5f;
        car.root->AddComponent<BoxCollider>()->size = {1.8f, 0.5f, 4.0f};
        const Vector3 mounts[4] = {{-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create("Wheel" + std::to_string(i), car.root);
            w->transform().setLocalPosition(mounts[i]);
            car.wheels[static_cast<size_t>(i)] = w->AddComponent<WheelCollider>();
            // Only the radius is set, so the springs and the 0.3 m travel are the collider's own
            // defaults, and kRideHeight depends on them.
            car.wheels[static_cast<size_t>(i)]->radius = 0.35f;
        }
        return car;
    }
    // Ride height of the set-up above: mount 0.1 below the centre, half the 0.3 m travel, 0.35 m radius.
    static constexpr float kRideHeight = 0.1f + 0.15f + 0.35f;
};

TEST_F(WheelTest, CarSettlesAtItsRideHeightWithoutJitter) {
    Ground();
    // From y 1.0 the hanging wheels start 0.25 m clear of the ground (1.0 - 0.1 - 0.3 - 0.35), so
    // the car really drops onto its springs.
    Car car = MakeCar({0, 1.0f, 0});
    Steps(150);
    // The lowest and highest points over 50 further steps catch a small bounce that a single
    // reading could miss.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 50; ++i) {
        Steps(1);
        const float y = car.root->transform().position().y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    EXPECT_NEAR(car.root->transform().position().y, kRideHeight, 0.02f);
    EXPECT_LT(hi - lo, 0.002f);
    EXPECT_LT(car.body->velocity().magnitude(), 0.05f);
    EXPECT_NEAR(car.root->transform().position().x, 0.0f, 0.01f);
    EXPECT_NEAR(car.root->transform().position().z, 0.0f, 0.01f);
    for (WheelCollider* w : car.wheels) {
        ASSERT_TRUE(w->isGrounded());
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        // The mounts are symmetric about the centre, so each wheel bears a quarter of the weight,
        // 2943 N.
        EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 60.0f);
        EXPECT_EQ(hit.collider, GameObject::Find("Ground")->GetComponent<BoxCollider>());
        // The visual wheel touches the ground.
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, 0.35f, 0.02f);
        // Resting at half its travel, and the pose's centre is the mount less the travel left.
        EXPECT_NEAR(w->compression(), 0.15f, 0.02f);
        const Vector3 up = w->transform()->up();
        const Vector3 centre = w->transform()->TransformPoint(w->center) - up * (w->suspensionDistance - w->compression());
        EXPECT_EQ(p, centre);
    }
}

TEST_F(WheelTest, MotorTorqueDrivesItStraightAhead) {
    Ground();
    Car car = MakeCar({0, kRideHeight, 0});
    Steps(50);
    // Two rear wheels at 600 and 0.35 m radius push with about 3430 N, or 2.9 m/s² for 1200 kg
    // before losses.
    car.Drive(600);
    Steps(150);
    EXPECT_GT(car.forwardSpeed(), 5.0f);
    EXPECT_LT(car.forwardSpeed(), 25.0f);
    EXPECT_GT(car.root->transform().position().z, 5.0f);
    EXPECT_NEAR(car.root->transform().position().x, 0.0f, 0.1f);
    // The front wheels get no torque, so they turn only by rolling on the ground.
    EXPECT_GT(car.wheels[0]->rpm(), 0.0f);
    // A reversed torque backs it up.
    car.Drive(-600);
    // Longer than the forward run, because the car must first lose its forward speed.
    Steps(300);
    EXPECT_LT(car.forwardSpeed(), -2.0f);
}

class SteerTest : public WheelTest, public ::testing::WithParamInterface<float> {};

TEST_P(SteerTest, SteeringTurnsTheCarToThatSide) {
    Ground();
    Car car = MakeCar({0, kRideHeight, 0});
    Steps(20);
    car.Drive(500);
    // The car has to be rolling before steering can turn it.
    Steps(50);
    car.Steer(GetParam());
    Steps(100);
    const Vector3 fwd = car.root->transform().forward();
    // This is the sine of the heading, so 0.3 is about 17 degrees. Its sign tells the side only
    // while the car has turned less than half a circle.
    const float turnedRight = fwd.x;  // heading started along +z; +x is to its right
    if (GetParam() > 0) EXPECT_GT(turnedRight, 0.3f);
    else EXPECT_LT(turnedRight, -0.3f);
    // Still upright and on the ground.
    EXPECT_GT(car.root->transform().up().y, 0.95f);
    for (WheelCollider* w : car.wheels) EXPECT_TRUE(w->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Sides, SteerTest, ::testing::Values(20.0f, -20.0f));

TEST_F(WheelTest, BrakesStopAMovingCarAndHoldIt) {
    Ground();
    Car car = MakeCar({0, kRideHeight, 0});
    Steps(20);
    car.body->setVelocity({0, 0, 15});
    Steps(5);
    // Read after the five steps, so the distance covered in them is not counted as braking.
    const float startZ = car.root->transform().position().z;
    car.Brake(1500);
    Steps(200);
    EXPECT_LT(std::abs(car.forwardSpeed()), 0.05f);
    const float stoppedIn = car.root->transform().position().z - startZ;
    // From 15 m/s on grip between the tyre's sliding and peak values.
    EXPECT_GT(stoppedIn, 15.0f * 15.0f / (2 * 9.81f * 1.0f) * 0.9f);
    // With friction of 1.0 and 0.5 the stop takes 11.5 m and 22.9 m; the margins widen that to
    // between 10.3 m and 25.2 m.
    EXPECT_LT(stoppedIn, 15.0f * 15.0f / (2 * 9.81f * 0.5f) * 1.1f);
    WheelHit hit;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
    // Held by the brakes, throttle does not creep it forward.
    car.Drive(300);
    Steps(50);
    EXPECT_LT(std::abs(car.forwardSpeed()), 0.05f);
}

TEST_F(WheelTest, CoastingCarRollsToAStopOnItsOwn) {
    Ground();
    Car car = MakeCar({0, kRideHeight, 0});
    Steps(20);
    car.body->setVelocity({0, 0, 2});
    // Slowing by 0.147 m/s², the car needs about 13.6 s to stop, which these steps must cover.
    Steps(800);
    EXPECT_LT(car.body->velocity().magnitude(), 0.05f);
    // Rolling resistance 0.015 x g: about 13.6 m from 2 m/s.
    EXPECT_NEAR(car.root->transform().position().z, 2.0f * 2.0f / (2 * 0.015f * 9.81f), 1.5f);
}

TEST_F(WheelTest, WheelsSpinUpInTheAirAndAreNotGrounded) {
    Car car = MakeCar({0, 50, 0});
    // There is no ground in this test, and without gravity the car stays at y 50, which the pose
    // check below counts on.
    car.body->useGravity = false;
    car.Drive(100);
    Steps(10);
    EXPECT_FALSE(car.wheels[2]->isGrounded());
    EXPECT_GT(car.wheels[2]->rpm(), 10.0f);
    // Only the rear wheels are driven, and nothing touches the front ones to turn them.
    EXPECT_EQ(car.wheels[0]->rpm(), 0.0f);
    Vector3 p;
    Quaternion q;
    car.wheels[0]->GetWorldPose(p, q);
    EXPECT_NEAR(p.y, 50 - 0.1f - 0.3f, 1e-3f);  // hangs at full extension
    EXPECT_EQ(car.wheels[0]->compression(), 0.0f);
}

}  // namespace
