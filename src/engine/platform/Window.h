// The desktop window with its OpenGL context; keeps Screen's size in step with the drawable.
#pragma once

#include <memory>
#include <string>

namespace rc {

struct WindowOptions {
    std::string title = "Ridgecrawl Rally";
    int width = 1280, height = 720;  // window size in screen points
    bool fullscreen = false;         // desktop-sized borderless
    bool resizable = true;
    bool highDPI = true;
    bool vsync = true;
    bool hidden = false;  // for off-screen rendering in tests and tools
    bool gles = false;    // ask for OpenGL ES 3.0 straight away, as a phone build would
};

class Window {
public:
    // Opens the window with an OpenGL 3.3 core context, or OpenGL ES 3.0 when core is refused,
    // and makes it current. Null, with the reason in `error`, when neither can be had.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Swap();
    void SetFullscreen(bool fullscreen);
    void ToggleFullscreen() { SetFullscreen(!fullscreen()); }
    bool fullscreen() const;
    void SetTitle(const std::string& title);

    // Drawable size in pixels (larger than the window size on high-DPI screens).
    int drawableWidth() const;
    int drawableHeight() const;
    // Pixels per window point, for converting pointer positions.
    float pixelScale() const;
    // Copies the drawable size into Screen::width/height (and the DPI into Screen::dpi).
    void UpdateScreen() const;

    bool isGLES() const;
    // SDL's numeric id of the window, to match events to it.
    unsigned id() const;

    struct Impl;  // SDL's window and context, out of sight of game code

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rc
