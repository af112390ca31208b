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
            GameObject* car = GameObject::Create("Car");
            car->transform().setPosition({static_cast<float>(i % 10) * 12 - 60, 11.2f, static_cast<float>(i / 10) * 12 - 30});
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
                if (k >= 2) wc->motorTorque = 250;
                else wc->steerAngle = static_cast<float>(i % 7) * 3 - 9;
                wheels.push_back(wc);
            }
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

}  // namespace

BENCHMARK_MAIN();
