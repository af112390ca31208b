// Loading the open world: generating it, building the scene with its colliders, and what it
// leaves resident. Target: FreeFlight ready in under 1.5 s headless, under 400 MB resident.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Texture2D.h"
#include "engine/physics/Physics.h"
#include "game/core/Config.h"
#include "world/Minimap.h"
#include "world/World.h"
#include "world/WorldMap.h"

namespace {

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Terrain heights, roads, carving and the water, from nothing.
void BM_GenerateWorldMap(benchmark::State& state) {
    for (auto _ : state) {
        rc::world::WorldMap map;
        benchmark::DoNotOptimize(map.heights().data());
    }
}
BENCHMARK(BM_GenerateWorldMap)->Unit(benchmark::kMillisecond);

// The first load of a run: generation, every scene object, then the physics world taking in
// every collider (height field, road meshes, buildings, triggers).
void BM_LoadFreeFlight(benchmark::State& state) {
    rc::RegisterWorld();
    double rss = 0;
    for (auto _ : state) {
        rc::Runtime runtime;
        rc::PhysicsWorld physics(&runtime);
        rc::SceneManager::LoadSceneNow("FreeFlight");
        physics.SyncTransforms();
        runtime.Frame(1.0f / 30.0f);
        rss = ResidentMegabytes();
        state.PauseTiming();
        runtime.UnloadActiveScene();
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = rss;
    rc::Physics::Reset();
}
BENCHMARK(BM_LoadFreeFlight)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole frame of the loaded world, with and without the once-a-second visibility refresh:
// the refresh frame is the one that switches scenery on and off (target under 2 ms).
void BM_WorldFrame(benchmark::State& state) {
    const bool refresh = state.range(0) != 0;
    rc::RegisterWorld();
    rc::Runtime runtime;
    rc::PhysicsWorld physics(&runtime);
    rc::SceneManager::LoadSceneNow("FreeFlight");
    for (int i = 0; i < 90; ++i) runtime.Frame(1.0f / 30.0f);
    for (auto _ : state) {
        if (refresh) rc::Config::refreshObjectQualityTime = 999;
        runtime.Frame(1.0f / 30.0f);
    }
    state.counters["objects"] = static_cast<double>(runtime.objects().size());
    runtime.UnloadActiveScene();
    rc::Physics::Reset();
}
BENCHMARK(BM_WorldFrame)->Arg(0)->Arg(1)->ArgNames({"refresh"})->Unit(benchmark::kMicrosecond);

void BM_MakeMinimap(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rc::world::MakeMinimap(1024));
}
BENCHMARK(BM_MakeMinimap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
