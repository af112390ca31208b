#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PlayerScene.h"

namespace rc::test {
namespace {

// Whole drives on flat land, with the real car and the chase camera: forward, a right turn,
// braking to a stop, and a roll-over put right, in each control scheme.
class Drive : public PlayerScene {
protected:
    struct Controls {
        std::function<void(bool)> throttle, steerRight, brake;
    };

    float Speed() const { return carPhysics->body()->velocity().magnitude(); }
    float Heading() const {
        const Vector3 f = car->transform().forward();
        return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
    }
    // The camera trails the car: behind its heading, above it and near its chase distance.
    void ExpectCameraFollows(const char* when) const {
        const Vector3 toCam = camera->transform().position() - car->transform().position();
        const Vector3 flat = Vector3(toCam.x, 0, toCam.z).normalized();
        const Vector3 back = -Vector3(car->transform().forward().x, 0, car->transform().forward().z).normalized();
        EXPECT_GT(Vector3::Dot(flat, back), 0.8f) << when;
        EXPECT_GT(toCam.y, 2) << when;
        EXPECT_NEAR(toCam.magnitude(), 10, 3) << when;
    }
    // Hold a control while running frames: the held keys and fingers are re-sent every frame.
    void Hold(int frames, const std::function<void()>& each = {}) {
        for (int i = 0; i < frames; ++i) {
            if (each) each();
            Frames(1);
        }
    }

    void Run(const Controls& in) {
        ASSERT_EQ(Config::Step, Config::stepInGameButNotReady);
        Frames(30);
        const Vector3 start = car->transform().position();
        EXPECT_LT(Speed(), 0.2f) << "held by its brake while waiting";

        in.throttle(true);
        Hold(90);
        EXPECT_EQ(Config::Step, Config::stepInGame) << "the first throttle input starts the drive";
        EXPECT_GT(Speed(), 8) << "three seconds of full throttle";
        const Vector3 ahead = car->transform().position() - start;
        EXPECT_GT(ahead.z, 10) << "it went forward";
        EXPECT_LT(std::fabs(ahead.x), 1) << "straight";
        ExpectCameraFollows("driving straight");

        const float heading = Heading();
        in.steerRight(true);
        Hold(45);
        in.steerRight(false);
        EXPECT_GT(Mathf::DeltaAngle(heading, Heading()), 20) << "turned right";
        Hold(60);
        ExpectCameraFollows("after the turn");

        in.throttle(false);
        in.brake(true);
        Hold(150);
        EXPECT_LT(Speed(), 0.5f) << "braked to a stop";
        in.brake(false);
        Frames(2);
        EXPECT_FALSE(move->isBreaking);

        // Roll it onto its roof; it is put back on its wheels once it has been down 1.5 s.
        const Vector3 p = car->transform().position();
        car->transform().SetPositionAndRotation(p + Vector3(0, 1.5f, 0), Quaternion::Euler(0, Heading(), 180));
        carPhysics->body()->setVelocity({});
        carPhysics->body()->setAngularVelocity({});
        Hold(30);
        EXPECT_LT(car->transform().up().y, 0) << "still upside down after one second";
        Hold(60);
        EXPECT_GT(car->transform().up().y, 0.9f) << "righted";
        Hold(90);
        EXPECT_GT(car->transform().up().y, 0.9f) << "and it stays on its wheels";
        EXPECT_LT(Speed(), 1);
        Hold(60);
        ExpectCameraFollows("after the flip");
    }
};

TEST_F(Drive, KeyboardScheme) {
    Ready(false);
    auto key = [](Key k) { return [k](bool down) { Input::sink().KeyEvent(k, down); }; };
    Run({key(Key::Up), key(Key::Right), key(Key::Space)});
}

TEST_F(Drive, TouchScheme) {
    Ready(true, 1);
    const Vector2 gas = Center(throttle->touchZone) + Vector2{0, throttle->touchZone.height * 0.3f};
    const Vector2 right{steerPad->touchZone.xMax() - 20, Center(steerPad->touchZone).y};
    const Vector2 stop = Center(brake->touchZone);
    auto finger = [](int id, Vector2 at) {
        return [id, at](bool down) { Input::sink().TouchEvent(id, down ? TouchPhase::Began : TouchPhase::Ended, at); };
    };
    Run({finger(1, gas), finger(2, right), finger(3, stop)});
}

}  // namespace
}  // namespace rc::test
