// Cost of the AI racers: 20 cars driving a closed loop with their obstacle rays, per car and frame.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/ai/AICarController.h"
#include "game/ai/WaypointsContainer.h"
#include "game/core/Config.h"
#include "game/vehicle/SimpleCarPhysic.h"

namespace {

using namespace rc;

constexpr int kCars = 20;
constexpr float kRadius = 120;

// A ground slab, a ring of 48 waypoints and 20 box cars on ray-cast wheels spread round it, so that
// neighbours come into each other's rays.
struct Scene {
    Runtime rt;
    PhysicsWorld world{&rt};
    std::vector<AICarController*> drivers;

    Scene() {
        Time::Reset();
        Physics::Reset();
        Config::Reset();
        Random::InitState(3);
        Config::Step = Config::stepInGame;
        rt.BeginBatch();
        GameObject* ground = GameObject::Create("Ground");
        ground->transform().setPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {320, 1, 320};
        auto* route = GameObject::Create("Route")->AddComponent<WaypointsContainer>();
        constexpr int kWaypoints = 48;
        for (int i = 0; i < kWaypoints; ++i) {
            const float a = 2 * Mathf::PI * static_cast<float>(i) / kWaypoints;
            const Vector3 out{std::sin(a), 0, std::cos(a)};
            route->AddWaypoint(out * kRadius, -out);
            // Barriers along the outside, in reach of the wide and side rays.
            GameObject* barrier = GameObject::Create("Barrier");
            barrier->transform().SetPositionAndRotation(out * (kRadius + 7) + Vector3{0, 1, 0},
                                                        Quaternion::Euler(0, a * Mathf::Rad2Deg, 0));
            barrier->AddComponent<BoxCollider>()->size = {12, 2, 0.5f};
        }
        for (int c = 0; c < kCars; ++c) {
            // Facing along the ring, a little ahead of waypoint 2c + 1 (clockwise seen from above).
            const int wp = (2 * c + 1) % kWaypoints;
            const float a = 2 * Mathf::PI * (static_cast<float>(wp) - 0.5f) / kWaypoints;
            GameObject* car = GameObject::Create("AICar" + std::to_string(c));
            car->setLayer(11);
            car->transform().SetPositionAndRotation(Vector3{std::sin(a), 0, std::cos(a)} * kRadius + Vector3{0, 0.6f, 0},
                                                    Quaternion::Euler(0, a * Mathf::Rad2Deg + 90, 0));
            auto* body = car->AddComponent<Rigidbody>();
            body->mass = 1200;
            body->angularDrag = 0.5f;
            body->setCenterOfMass({0, -0.1f, 0});
            auto* shape = car->AddComponent<BoxCollider>();
            shape->size = {1.8f, 1.2f, 4.0f};
            shape->center = {0, 0.35f, 0};
            auto* model = car->AddComponent<SimpleCarPhysic>();
            const Vector3 mounts[4] = {{-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
            for (int i = 0; i < 4; ++i) {
                GameObject* w = GameObject::Create("Wheel", car);
                w->transform().setLocalPosition(mounts[i]);
                auto* wc = w->AddComponent<WheelCollider>();
                wc->radius = 0.35f;
                (i < 2 ? model->FrontWheels : model->BackWheels).emplace_back(wc);
            }
            auto* ai = car->AddComponent<AICarController>();
            ai->waypointsContainer = route;
            ai->currentWaypoint = (wp + 1) % kWaypoints;
            ai->nextWaypointPassRadius = 20;
            ai->OffsetCheckpointPos = 4;
            ai->originalMaxSpeed = 60;
            ai->nbLap = 1000;
            ai->CrashIfStoped = false;
            drivers.push_back(ai);
        }
        rt.EndBatch();
        // Past the start: every car rolling, first-frame work and pool growth done.
        for (int i = 0; i < 300; ++i) rt.Frame(Time::fixedDeltaTime);
    }
    ~Scene() { Config::Reset(); }
};

// The controllers alone (navigation, the six rays, commands, stuck check), timed by hand around
// their per-frame call while the rest of the frame (physics, the car models) runs untimed.
void BM_AiControllersPerFrame(benchmark::State& state) {
    Scene s;
    for (AICarController* ai : s.drivers) ai->setEnabled(false);  // driven from here instead
    long long allocs = 0;
    int rays = 0;
    double seconds = 0;
    for (auto _ : state) {
        s.rt.Frame(Time::fixedDeltaTime);
        const long long before = bench::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        for (AICarController* ai : s.drivers) ai->Update();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += bench::AllocationCount() - before;
        for (AICarController* ai : s.drivers) rays += ai->raycasting ? 1 : 0;
        const double dt = std::chrono::duration<double>(t1 - t0).count();
        seconds += dt;
        state.SetIterationTime(dt);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_car"] = seconds * 1e6 / (frames * kCars);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / frames;
    state.counters["cars_seeing_obstacles"] = rays / frames;
    int finished = 0, crashed = 0;
    for (AICarController* ai : s.drivers) {
        finished += ai->IsFinnished;
        crashed += ai->IsCrashed;
    }
    state.counters["crashed"] = crashed;
    if (finished) state.SkipWithError("a car finished its route during the run");
}
BENCHMARK(BM_AiControllersPerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Whole frames of the same scene: physics with 80 wheels, car models and controllers.
void BM_AiCarsWholeFrame(benchmark::State& state) {
    Scene s;
    long long allocs = 0;
    const long libraryBefore = PhysicsWorld::LibraryAllocationCount();
    for (auto _ : state) {
        const long long before = bench::AllocationCount();
        s.rt.Frame(Time::fixedDeltaTime);
        allocs += bench::AllocationCount() - before;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_car"] = benchmark::Counter(static_cast<double>(kCars) * frames,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / frames;
    state.counters["library_allocs_per_frame"] =
        static_cast<double>(PhysicsWorld::LibraryAllocationCount() - libraryBefore) / frames;
}
BENCHMARK(BM_AiCarsWholeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
