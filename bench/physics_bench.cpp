// Cost of one physics step of an open-world scene: terrain, static props and wheeled cars.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"

// Every operator new in the process is counted, so per-step allocations can be held to zero.
namespace {
long gNews = 0;
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
}  // namespace
void* operator new(std::size_t n) {
    ++gNews;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    ++gNews;
    const std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }

namespace {

using namespace rc;

// A 1.2 t box on four wheel rays: rear-wheel drive with `torque`, front wheels at `steer` degrees.
GameObject* AddCar(const Vector3& at, float torque, float steer) {
    GameObject* car = GameObject::Create("Car");
    car->transform().setPosition(at);
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = 1200;
    rb->angularDrag = 0.5f;
    car->AddComponent<BoxCollider>()->size = {1.8f, 0.5f, 4.0f};
    const Vector3 mounts[4] = {{-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
    for (int k = 0; k < 4; ++k) {
        GameObject* w = GameObject::Create("Wheel", car);
        w->transform().setLocalPosition(mounts[k]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.35f;
        if (k >= 2) wc->motorTorque = torque;
        else wc->steerAngle = steer;
    }
    return car;
}

struct Scene {
    Runtime rt;
    PhysicsWorld world{&rt};
    std::vector<WheelCollider*> wheels;

    explicit Scene(int cars) {
        Time::Reset();
        Physics::Reset();
        // 1 km of rolling ground, 4 m samples.
        GameObject* land = GameObject::Create("Terrain");
        land->transform().setPosition({-500, 0, -500});
        auto* t = land->AddComponent<TerrainCollider>();
        t->resolution = 257;
        t->size = {1000, 20, 1000};
        t->heights.resize(257 * 257);
        for (int z = 0; z < 257; ++z)
            for (int x = 0; x < 257; ++x)
                t->heights[static_cast<size_t>(z * 257 + x)] =
                    0.5f + 0.02f * std::sin(static_cast<float>(x) * 0.3f) * std::cos(static_cast<float>(z) * 0.2f);
        // 300 props scattered over the middle 400 m.
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 300; ++i) {
            GameObject* prop = GameObject::Create("Prop");
            prop->transform().setPosition({next() * 400 - 200, 10.5f, next() * 400 - 200});
            prop->transform().setEulerAngles({0, next() * 360, 0});
            prop->AddComponent<BoxCollider>()->size = {2 + 4 * next(), 3, 2 + 4 * next()};
        }
        // Cars on a grid, each driving its own circle.
        for (int i = 0; i < cars; ++i) {
            GameObject* car = AddCar({static_cast<float>(i % 10) * 12 - 60, 11.2f, static_cast<float>(i / 10) * 12 - 30}, 250,
                                     static_cast<float>(i % 7) * 3 - 9);
            car->GetComponentsInChildren<WheelCollider>(wheels);
        }
        // Settle, get going, and let every buffer reach its working size.
        for (int i = 0; i < 200; ++i) rt.Frame(Time::fixedDeltaTime);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    const long news0 = gNews;
    const long lib0 = PhysicsWorld::LibraryAllocationCount();
    for (auto _ : state) scene.world.FixedStep(Time::fixedDeltaTime);
    const double steps = static_cast<double>(state.iterations());
    state.counters["news/step"] = static_cast<double>(gNews - news0) / steps;
    state.counters["libAllocs/step"] = static_cast<double>(PhysicsWorld::LibraryAllocationCount() - lib0) / steps;
    state.counters["cars"] = static_cast<double>(state.range(0));
    state.counters["touching"] = scene.world.stats().touchingPairs;
}
BENCHMARK(BM_PhysicsStep)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

// A world like the game's: terrain under a grid of road pieces (triangle meshes a little above it,
// each 240 m of a 14 m wide road in 4 m quads with kerbs), buildings beside them, and cars driving
// along the roads, each with four wheel rays a step.
struct RoadScene {
    Runtime rt;
    PhysicsWorld world{&rt};

    explicit RoadScene(int cars) {
        Time::Reset();
        Physics::Reset();
        GameObject* land = GameObject::Create("Terrain");
        land->transform().setPosition({-600, -1, -600});
        auto* t = land->AddComponent<TerrainCollider>();
        t->resolution = 257;
        t->size = {1200, 8, 1200};
        t->heights.resize(257 * 257);
        for (int z = 0; z < 257; ++z)
            for (int x = 0; x < 257; ++x)
                t->heights[static_cast<size_t>(z * 257 + x)] =
                    0.05f + 0.04f * std::sin(static_cast<float>(x) * 0.1f) * std::cos(static_cast<float>(z) * 0.13f);
        // One road piece along x, shared by every piece as the game's repeated pieces share theirs.
        auto piece = std::make_shared<Mesh>();
        for (int i = 0; i <= 60; ++i) {
            const float x = static_cast<float>(i) * 4.0f;
            for (float z : {-7.0f, -6.0f, 6.0f, 7.0f}) {
                const float kerb = std::fabs(z) < 6.5f ? 0.0f : 0.15f;
                piece->vertices.push_back({x, kerb, z});
            }
        }
        for (uint32_t i = 0; i < 60; ++i)
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t a = i * 4 + k, b = a + 1, c = a + 5, d = a + 4;
                piece->triangles.insert(piece->triangles.end(), {a, b, c, a, c, d});
            }
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 4; ++col) {
                GameObject* road = GameObject::Create("Road");
                road->transform().setPosition({static_cast<float>(col) * 240 - 480, 1.0f, static_cast<float>(row) * 60 - 240});
                road->AddComponent<MeshCollider>()->sharedMesh = piece;
                for (int b = 0; b < 6; ++b) {
                    GameObject* house = GameObject::Create("House");
                    house->transform().setPosition({static_cast<float>(col) * 240 - 460 + static_cast<float>(b) * 40, 4.0f,
                                                    static_cast<float>(row) * 60 - 225});
                    house->AddComponent<BoxCollider>()->size = {10, 8, 10};
                }
            }
        for (int i = 0; i < cars; ++i) {
            GameObject* car =
                AddCar({static_cast<float>(i % 8) * 100 - 420, 1.8f, static_cast<float>(i / 8 % 8) * 60 - 240 - 3.5f}, 300, 0);
            car->transform().setEulerAngles({0, 90, 0});
            car->GetComponent<Rigidbody>()->drag = 3;  // a crawl, so that in a long run no car leaves its road
        }
        for (int i = 0; i < 200; ++i) rt.Frame(Time::fixedDeltaTime);
    }
};

void BM_PhysicsStepOnRoads(benchmark::State& state) {
    RoadScene scene(static_cast<int>(state.range(0)));
    const long news0 = gNews;
    for (auto _ : state) scene.world.FixedStep(Time::fixedDeltaTime);
    state.counters["news/step"] = static_cast<double>(gNews - news0) / static_cast<double>(state.iterations());
    state.counters["cars"] = static_cast<double>(state.range(0));
    state.counters["colliders"] = scene.world.stats().colliders;
}
BENCHMARK(BM_PhysicsStepOnRoads)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
