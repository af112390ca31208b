#include "engine/platform/Window.h"

#include <SDL.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace rc {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool es = false;
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {

bool TryContext(Window::Impl& impl, const WindowOptions& o, bool es, std::string& why) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDPI) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    impl.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                   flags);
    if (!impl.window) {
        why += std::string(es ? " ES: " : "core: ") + SDL_GetError();
        return false;
    }
    impl.context = SDL_GL_CreateContext(impl.window);
    if (!impl.context) {
        why += std::string(es ? " ES: " : "core: ") + SDL_GetError();
        SDL_DestroyWindow(impl.window);
        impl.window = nullptr;
        return false;
    }
    impl.es = es;
    return true;
}

}  // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    std::string why;
    const bool ok = options.gles ? TryContext(*impl, options, true, why)
                                 : TryContext(*impl, options, false, why) || TryContext(*impl, options, true, why);
    if (!ok) {
        if (error) *error = "no OpenGL context (" + why + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    w->UpdateScreen();
    Screen::fullScreen = options.fullscreen;
    Log::Info(std::string("window: ") + std::to_string(w->drawableWidth()) + "x" + std::to_string(w->drawableHeight()) +
              (w->isGLES() ? " (GLES 3.0)" : " (GL 3.3 core)"));
    return w;
}

void Window::Swap() { SDL_GL_SwapWindow(impl_->window); }

void Window::SetFullscreen(bool fullscreen) {
    SDL_SetWindowFullscreen(impl_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Screen::fullScreen = this->fullscreen();
    UpdateScreen();
}

bool Window::fullscreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

float Window::pixelScale() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return w > 0 ? static_cast<float>(drawableWidth()) / static_cast<float>(w) : 1.0f;
}

void Window::UpdateScreen() const {
    Screen::width = drawableWidth();
    Screen::height = drawableHeight();
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(impl_->window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        Screen::dpi = ddpi * pixelScale();
}

bool Window::isGLES() const { return impl_->es; }

unsigned Window::id() const { return SDL_GetWindowID(impl_->window); }

}  // namespace rc
