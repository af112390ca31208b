// Cost of one physics step of a town: terrain, props, the player's car, traffic and AI cars, all driving.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CountingAllocator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/core/Config.h"
#include "game/vehicle/SimpleCarPhysic.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficSpawner.h"
#include "packages/vehicle/CarController.h"
#include "world/Cars.h"

namespace {

using namespace rc;

constexpr float kGround = 10;  // terrain height in the middle of the map

// An AI race car: body, box and four wheels under the simple car model, driving a wide circle.
void AICar(const Vector3& at, float steer) {
    GameObject* car = GameObject::Create("AICar");
    car->setLayer(11);
    car->transform().setPosition(at);
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = 1200;
    rb->angularDrag = 0.5f;
    rb->setCenterOfMass({0, -0.3f, 0});
    car->AddComponent<BoxCollider>()->size = {1.8f, 0.6f, 4.0f};
    auto* model = car->AddComponent<SimpleCarPhysic>();
    const Vector3 mounts[4] = {{-0.8f, -0.15f, 1.3f}, {0.8f, -0.15f, 1.3f}, {-0.8f, -0.15f, -1.3f}, {0.8f, -0.15f, -1.3f}};
    for (int k = 0; k < 4; ++k) {
        GameObject* w = GameObject::Create("Wheel", car);
        w->setLayer(11);
        w->transform().setLocalPosition(mounts[k]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.34f;
        wc->forceAppPointDistance = 0.25f;
        (k < 2 ? model->FrontWheels : model->BackWheels).push_back(wc);
    }
    model->EngineTorque = 400;
    model->gasInput = 0.5f;
    model->steerInput = steer;
}

struct Town {
    Runtime rt;
    PhysicsWorld world{&rt};
    TrafficSpawner* spawner = nullptr;
    int crashes = 0;

    Town(int trafficCars, int aiCars) {
        Time::Reset();
        Physics::Reset();
        Config::Reset();
        Random::InitState(2024);
        Resources::Clear();
        world::RegisterCars();

        GameObject* land = GameObject::Create("Terrain");
        land->transform().setPosition({-500, 0, -500});
        auto* t = land->AddComponent<TerrainCollider>();
        t->resolution = 257;
        t->size = {1000, 20, 1000};
        t->heights.resize(257 * 257);
        for (int z = 0; z < 257; ++z)
            for (int x = 0; x < 257; ++x)
                t->heights[static_cast<size_t>(z * 257 + x)] =
                    0.5f + 0.01f * std::sin(static_cast<float>(x) * 0.3f) * std::cos(static_cast<float>(z) * 0.2f);

        // Town blocks: 300 buildings beside a grid of roads 100 m apart.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 300; ++i) {
            const float bx = std::floor(next() * 8) * 100 - 350 + 20 + next() * 60;
            const float bz = std::floor(next() * 8) * 100 - 350 + 20 + next() * 60;
            GameObject* prop = GameObject::Create("Building");
            prop->transform().setPosition({bx, kGround + 1.5f, bz});
            prop->AddComponent<BoxCollider>()->size = {4 + 6 * next(), 3, 4 + 6 * next()};
        }
        auto lanes = std::make_shared<LaneGraph>();
        const int n = 8;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                lanes->AddNode({static_cast<float>(x) * 100 - 350, kGround, static_cast<float>(z) * 100 - 350});
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                // Each direction on its own side of the road, as the world lays them out.
                auto road = [&](int a, int b) {
                    lanes->AddLane(a, b, 50, 1.8f);
                    lanes->AddLane(b, a, 50, 1.8f);
                };
                if (x + 1 < n) road(z * n + x, z * n + x + 1);
                if (z + 1 < n) road(z * n + x, (z + 1) * n + x);
            }

        // The player's car drives a circle in the middle of the town.
        GameObject* player = Instantiate(*Resources::Load("car/Car3"), {-50, kGround + 1, -50});
        player->setName("Player");
        auto* c = player->GetComponent<CarController>();
        c->gasInput = 0.4f;
        c->steerInput = 0.3f;
        GameObject::Create("Main Camera")->transform().setPosition({-50, kGround + 3, -58});

        spawner = GameObject::Create("TrafficSpawner")->AddComponent<TrafficSpawner>();
        spawner->lanes = lanes;
        spawner->amount = trafficCars;
        spawner->spawnRadius = 400;
        spawner->despawnRadius = 600;
        spawner->minSpawnDistance = 20;
        spawner->farEnoughInView = 0;
        spawner->onCarCrashed = [this](TrafficCar&) { ++crashes; };
        rt.Frame(Time::fixedDeltaTime);
        for (int i = 0; i < trafficCars * 4 && spawner->ActiveCount() < trafficCars; ++i) spawner->Pass();

        for (int i = 0; i < aiCars; ++i) AICar({static_cast<float>(i) * 10 - 20, kGround + 1, 150}, 0.2f + 0.05f * static_cast<float>(i));

        // Settle, get going, and let every buffer reach its working size.
        for (int i = 0; i < 300; ++i) rt.Frame(Time::fixedDeltaTime);
    }
    ~Town() { Resources::Clear(); }
};

// One frame holding exactly one physics step: the cars' components, the wheels, the solver and
// the contact callbacks.
void Run(benchmark::State& state, int traffic, int ai) {
    Town town(traffic, ai);
    const long long news0 = bench::AllocationCount();
    const long lib0 = PhysicsWorld::LibraryAllocationCount();
    const int crashes0 = town.crashes;
    long long quietAllocs = 0, changeAllocs = 0, changeFrames = 0;
    for (auto _ : state) {
        // Frames in which the spawner recycled or brought back a car, and the others.
        const int before = town.spawner->ActiveCount();
        const long long a = bench::AllocationCount();
        const long l = PhysicsWorld::LibraryAllocationCount();
        town.rt.Frame(Time::fixedDeltaTime);
        const long long made = bench::AllocationCount() - a + (PhysicsWorld::LibraryAllocationCount() - l);
        if (town.spawner->ActiveCount() == before) {
            quietAllocs += made;
        } else {
            changeAllocs += made;
            ++changeFrames;
        }
    }
    const double steps = static_cast<double>(state.iterations());
    state.counters["allocs/step"] = static_cast<double>(bench::AllocationCount() - news0) / steps;
    state.counters["libAllocs/step"] = static_cast<double>(PhysicsWorld::LibraryAllocationCount() - lib0) / steps;
    state.counters["traffic"] = town.spawner->ActiveCount();
    state.counters["crashes"] = town.crashes - crashes0;
    state.counters["quietAllocs"] = static_cast<double>(quietAllocs);
    state.counters["recycleFrames"] = static_cast<double>(changeFrames);
    state.counters["recycleAllocs"] = static_cast<double>(changeAllocs);
    state.counters["wheels"] = town.world.stats().wheels;
    state.counters["touching"] = town.world.stats().touchingPairs;
}

void BM_TownStep(benchmark::State& state) { Run(state, 15, 4); }
BENCHMARK(BM_TownStep)->Unit(benchmark::kMicrosecond);

// The same town with `n` traffic cars and no AI cars: the slope is the cost of one more car.
void BM_TownStepTraffic(benchmark::State& state) { Run(state, static_cast<int>(state.range(0)), 0); }
BENCHMARK(BM_TownStepTraffic)->Arg(5)->Arg(10)->Arg(20)->Arg(35)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
