// The cost of the engine's frame itself: 1,000 idle components, and what a frame allocates.
#include <benchmark/benchmark.h>


#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/gui/GUISystem.h"
#include "engine/input/InputSystem.h"

#include "CountingAllocator.h"

namespace {

// A component that overrides every per-frame hook and does nothing in them: what the frame
// loop costs per component, without any game work.
class Idle final : public rc::Component {
public:
    void Update() override {}
    void FixedUpdate() override {}
    void LateUpdate() override {}
    void OnGUI() override {}
};

void BM_EmptyFrame(benchmark::State& state) {
    rc::Time::Reset();
    rc::InputSystem input;  // systems outlive the runtime
    rc::GUISystem gui;
    rc::Runtime runtime;
    runtime.AddSystem(&input);
    runtime.AddSystem(&gui);
    const int components = static_cast<int>(state.range(0));
    for (int i = 0; i < components / 10; ++i) {
        rc::GameObject* obj = rc::GameObject::Create("Idle");
        for (int k = 0; k < 10; ++k) obj->AddComponent<Idle>();
    }
    // Warm up: Awake/Start run, per-frame buffers reach their steady size.
    for (int i = 0; i < 10; ++i) runtime.Frame(1.0f / 30.0f);

    const long before = rc::bench::AllocationCount();
    for (auto _ : state) runtime.Frame(1.0f / 30.0f);
    const long allocations = rc::bench::AllocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["components"] = static_cast<double>(components);
}
BENCHMARK(BM_EmptyFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
