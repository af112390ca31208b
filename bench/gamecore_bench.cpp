// Per-call cost of the game core's hot helpers, with a count of heap allocations inside the timed loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "game/core/CosSinFast.h"
#include "game/core/Param2Point.h"
#include "game/core/Utils.h"

#include "CountingAllocator.h"

namespace {

using rc::Vector3;

// Points spread over the world so the bearings cover every quadrant and branch.
const std::vector<Vector3>& Points() {
    static const std::vector<Vector3> pts = [] {
        rc::Random::InitState(7);
        std::vector<Vector3> v(1024);
        for (Vector3& p : v)
            p = {rc::Random::Range(-2000.0f, 2000.0f), rc::Random::Range(0.0f, 300.0f),
                 rc::Random::Range(-2000.0f, 2000.0f)};
        return v;
    }();
    return pts;
}

void ReportAllocations(benchmark::State& state, long long before) {
    state.counters["allocs_per_iter"] =
        benchmark::Counter(static_cast<double>(rc::bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
}

void BM_calculParam(benchmark::State& state) {
    const auto& pts = Points();
    rc::Param2Point p;
    size_t i = 0;
    const long long before = rc::bench::AllocationCount();
    for (auto _ : state) {
        p.calculParam(pts[i & 1023], pts[(i + 1) & 1023], static_cast<float>(i & 511) - 256.0f);
        benchmark::DoNotOptimize(p.angleXZ);
        benchmark::DoNotOptimize(p.angleXY);
        ++i;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_calculParam);

void BM_DistanceFast(benchmark::State& state) {
    const auto& pts = Points();
    size_t i = 0;
    const long long before = rc::bench::AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(rc::Utils::DistanceFast(pts[i & 1023], pts[(i + 7) & 1023]));
        ++i;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_DistanceFast);

void BM_Sine(benchmark::State& state) {
    rc::CosSinFast::InitTab();
    const auto& pts = Points();
    size_t i = 0;
    const long long before = rc::bench::AllocationCount();
    for (auto _ : state) {
        // Angles from about -2000 to 2000 rad, so the wrap is exercised on both sides.
        benchmark::DoNotOptimize(rc::CosSinFast::Sine(pts[i & 1023].x));
        ++i;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_Sine);

}  // namespace

BENCHMARK_MAIN();
