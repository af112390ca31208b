// render_demo: opens a window on the demo scene; with --screenshot FILE it saves a frame and exits.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Screenshot.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/Window.h"
#include "engine/render/GLBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/demo/DemoScene.h"

namespace {

// Returns the exit code, so main can report and leave in one statement; 2 marks a bad command
// line, as against 1 for a failure while starting or capturing.
int Usage(const char* why) {
    std::fprintf(stderr, "render_demo: %s\nusage: render_demo [--screenshot FILE] [--frames N] [--screen WxH]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    int frames = 5;
    rc::WindowOptions wo;
    wo.title = "Renderer demo";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the value after the current option and moves i on to it, so the loop does not read
        // it as an option itself. Null when the command line ends first.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--screenshot") {
            const char* v = next();
            if (!v) return Usage("--screenshot needs a file");
            shot = v;
        } else if (a == "--frames") {
            const char* v = next();
            // atoi gives 0 for text that is not a number, so the same test rejects both that and
            // counts below one.
            if (!v || (frames = std::atoi(v)) <= 0) return Usage("--frames needs a positive count");
        } else if (a == "--screen") {
            const char* v = next();
            if (!v || std::sscanf(v, "%dx%d", &wo.width, &wo.height) != 2 || wo.width <= 0 || wo.height <= 0)
                return Usage("--screen needs WxH");
        } else {
            return Usage(("unknown argument " + a).c_str());
        }
    }

    std::string error;
    // The window comes before the backend because OpenGL calls need a current context. Locals are
    // destroyed in reverse order, so the renderer frees its GL objects while the window still
    // exists.
    auto window = rc::Window::Create(wo, &error);
    if (!window) {
        std::fprintf(stderr, "render_demo: %s\n", error.c_str());
        return 1;
    }
    auto backend = rc::CreateGLBackend(&error);
    if (!backend) {
        std::fprintf(stderr, "render_demo: %s\n", error.c_str());
        return 1;
    }
    rc::RenderSystem render(std::move(backend));
    rc::SdlInput input;
    rc::InputSystem pump(&input);
    rc::Runtime runtime;
    // The runtime is given plain pointers; both systems are declared before it and so outlive it.
    runtime.AddSystem(&pump);
    runtime.AddSystem(&render);
    input.onResize = [&] { window->UpdateScreen(); };
    input.onKeyDown = [&](rc::Key k) {
        if (k == rc::Key::F11) window->ToggleFullscreen();
        if (k == rc::Key::Escape) rc::Application::Quit();
        if (k == rc::Key::F12 && rc::SaveScreenshot(render, "render_demo.png")) std::puts("saved render_demo.png");
    };
    rc::BuildDemoScene(runtime);

    // Capture mode ends here without entering the interactive loop; the figures printed are those
    // of the last frame drawn.
    if (!shot.empty()) {
        if (!rc::CaptureFrames(runtime, *window, render, frames, shot, &error)) {
            std::fprintf(stderr, "render_demo: %s\n", error.c_str());
            return 1;
        }
        const rc::RenderStats& s = render.stats();
        std::printf("%s: %d draw calls, %lld triangles, %d objects drawn, %d culled\n", shot.c_str(), s.drawCalls,
                    static_cast<long long>(s.triangles), s.visibleObjects, s.culledObjects);
        return 0;
    }
    // Read after the scene is built, so that the setup time does not count towards the first
    // frame's step. The steady clock cannot jump when the system time is changed.
    auto last = std::chrono::steady_clock::now();
    while (!rc::Application::quitRequested) {
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        runtime.Frame(dt);
        window->Swap();
    }
    return 0;
}
