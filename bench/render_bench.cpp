// Renderer costs: culling and submission of a 2,000-object scene (null backend), and whole frames through
// OpenGL where a context can be made.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GLBackend.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"

namespace {

using namespace rc;

// 2,000 boxes (four shared meshes) over 1 km x 1 km around a camera in the middle; props on layer 8
// are culled at 120 m, everything else at the 400 m far plane. A ground grid of 20,000 triangles.
void BuildScene(Runtime& rt) {
    Random::InitState(7);
    RenderSettings::fog = true;
    GameObject* camObj = rt.CreateObject("Camera");
    camObj->setTag("MainCamera");
    camObj->transform().setPosition({0, 20, 0});
    camObj->transform().setRotation(Quaternion::Euler(15, 30, 0));
    Camera* cam = camObj->AddComponent<Camera>();
    cam->farClipPlane = 400;
    cam->layerCullDistances[8] = 120;
    rt.CreateObject("Sun")->AddComponent<Light>()->transform()->setRotation(Quaternion::Euler(50, 20, 0));
    GameObject* ground = rt.CreateObject("Ground");
    ground->AddComponent<MeshFilter>()->mesh = Primitives::Grid(1000, 100);
    ground->AddComponent<MeshRenderer>();
    MeshPtr meshes[4] = {Primitives::Box({2, 2, 2}), Primitives::Box({4, 3, 8}), Primitives::Box({1, 6, 1}),
                         Primitives::Box({10, 8, 10})};
    for (int i = 0; i < 2000; ++i) {
        GameObject* go = rt.CreateObject("Prop");
        go->transform().setPosition({Random::Range(-500.0f, 500.0f), 1, Random::Range(-500.0f, 500.0f)});
        go->setLayer(i % 3 == 0 ? 8 : 0);
        go->AddComponent<MeshFilter>()->mesh = meshes[i % 4];
        go->AddComponent<MeshRenderer>()->material.color = {Random::value(), Random::value(), Random::value(), 1};
    }
}

void Report(benchmark::State& state, const RenderStats& s) {
    state.counters["visible"] = s.visibleObjects;
    state.counters["culled"] = s.culledObjects;
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["triangles"] = static_cast<double>(s.triangles);
}

void BM_NullCullAndSubmit2000(benchmark::State& state) {
    Screen::Reset();
    Runtime rt;
    BuildScene(rt);
    RenderSystem render;
    for (auto _ : state) {
        render.RenderFrame(nullptr);
        benchmark::DoNotOptimize(render.stats().drawCalls);
    }
    Report(state, render.stats());
}
BENCHMARK(BM_NullCullAndSubmit2000)->Unit(benchmark::kMicrosecond);

// Whole frames at 1280 x 720 (cull, submit, draw, swap). With Mesa's software renderer this is the
// machine's CPU drawing pixels; LP_NUM_THREADS limits its threads.
void BM_GLFrame2000(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    o.highDPI = false;
    std::string error;
    auto window = Window::Create(o, &error);
    auto backend = window ? CreateGLBackend(&error) : nullptr;
    if (!backend) {
        state.SkipWithError(("no OpenGL: " + error).c_str());
        return;
    }
    Runtime rt;
    BuildScene(rt);
    RenderSystem render(std::move(backend));
    for (auto _ : state) {
        render.RenderFrame(nullptr);
        window->Swap();
    }
    Report(state, render.stats());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GLFrame2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
