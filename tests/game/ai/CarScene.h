// Small AI-car scenes: flat ground, box cars on four ray-cast wheels, waypoint loops and walls.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "AiFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleEmitter.h"
#include "game/ai/AICarController.h"
#include "game/ai/WaypointsContainer.h"
#include "game/vehicle/SimpleCarPhysic.h"

namespace rc::test {

struct AiCar {
    GameObject* root = nullptr;
    AICarController* ai = nullptr;
    SimpleCarPhysic* car = nullptr;
    Rigidbody* body = nullptr;
    AudioSource* engine = nullptr;
    ParticleEmitter* smoke = nullptr;

    Vector3 position() const { return root->transform().position(); }
    float direction() const { return car->direction; }
};

class CarScene : public AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        Config::Step = Config::stepInGame;
    }

    // Fields of the controller are set by `setup` before the car wakes, as a template does.
    AiCar MakeCar(const Vector3& at, float yaw, const std::function<void(AICarController&)>& setup = {}) {
        AiCar c;
        rt.BeginBatch();
        c.root = GameObject::Create("AICar" + std::to_string(++cars_));
        c.root->setLayer(11);
        c.root->transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
        c.body = c.root->AddComponent<Rigidbody>();
        c.body->mass = 1200;
        c.body->angularDrag = 0.5f;
        // Tall enough for the obstacle rays of other cars to meet it.
        auto* shape = c.root->AddComponent<BoxCollider>();
        shape->size = {1.8f, 1.2f, 4.0f};
        shape->center = {0, 0.35f, 0};
        c.body->setCenterOfMass({0, -0.1f, 0});  // a low centre, as a real car's
        c.engine = c.root->AddComponent<AudioSource>();
        c.car = c.root->AddComponent<SimpleCarPhysic>();
        const Vector3 mounts[4] = {{-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create("Wheel" + std::to_string(i), c.root);
            w->transform().setLocalPosition(mounts[i]);
            auto* wc = w->AddComponent<WheelCollider>();
            wc->radius = 0.35f;
            (i < 2 ? c.car->FrontWheels : c.car->BackWheels).emplace_back(wc);
        }
        GameObject* smoke = GameObject::Create("Smoke", c.root);
        c.smoke = smoke->AddComponent<ParticleEmitter>();
        c.smoke->emit = false;
        c.ai = c.root->AddComponent<AICarController>();
        c.ai->crashedSmokes = c.smoke;
        c.ai->allCollider.emplace_back(c.root);
        if (setup) setup(*c.ai);
        rt.EndBatch();
        return c;
    }

    // The car's ride height on the ground of these scenes.
    static constexpr float kRide = 0.6f;

    // A closed loop of `n` waypoints on a circle, driven clockwise seen from above (the car's right
    // points to the centre), the first one at angle `start` degrees from +z about the centre.
    WaypointsContainer* Circle(const Vector3& centre, float radius, int n, float start = 0) {
        auto* route = GameObject::Create("Route")->AddComponent<WaypointsContainer>();
        for (int i = 0; i < n; ++i) {
            const float a = (start + 360.0f * static_cast<float>(i) / static_cast<float>(n)) * Mathf::Deg2Rad;
            const Vector3 out{std::sin(a), 0, std::cos(a)};
            route->AddWaypoint(centre + out * radius, -out);
        }
        return route;
    }

    // Flat ground along z in 100 m slabs (single very long boxes make the wheel rays unreliable).
    static void LongGround(float zFrom, float zTo, float width = 80) {
        for (float z = zFrom; z < zTo; z += 100) Box("Ground", {0, -0.5f, z + 50}, {width, 1, 100});
    }

    static GameObject* Wall(const Vector3& centre, const Vector3& size) {
        return Box("Wall", centre + Vector3{0, size.y * 0.5f, 0}, size);
    }

    // A kinematic stand-in for the player's car, tagged as the game tags it.
    static GameObject* PlayerCar(const Vector3& at, float yaw = 0) {
        GameObject* p = Box("Player", at, {1.8f, 1.2f, 4.0f});
        p->setTag("Player");
        p->setLayer(8);
        p->transform().setRotation(Quaternion::Euler(0, yaw, 0));
        p->AddComponent<Rigidbody>()->isKinematic = true;
        return p;
    }

    static float Horizontal(const Vector3& a, const Vector3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }

private:
    int cars_ = 0;
};

}  // namespace rc::test

namespace rc::test {

// A closed stadium circuit driven anticlockwise seen from above: straights along z at x = +-radius
// joined by half circles about (0, +-half). Waypoints every `step` metres, starting `start` metres
// up the right-hand straight from its south end; the right-hand side of each points outwards.
inline WaypointsContainer* Stadium(float half, float radius, float step, float start) {
    auto* route = GameObject::Create("Route")->AddComponent<WaypointsContainer>();
    const float straight = 2 * half, bend = Mathf::PI * radius;
    const float length = 2 * straight + 2 * bend;
    for (float s = start; s < start + length - step * 0.5f; s += step) {
        float u = std::fmod(s, length);
        Vector3 p, out;
        if (u < straight) {
            p = {radius, 0, -half + u};
            out = {1, 0, 0};
        } else if ((u -= straight) < bend) {
            const float a = u / radius;
            out = {std::cos(a), 0, std::sin(a)};
            p = Vector3{0, 0, half} + out * radius;
        } else if ((u -= bend) < straight) {
            p = {-radius, 0, half - u};
            out = {-1, 0, 0};
        } else {
            const float a = (u - straight) / radius;
            out = {-std::cos(a), 0, -std::sin(a)};
            p = Vector3{0, 0, -half} + out * radius;
        }
        route->AddWaypoint(p, out);
    }
    return route;
}

inline float StadiumLength(float half, float radius) { return 4 * half + 2 * Mathf::PI * radius; }

}  // namespace rc::test
