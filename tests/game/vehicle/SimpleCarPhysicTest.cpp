/*
 * Runs the simple AI car model on a floating body and checks the wheel, gear, sound and
 * brake-light output it gives for set inputs. The fixture builds the whole car in one batch, so
 * the model wakes with its wheels, lights and centre-of-mass marker already linked. Tests then
 * write inputs or speed into the model's fields, step frames and read the results back. The last
 * test adds a visual wheel that depends on both the model and a wheel collider.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsFixture.h"
#include "game/vehicle/SimpleCarPhysic.h"
#include "game/vehicle/SimpleCarWheel.h"

using namespace rc;

namespace {

// An AI car body in the air (so nothing but the model moves its wheels), with two brake lights.
class SimpleCarTest : public test::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        rt.BeginBatch();
        car = GameObject::Create("AICar");
        car->transform().setPosition({0, 50, 0});
        // The doubled width shows in the centre-of-mass check: the marker's local x of 0.1 has to
        // arrive as 0.2, while y and z keep their values.
        car->transform().setLocalScale({2, 1, 1});
        car->AddComponent<Rigidbody>()->mass = 1000;
        car->GetComponent<Rigidbody>()->useGravity = false;
        car->AddComponent<BoxCollider>()->size = {0.9f, 0.5f, 2};
        audio = car->AddComponent<AudioSource>();
        audio->playOnAwake = false;
        // The source starts disabled and silent, so the wake test can tell that the model turned
        // it on.
        audio->setEnabled(false);
        model = car->AddComponent<SimpleCarPhysic>();
        // Front pair first, at positive z: indices 0 and 1 go to FrontWheels, 2 and 3 to
        // BackWheels, and the tests rely on that order.
        const Vector3 mounts[] = {{-0.4f, -0.1f, 0.7f}, {0.4f, -0.1f, 0.7f}, {-0.4f, -0.1f, -0.7f}, {0.4f, -0.1f, -0.7f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create("Wheel" + std::to_string(i), car);
            w->transform().setLocalPosition(mounts[i]);
            wheels[static_cast<size_t>(i)] = w->AddComponent<WheelCollider>();
            (i < 2 ? model->FrontWheels : model->BackWheels).push_back(wheels[static_cast<size_t>(i)]);
        }
        for (int i = 0; i < 2; ++i) {
            lights[static_cast<size_t>(i)] = GameObject::Create("BrakeLight", car);
            model->brakeLigths.push_back(lights[static_cast<size_t>(i)]);
        }
        GameObject* com = GameObject::Create("CoM", car);
        com->transform().setLocalPosition({0.1f, -0.3f, 0.2f});
        model->CoM = com;
        rt.EndBatch();
    }
    // Both helpers want the two lights to agree; with just one lit, each returns false.
    bool LightsOn() const { return lights[0]->activeSelf() && lights[1]->activeSelf(); }
    bool LightsOff() const { return !lights[0]->activeSelf() && !lights[1]->activeSelf(); }

    GameObject* car = nullptr;
    SimpleCarPhysic* model = nullptr;
    AudioSource* audio = nullptr;
    std::array<WheelCollider*, 4> wheels{};
    std::array<GameObject*, 2> lights{};
};

TEST_F(SimpleCarTest, WakesWithEngineSoundLightsOffFirstGearAndScaledCentreOfMass) {
    EXPECT_TRUE(audio->enabled());
    EXPECT_TRUE(audio->loop);
    EXPECT_TRUE(audio->isPlaying());
    EXPECT_TRUE(LightsOff());
    EXPECT_FALSE(model->isBrakingLight);
    EXPECT_EQ(model->CurrentGear, 0);
    const Vector3 com = model->body->centerOfMass();
    EXPECT_NEAR(com.x, 0.2f, 1e-5f);
    EXPECT_NEAR(com.y, -0.3f, 1e-5f);
    EXPECT_NEAR(com.z, 0.2f, 1e-5f);
}

// Steering is held to 1 and scaled by 40 degrees, so an input of 2 gives 40 and -0.25 gives -10.
// Torques scale by 1500: brake 0.5 puts 750 on all four wheels, gas 0.8 puts 1200 on the rear pair
// alone.
TEST_F(SimpleCarTest, InputsGoStraightOntoTheWheels) {
    model->steerInput = 2;
    model->brakeInput = 0.5f;
    model->gasInput = 0.8f;
    Steps(1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(wheels[static_cast<size_t>(i)]->steerAngle, 40);
        EXPECT_FLOAT_EQ(wheels[static_cast<size_t>(i)]->brakeTorque, 750);
        EXPECT_EQ(wheels[static_cast<size_t>(i)]->motorTorque, 0);
    }
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(wheels[static_cast<size_t>(i)]->steerAngle, 0);
        EXPECT_FLOAT_EQ(wheels[static_cast<size_t>(i)]->brakeTorque, 750);
        EXPECT_FLOAT_EQ(wheels[static_cast<size_t>(i)]->motorTorque, 1200);
    }
    EXPECT_TRUE(model->isBreaking);
    model->steerInput = -0.25f;
    model->brakeInput = 0.1f;  // not above 0.1: no braking
    model->gasInput = -1;
    Steps(1);
    EXPECT_FLOAT_EQ(wheels[0]->steerAngle, -10);
    EXPECT_FLOAT_EQ(wheels[3]->motorTorque, -1500);
    EXPECT_FALSE(model->isBreaking);
}

struct GearCase {
    float speed;
    int gearBefore;
    int gearAfter;
    float engineRPM;
    float pitch;
};
class GearTest : public SimpleCarTest, public ::testing::WithParamInterface<GearCase> {};

// EngineRPM and pitch come from the gear held before the shift. At speed 10 in gear 0, RPM is 1000
// and the ratio 3.5 gives 3500; that is over 3000, so the car moves to gear 1, where 2.5 would
// give 2500. Pitch is the engine speed's magnitude over 3000 plus 0.75, stopped at 2: 4000 would
// otherwise give 2.08.
TEST_P(GearTest, GearAndPitchFollowSpeed) {
    model->CurrentGear = GetParam().gearBefore;
    model->speed = GetParam().speed;
    Steps(1);
    EXPECT_FLOAT_EQ(model->RPM, GetParam().speed * 100);
    EXPECT_EQ(model->CurrentGear, GetParam().gearAfter);
    EXPECT_FLOAT_EQ(model->EngineRPM, GetParam().engineRPM);
    EXPECT_FLOAT_EQ(audio->pitch, GetParam().pitch);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, GearTest,
    ::testing::Values(GearCase{40, 0, 0, 14000, 2},        // no gear brings 4000 under 3000: stays, pitch capped
                      GearCase{10, 0, 1, 3500, 3500.0f / 3000 + 0.75f},  // up to the first ratio under the limit
                      GearCase{20, 2, 4, 4000, 2},  // 2000 x 1.5 is not under 3000
                      GearCase{5, 4, 1, 500, 500.0f / 3000 + 0.75f},     // down to the highest ratio above 1000
                      GearCase{12, 2, 2, 2400, 2400.0f / 3000 + 0.75f},  // between the limits: no shift
                      GearCase{0, 3, 3, 0, 0.75f},                       // standing: nothing qualifies
                      GearCase{-10, 1, 1, -2500, 2500.0f / 3000 + 0.75f}));

TEST_F(SimpleCarTest, BrakeLightsStayOnTwoSecondsAfterBraking) {
    model->brakeInput = 1;
    Steps(10);
    EXPECT_TRUE(LightsOn());
    EXPECT_TRUE(model->isBrakingLight);
    model->brakeInput = 0;
    Steps(95);  // 1.9 s
    EXPECT_TRUE(LightsOn());
    Steps(10);
    EXPECT_TRUE(LightsOff());
    EXPECT_FALSE(model->isBrakingLight);
    // Braking again in the hold keeps them on from then.
    model->brakeInput = 1;
    Steps(1);
    model->brakeInput = 0;
    Steps(60);
    model->brakeInput = 1;
    Steps(1);
    model->brakeInput = 0;
    // By the end of this wait the first tap is over three seconds old, so lights still on prove
    // that the second tap restarted the two-second hold.
    Steps(90);
    EXPECT_TRUE(LightsOn());
}

TEST_F(SimpleCarTest, WheelIsPosedAndSpunEveryOtherFrame) {
    GameObject* visual = GameObject::Create("Visual");
    auto* wheel = visual->AddComponent<SimpleCarWheel>();
    wheel->CorrespondingCollider = wheels[0];
    wheel->mySimpleCar = model;
    wheel->RotationValue = 355;
    model->speed = 10;
    model->steerInput = 0.5f;
    Steps(1);  // first frame: only the toggle
    EXPECT_TRUE(wheel->i);
    EXPECT_EQ(wheel->RotationValue, 355);
    EXPECT_EQ(visual->transform().rotation(), Quaternion::identity());
    Steps(1);
    EXPECT_FALSE(wheel->i);
    // The wheel spins 400 degrees a second at speed 10, so this frame adds 8 and 363 wraps to 3.
    // The pose is set before that addition, hence the 355 in the expected rotation.
    EXPECT_NEAR(wheel->RotationValue, 355 + 400 * 0.02f - 360, 1e-3f);
    const Quaternion want = wheels[0]->transform()->rotation() * Quaternion::Euler(355, 20, 0);
    EXPECT_NEAR(Quaternion::Angle(visual->transform().rotation(), want), 0.0f, 0.05f);
    Steps(1);
    EXPECT_NEAR(wheel->RotationValue, 355 + 400 * 0.02f - 360, 1e-3f);
    // Very fast: the spin rate is capped at 1800 degrees a second.
    model->speed = 300;
    // Only one of these two frames poses the wheel, so 3 grows by 36 once.
    Steps(2);
    EXPECT_NEAR(wheel->RotationValue, 3 + 1800 * 0.02f, 1e-3f);
}

}  // namespace
