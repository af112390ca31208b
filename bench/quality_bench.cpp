// The refresh tick's show/hide pass over marked scenery: cost per object as the scene grows, and
// the heap allocations inside the timed loop (there must be none).
#include <benchmark/benchmark.h>

#include <memory>

#include "CountingAllocator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Config.h"
#include "game/core/ManageObject.h"

namespace {

using rc::GameObject;
using rc::Vector3;

// A world-sized square (3400 units a side) strewn with `n` marked objects, each with a renderer as
// the trees and rocks have, a tenth of them small props.
struct Scenery {
    std::unique_ptr<rc::Runtime> rt = std::make_unique<rc::Runtime>();
    rc::ManageObject* manager = nullptr;

    explicit Scenery(int n) {
        rc::Config::Reset();
        rc::Config::ObjectDistance = 500;
        rc::Random::InitState(11);
        GameObject* root = GameObject::Create("Scenery");
        for (int i = 0; i < n; ++i) {
            GameObject* go = GameObject::Create("Tree", root);
            if (i % 10 == 0)
                go->AddComponent<rc::DistanceObjectMini>();
            else
                go->AddComponent<rc::DistanceObject>();
            go->AddComponent<rc::MeshRenderer>();
            go->transform().setPosition(
                {rc::Random::Range(-1700.0f, 1700.0f), 0, rc::Random::Range(-1700.0f, 1700.0f)});
        }
        GameObject::Create("Main Camera");
        manager = GameObject::Create("ManageObject")->AddComponent<rc::ManageObject>();
    }
};

// One scene per size for the whole run, never torn down: removing 100,000 objects one by one costs
// the runtime minutes (each removal searches its lists), and only the pass is under test here.
Scenery& SceneOf(int n) {
    static Scenery* scenes[3] = {};
    const int slot = n <= 1000 ? 0 : n <= 10000 ? 1 : 2;
    if (!scenes[slot]) scenes[slot] = new Scenery(n);
    return *scenes[slot];
}

void Report(benchmark::State& state, long long before, int n) {
    const double iters = static_cast<double>(state.iterations());
    state.counters["allocs_per_pass"] =
        benchmark::Counter(static_cast<double>(rc::bench::AllocationCount() - before) / iters);
    state.counters["objects"] = n;
    // Seconds per object, shown by the reporter as ns.
    state.counters["per_object"] =
        benchmark::Counter(iters * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The camera stands still: every pass decides the same, nothing switches (most ticks of play).
void BM_RefreshStill(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scenery& s = SceneOf(n);
    const Vector3 at{120, 0, -340};
    s.manager->Refresh(at);
    const long long before = rc::bench::AllocationCount();
    for (auto _ : state) {
        s.manager->Refresh(at);
        benchmark::DoNotOptimize(s.manager->objectActive);
    }
    Report(state, before, n);
}
BENCHMARK(BM_RefreshStill)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The camera drives 30 units between ticks (about 110 km/h) along a loop through the world, so
// every pass shows and hides the objects at the edge of the range.
void BM_RefreshDriving(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scenery& s = SceneOf(n);
    float t = 0;
    s.manager->Refresh({0, 0, 0});
    const long long before = rc::bench::AllocationCount();
    for (auto _ : state) {
        t += 30.0f / 1200.0f;
        s.manager->Refresh({1200.0f * std::cos(t), 0, 1200.0f * std::sin(t)});
        benchmark::DoNotOptimize(s.manager->objectActive);
    }
    Report(state, before, n);
}
BENCHMARK(BM_RefreshDriving)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
