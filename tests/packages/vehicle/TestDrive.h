// Headless test drives of a car controller on flat ground: acceleration, top speed, braking, cornering.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "packages/vehicle/CarController.h"

namespace rc::test {

// 6 km of flat terrain round the origin, its surface at y = 0. (A single huge box would do
// for bodies, but ray casts against boxes lose precision at that size and wheels would bounce.)
inline GameObject* FlatLand(float size = 6000) {
    GameObject* land = GameObject::Create("Terrain");
    land->transform().setPosition({-size / 2, 0, -size / 2});
    auto* t = land->AddComponent<TerrainCollider>();
    t->resolution = 33;
    t->size = {size, 10, size};
    t->heights.assign(33 * 33, 0.0f);
    return land;
}

// A car body like the game's: 1200 kg box on four 0.34 m wheels, front wheels first.
inline GameObject* BuildTestCar(const Vector3& at, float heading = 0) {
    GameObject* car = GameObject::Create("Car");
    car->setLayer(8);
    car->transform().SetPositionAndRotation(at, Quaternion::Euler(0, heading, 0));
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = 1200;
    rb->drag = 0.05f;
    rb->angularDrag = 0.5f;
    auto* box = car->AddComponent<BoxCollider>();
    box->center = {0, 0.15f, 0};
    box->size = {1.8f, 0.7f, 4.2f};
    const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    const Vector3 mounts[] = {{-0.8f, -0.15f, 1.35f}, {0.8f, -0.15f, 1.35f}, {-0.8f, -0.15f, -1.3f}, {0.8f, -0.15f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create(names[i], car);
        w->setLayer(8);
        w->transform().setLocalPosition(mounts[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.34f;
        wc->suspensionDistance = 0.25f;
        wc->forceAppPointDistance = 0.25f;
    }
    car->AddComponent<CarController>();
    return car;
}
// Height of the car's origin when it rests on ground at y = 0.
inline constexpr float kTestCarRide = 0.15f + 0.125f + 0.34f;

struct DriveNumbers {
    float zeroTo100 = INFINITY;  // s
    float topSpeed = 0;          // km/h after 60 s flat out
    float brakeFrom100 = 0;      // m
    float lateralG = 0;          // best steady lateral acceleration on a 50 m circle, in g
};

class TestDrive {
public:
    TestDrive(Runtime& rt, CarController& car) : rt_(rt), car_(car) {}

    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt_.Frame(Time::fixedDeltaTime);
    }
    float Kmh() const { return car_.rigid->velocity().magnitude() * 3.6f; }

    // Seconds from rest to 100 km/h at full throttle (infinity when not reached in 30 s).
    float ZeroTo100() {
        Release();
        for (int i = 0; i < 1500; ++i) {
            car_.gasInput = 1;
            Steps(1);
            if (Kmh() >= 100) return static_cast<float>(i + 1) * Time::fixedDeltaTime;
        }
        return INFINITY;
    }
    float TopSpeed(float seconds = 60) {
        car_.gasInput = 1;
        car_.brakeInput = 0;
        Steps(static_cast<int>(seconds / Time::fixedDeltaTime));
        return Kmh();
    }
    // Metres travelled from 100 km/h to a stop under full brake.
    float BrakeFrom(float kmh) {
        Release();
        car_.gasInput = 1;
        while (Kmh() < kmh && rt_.frameCount() < 100000) Steps(1);
        car_.gasInput = 0;
        car_.brakeInput = 1;
        const Vector3 start = car_.transform()->position();
        for (int i = 0; i < 1000 && Kmh() > 0.5f; ++i) Steps(1);
        car_.brakeInput = 0;
        return (car_.transform()->position() - start).magnitude();
    }
    // Drives a circle of `radius` round a centre to the car's right, raising the target speed
    // slowly; the best lateral acceleration held for a second while within 2.5 m of the line.
    float LateralG(float radius = 50) {
        Release();
        const Transform& t = *car_.transform();
        const Vector3 centre = t.position() + t.right() * radius;
        float target = 8, best = 0, held = 0;
        for (int i = 0; i < 6000; ++i) {
            Vector3 fromC = t.position() - centre;
            fromC.y = 0;
            const float err = fromC.magnitude() - radius;  // outside the circle > 0
            // Aim at a point ahead on the circle (clockwise seen from above: right turns).
            const Vector3 radial = fromC.normalized();
            const Vector3 tangent = Vector3::Cross(Vector3::up(), radial);
            const Vector3 aim = centre + radial * radius + tangent * 12.0f;
            Vector3 to = aim - t.position();
            to.y = 0;
            const Vector3 fwd = t.forward();
            const float angle = std::atan2(Vector3::Dot(Vector3::Cross(fwd, to.normalized()), Vector3::up()),
                                           Vector3::Dot(fwd, to.normalized()));
            // Positive when the aim lies to the right of the heading.
            car_.steerInput = std::clamp(angle * 2.5f, -1.0f, 1.0f);
            const float v = car_.rigid->velocity().magnitude();
            car_.gasInput = v < target ? 1.0f : 0.0f;
            car_.brakeInput = v > target + 1.5f ? 0.3f : 0.0f;
            Steps(1);
            target += 0.25f * Time::fixedDeltaTime;
            if (std::fabs(err) < 2.5f && std::fabs(v - target) < 2.0f) {
                held += Time::fixedDeltaTime;
                if (held > 1.0f) best = std::max(best, v * v / (radius + err) / 9.81f);
            } else if (std::fabs(err) > 6.0f && i > 300) {
                break;  // lost the line: the tyres gave up
            } else {
                held = 0;
            }
        }
        car_.steerInput = 0;
        car_.gasInput = 0;
        return best;
    }

private:
    void Release() {
        car_.handbrakeInput = 0;
        car_.brakeInput = 0;
        car_.steerInput = 0;
    }
    Runtime& rt_;
    CarController& car_;
};

}  // namespace rc::test
