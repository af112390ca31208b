// The desktop front end: the window, the device input and the GL renderer, or nothing when headless.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/input/Input.h"

namespace rc {

class RenderSystem;
class Runtime;
class SdlInput;
class Window;

struct FrontEndOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool touchMode = false;  // the mouse acts as one finger and Q/E tilt the phone
    std::filesystem::path screenshotDir;
};

class FrontEnd {
public:
    // Opens the window and its renderer. Null, with the reason, when there is no display or no GL.
    static std::unique_ptr<FrontEnd> Open(const FrontEndOptions& options, Runtime& runtime, std::string& error);
    ~FrontEnd();

    RenderSystem& render();
    // Device input: keyboard, mouse, touches, game controllers, window events.
    InputBackend& input();
    // Saves a screenshot asked for with F12 (the frame just drawn), then shows the frame.
    void Present();
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);

private:
    FrontEnd() = default;
    void OnKey(Key key);

    FrontEndOptions options_;
    Runtime* runtime_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<RenderSystem> render_;
    std::unique_ptr<SdlInput> input_;
    int shots_ = 0;
    bool shotPending_ = false;
};

}  // namespace rc
