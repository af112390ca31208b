/*
 * Builds the window, renderer and device input as one object and routes window events to the
 * runtime. Open either completes all of them or returns null. After that the game loop draws a
 * frame and calls Present, while key presses arrive through callbacks and may leave a screenshot
 * request for that call.
 */
#include "app/FrontEnd.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/Window.h"
#include "engine/render/GLBackend.h"
#include "engine/render/RenderSystem.h"

namespace rc {

std::unique_ptr<FrontEnd> FrontEnd::Open(const FrontEndOptions& options, Runtime& runtime, std::string& error) {
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    auto window = Window::Create(wo, &error);
    if (!window) return nullptr;
    auto backend = CreateGLBackend(&error);
    if (!backend) return nullptr;

    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<FrontEnd> fe(new FrontEnd());
    fe->options_ = options;
    fe->runtime_ = &runtime;
    fe->window_ = std::move(window);
    fe->render_ = std::make_unique<RenderSystem>(std::move(backend));
    SdlInputOptions io;
    io.mouseAsTouch = options.touchMode;
    io.emulateAccelerometer = options.touchMode;
    fe->input_ = std::make_unique<SdlInput>(io);
    // The callbacks hold a raw pointer: moving the unique_ptr does not move the object, and
    // input_, which stores them, belongs to it.
    FrontEnd* self = fe.get();
    fe->input_->onResize = [self] { self->window_->UpdateScreen(); };
    fe->input_->onPause = [self](bool paused) {
        Application::isPaused = paused;
        self->runtime_->ApplicationPause(paused);
    };
    fe->input_->onFocus = [self](bool focused) {
        Application::isFocused = focused;
        self->runtime_->ApplicationFocus(focused);
    };
    fe->input_->onKeyDown = [self](Key key) { self->OnKey(key); };
    return fe;
}

// Defined here because the header only forward-declares the types its unique_ptrs delete. Members
// go in reverse order, so the renderer is destroyed before the window.
FrontEnd::~FrontEnd() = default;

RenderSystem& FrontEnd::render() { return *render_; }

InputBackend& FrontEnd::input() { return *input_; }

void FrontEnd::Present() {
    if (shotPending_) {
        // Cleared before saving, so a failed shot is logged once and not retried each frame.
        shotPending_ = false;
        const auto file = options_.screenshotDir / ("screenshot-" + std::to_string(++shots_) + ".png");
        std::string error;
        if (SaveScreenshot(file, &error))
            Log::Info("screenshot saved to " + file.string());
        else
            Log::Warning("screenshot: " + error);
    }
    window_->Swap();
}

bool FrontEnd::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
    // The rc:: is needed: unqualified, the name would find this member instead of the free
    // function.
    return rc::SaveScreenshot(*render_, file, error);
}

void FrontEnd::OnKey(Key key) {
    if (key == Key::F11) window_->ToggleFullscreen();
    // The back buffer is only worth saving once this frame is drawn.
    if (key == Key::F12) shotPending_ = true;
}

}  // namespace rc
