// world_shot: builds the open world with the OpenGL renderer and saves screenshots from a few
// camera poses (world_shot [OUTDIR]); run it under a virtual X server on machines without a screen.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GLBackend.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "world/FreeFlight.h"
#include "world/WorldLayout.h"
#include "world/WorldMap.h"

namespace {

// One screenshot to take: `file` is joined to the output directory, and the main loop moves the
// camera to `eye` and turns it towards `target`, both in world coordinates.
struct Shot {
    const char* file;
    rc::Vector3 eye, target;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace rc;
    // Without an argument the images go to `world_shots` under the current working directory.
    const std::filesystem::path out = argc > 1 ? argv[1] : "world_shots";
    std::filesystem::create_directories(out);
    std::string error;
    WindowOptions wo;
    wo.title = "World";
    auto window = Window::Create(wo, &error);
    if (!window) {
        std::fprintf(stderr, "world_shot: %s\n", error.c_str());
        return 1;
    }
    // OpenGL calls need a context, so the window has to exist before the backend is created.
    auto backend = CreateGLBackend(&error);
    if (!backend) {
        std::fprintf(stderr, "world_shot: %s\n", error.c_str());
        return 1;
    }
    // The render system takes over the backend, while the runtime is handed just the address of
    // `render`. Declaring `render` first means it is destroyed after `runtime`.
    RenderSystem render(std::move(backend));
    Runtime runtime;
    runtime.AddSystem(&render);
    window->UpdateScreen();
    // The clock starts before the batch opens, so the printed time covers EndBatch as well as the
    // building itself.
    const auto t0 = std::chrono::steady_clock::now();
    runtime.BeginBatch();
    world::BuildFreeFlightWorld();
    runtime.EndBatch();
    std::printf("world built in %.0f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());

    const world::WorldLayout& layout = world::WorldLayout::Get();
    const world::WorldMap& map = world::WorldMap::Get();
    const Vector3 start = layout.defaultPose.position;
    const Vector3 fwd = layout.defaultPose.rotation * Vector3::forward();
    // The name has to exist in the layout, because the result is dereferenced at once.
    auto place = [&](const char* name) { return layout.FindPlace(name)->position; };
    const Vector3 straight = place("HighwayStraightStart"), pass = place("MountainPass");
    // Most poses are offsets from the layout's places or the town centre, so they move along with
    // them. The overview and the river bridge use fixed coordinates and need changing by hand if
    // the terrain there changes.
    std::vector<Shot> shots = {
        {"01_start_road.png", start - fwd * 9 + Vector3{0, 3.5f, 0}, start + fwd * 40},
        {"02_town_centre.png", world::kCityCenter + Vector3{-60, 30, -140}, world::kCityCenter + Vector3{0, 10, 0}},
        {"03_town_street.png", world::kCityCenter + Vector3{-2, 22.5f, -150}, world::kCityCenter + Vector3{-2, 21, 0}},
        {"04_highway.png", straight + Vector3{0, 4, -5}, straight + Vector3{200, 0, 0}},
        {"05_mountain_pass.png", pass + Vector3{-150, 90, -260}, pass + Vector3{0, 0, 40}},
        {"06_overview.png", {0, 1900, -1500}, {0, 0, 0}},
        {"07_lake_island.png", place("IslandBridge") + Vector3{120, 40, -160}, place("IslandHouse")},
        {"08_river_bridge.png", {-330, 25, -980}, {-395, 10, -900}},
        {"09_tunnel.png", place("Tunnel") + Vector3{-60, 35, -80}, place("Tunnel")},
        {"10_factory.png", place("Factory") + Vector3{-120, 50, -150}, place("Factory")},
    };
    (void)map;
    GameObject* cam = GameObject::Find("Main Camera");
    for (const Shot& s : shots) {
        cam->transform().setPosition(s.eye);
        cam->transform().LookAt(s.target);
        // The overview stands far outside the usual view distance.
        cam->GetComponent<Camera>()->farClipPlane = s.eye.y > 1000 ? 6000.0f : 1500.0f;
        // The fog switch is global, so it is set for each shot; otherwise the overview at height
        // 1900 would leave it off for the shots after it.
        RenderSettings::fog = s.eye.y < 1000;
        // The first failure ends the run with exit code 1, and images already saved stay on disk.
        if (!CaptureFrames(runtime, *window, render, 2, out / s.file, &error)) {
            std::fprintf(stderr, "world_shot: %s\n", error.c_str());
            return 1;
        }
        const RenderStats& st = render.stats();
        std::printf("%s: %d objects drawn, %d culled, %lld triangles\n", s.file, st.visibleObjects, st.culledObjects,
                    static_cast<long long>(st.triangles));
    }
    return 0;
}
