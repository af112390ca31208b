// Whole frames of the open world headless, split into physics, game logic and GUI: in the town
// with 15 traffic cars, in the race of mission 7 against its 3 computer drivers, and in free roam
// far from the town. Targets: 99th percentile under 4 ms, game logic under 0.5 ms, and no heap
// allocation in a steady frame. Each case also times the bare physics step of the same scene as
// its baseline, and gives its figures as ratios to it.
#include "CountingAllocator.h"
#include "WorldPlay.h"

namespace {

using namespace rc;
using rc::bench::WorldPlay;
using rc::bench::Where;

void RunFrames(benchmark::State& state, Where where, int traffic) {
    WorldPlay play(where, traffic);
    FramePhases phases;
    play.runtime->SetPhaseTimes(&phases);
    bench::FrameSamples samples;
    samples.Reserve(static_cast<size_t>(state.max_iterations));
    const long long news0 = rc::bench::AllocationCount();
    const long lib0 = PhysicsWorld::LibraryAllocationCount();
    long long allocFrames = 0, fewest = -1, most = 0;
    float kmh = 0, aiKmh = 0;
    for (auto _ : state) {
        const long long a = rc::bench::AllocationCount();
        const long l = PhysicsWorld::LibraryAllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        play.runtime->Frame(bench::kFrameDt);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const long long made = rc::bench::AllocationCount() - a + (PhysicsWorld::LibraryAllocationCount() - l);
        if (made) ++allocFrames;
        fewest = fewest < 0 ? made : std::min(fewest, made);
        most = std::max(most, made);
        samples.Add(phases, wall);
        kmh += play.PlayerKmh();
        aiKmh += play.MeanRacerKmh();
    }
    play.runtime->SetPhaseTimes(nullptr);
    const double frames = static_cast<double>(state.iterations());
    const double allocs = static_cast<double>(rc::bench::AllocationCount() - news0);
    const double libAllocs = static_cast<double>(PhysicsWorld::LibraryAllocationCount() - lib0);

    // The baseline: the physics world stepping the same scene with no component or system
    // around it, as many steps as the measured frames took (0.02 s steps in 1/30 s frames).
    std::vector<double> bare;
    const int steps = static_cast<int>(frames * bench::kFrameDt / Time::fixedDeltaTime + 0.5);
    bare.reserve(static_cast<size_t>(steps));
    for (int i = 0; i < steps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        play.physics->FixedStep(Time::fixedDeltaTime);
        bare.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double bareStep = bench::FrameSamples::Quantile(bare, 0.5);

    samples.Report(state);
    const double frameP50 = bench::FrameSamples::Quantile(samples.total, 0.5);
    const double frameP99 = bench::FrameSamples::Quantile(samples.total, 0.99);
    const double logicP50 = bench::FrameSamples::Quantile(samples.logic, 0.5);
    state.counters["bare_step_ms"] = bareStep * 1e3;
    state.counters["frame_p50_x_bare"] = frameP50 / bareStep;
    state.counters["frame_p99_x_bare"] = frameP99 / bareStep;
    state.counters["logic_p50_x_bare"] = logicP50 / bareStep;
    state.counters["allocs_per_frame"] = allocs / frames;
    state.counters["lib_allocs_per_frame"] = libAllocs / frames;
    state.counters["frames_allocating"] = static_cast<double>(allocFrames);
    state.counters["allocs_fewest_in_a_frame"] = static_cast<double>(fewest);
    state.counters["allocs_most_in_a_frame"] = static_cast<double>(most);
    state.counters["traffic"] = play.TrafficCount();
    state.counters["ai_cars"] = static_cast<double>(play.racers.size());
    state.counters["ai_kmh"] = aiKmh / frames;  // mean over the frames and the racers
    state.counters["player_kmh"] = kmh / frames;  // the player in traffic, or on open road
    state.counters["from_town_m"] = play.DistanceFromTown();
    state.counters["objects"] = static_cast<double>(play.runtime->objects().size());
}

// 20 s of play each: enough frames for a 99th percentile of six samples.
constexpr int kFrames = 600;

void BM_FrameTown(benchmark::State& state) { RunFrames(state, Where::Town, 15); }
BENCHMARK(BM_FrameTown)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_FrameRace(benchmark::State& state) { RunFrames(state, Where::Race, -1); }
BENCHMARK(BM_FrameRace)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_FrameCountry(benchmark::State& state) { RunFrames(state, Where::Country, -1); }
BENCHMARK(BM_FrameCountry)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
