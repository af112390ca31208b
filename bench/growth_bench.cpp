// How a headless frame of the open world grows with what is in it: traffic cars in the town
// (5 to 50), computer racers in the race of mission 7 (1 to 20), and scenery objects added to
// the world (1,000 to 100,000 trees like the world's own: renderer, trunk collider, shown and
// hidden by the once-a-second visibility refresh). Each point is also given as a ratio to the
// first point of its series in the same run; scripts/bench.sh turns them into CSV and a plot.
#include <map>

#include "CountingAllocator.h"
#include "WorldPlay.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Layers.h"
#include "game/core/ManageObject.h"

namespace {

using namespace rc;
using rc::bench::WorldPlay;
using rc::bench::Where;

constexpr int kFrames = 600;        // 20 s of play a point
constexpr int kSceneryFrames = 300;  // 10 s: a frame of the largest scenery takes a tenth of a second

// The first point's median frame of each series, for the ratios.
std::map<std::string, double>& FirstOfSeries() {
    static std::map<std::string, double> first;
    return first;
}

void Measure(benchmark::State& state, WorldPlay& play, const std::string& series) {
    FramePhases phases;
    play.runtime->SetPhaseTimes(&phases);
    bench::FrameSamples samples;
    samples.Reserve(static_cast<size_t>(state.max_iterations));
    const long long news0 = rc::bench::AllocationCount();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        play.runtime->Frame(bench::kFrameDt);
        samples.Add(phases, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    play.runtime->SetPhaseTimes(nullptr);
    samples.Report(state);
    const double p50 = bench::FrameSamples::Quantile(samples.total, 0.5);
    auto [it, fresh] = FirstOfSeries().emplace(series, p50);
    (void)fresh;
    state.counters["frame_p50_x_first"] = p50 / it->second;
    state.counters["allocs_per_frame"] =
        static_cast<double>(rc::bench::AllocationCount() - news0) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(play.runtime->objects().size());
}

void BM_GrowthTraffic(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    WorldPlay play(Where::Town, cars);
    Measure(state, play, "traffic");
    state.counters["traffic"] = play.TrafficCount();
}
BENCHMARK(BM_GrowthTraffic)->Arg(5)->Arg(10)->Arg(20)->Arg(35)->Arg(50)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_GrowthAI(benchmark::State& state) {
    const int racers = static_cast<int>(state.range(0));
    WorldPlay play(Where::Race, -1, racers);
    Measure(state, play, "ai");
    state.counters["ai_cars"] = static_cast<double>(play.racers.size());
    state.counters["ai_kmh"] = play.MeanRacerKmh();
}
BENCHMARK(BM_GrowthAI)->Arg(1)->Arg(3)->Arg(5)->Arg(10)->Arg(20)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// One world for the whole series, grown from point to point and never torn down: removing
// 100,000 objects one by one costs the runtime minutes, and only the frames are under test.
// It runs last, as no other world may exist beside it. The counts are the objects added to the
// world's own scenery.
struct GrowingScenery {
    WorldPlay play{Where::Country, -1};
    int added = 0;
    void GrowTo(int n) {
        GameObject* model = GameObject::Find("Tree");
        MeshFilter* modelMesh = model ? model->GetComponent<MeshFilter>() : nullptr;
        GameObject* root = GameObject::Find("BenchScenery");
        if (!root) root = GameObject::Create("BenchScenery");
        const world::WorldMap& map = world::WorldMap::Get();
        Random::InitState(99 + added);
        play.runtime->BeginBatch();
        for (; added < n; ++added) {
            const float x = Random::Range(-world::kPlayHalf, world::kPlayHalf);
            const float z = Random::Range(-world::kPlayHalf, world::kPlayHalf);
            GameObject* t = GameObject::Create("BenchTree", root);
            t->setLayer(Layers::Trees);
            t->setTag(Layers::DistanceObjectTag);
            t->transform().setPosition({x, map.TerrainHeight(x, z) - 0.2f, z});
            t->AddComponent<MeshFilter>()->mesh = modelMesh ? modelMesh->mesh : nullptr;
            t->AddComponent<MeshRenderer>();
            auto* trunk = t->AddComponent<BoxCollider>();
            trunk->size = {0.7f, 4.0f, 0.7f};
            trunk->center = {0, 2.0f, 0};
        }
        play.runtime->EndBatch();
        if (GameObject* fps = GameObject::Find("Fps"))
            if (auto* manager = fps->GetComponent<ManageObject>()) manager->Collect();
        play.Frames(90);  // the refresh has sorted the new objects; buffers at their new size
    }
};

void BM_GrowthScenery(benchmark::State& state) {
    static GrowingScenery* world = new GrowingScenery();
    world->GrowTo(static_cast<int>(state.range(0)));
    Measure(state, world->play, "scenery");
    state.counters["scenery_added"] = world->added;
}
BENCHMARK(BM_GrowthScenery)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(kSceneryFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
