/*
 * Opens the desktop window through the SDL function table and gives it an OpenGL context, trying
 * one or two profiles in turn. Create starts the video subsystem, lets TryContext fill an Impl,
 * and hands that Impl to the Window, which forwards its later calls to SDL through it. Sizes and
 * DPI are read back from SDL and published in the shared Screen values, both at creation and after
 * a fullscreen switch.
 */
#include "engine/platform/Window.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/platform/SdlLibrary.h"

namespace rc {

// Construct this only after InitSubSystem(SDL_INIT_VIDEO) has succeeded, because the destructor
// does the matching quit. Teardown runs context, window, subsystem, each before what it depends
// on, and null handles are skipped, so a half-built Impl can be dropped too.
struct Window::Impl {
    const SdlApi& sdl;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool es = false;
    explicit Impl(const SdlApi& api) : sdl(api) {}
    ~Impl() {
        if (context) sdl.GL_DeleteContext(context);
        if (window) sdl.DestroyWindow(window);
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {

// On failure impl.window and impl.context are both null again, so the caller can try the other
// profile with the same Impl. The reason is appended to `why`, not assigned, so two failures read
// "core: ... ES: ...".
bool TryContext(Window::Impl& impl, const WindowOptions& o, bool es, std::string& why) {
    const SdlApi& sdl = impl.sdl;
    // Attributes must be set before CreateWindow, which already uses them to choose the pixel
    // format; the reset drops those of an earlier attempt.
    sdl.GL_ResetAttributes();
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    sdl.GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    sdl.GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    sdl.GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDPI) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    impl.window =
        sdl.CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!impl.window) {
        why += std::string(es ? " ES: " : "core: ") + sdl.GetError();
        return false;
    }
    impl.context = sdl.GL_CreateContext(impl.window);
    if (!impl.context) {
        why += std::string(es ? " ES: " : "core: ") + sdl.GetError();
        sdl.DestroyWindow(impl.window);
        impl.window = nullptr;
        return false;
    }
    impl.es = es;
    return true;
}

}  // namespace

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it.
Window::~Window() = default;

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
    std::string why;
    const SdlApi* sdl = LoadSdl(&why);
    if (!sdl) {
        if (error) *error = "no SDL: " + why;
        return nullptr;
    }
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("no video: ") + sdl->GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(*sdl);
    // The ES attempt after core runs only if core failed; with options.gles set, core is not
    // tried.
    const bool ok = options.gles ? TryContext(*impl, options, true, why)
                                 : TryContext(*impl, options, false, why) || TryContext(*impl, options, true, why);
    if (!ok) {
        if (error) *error = "no OpenGL context (" + why + ")";
        return nullptr;
    }
    sdl->GL_MakeCurrent(impl->window, impl->context);
    // The swap interval applies to the current context, so this follows GL_MakeCurrent.
    sdl->GL_SetSwapInterval(options.vsync ? 1 : 0);
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    w->UpdateScreen();
    Screen::fullScreen = options.fullscreen;
    Log::Info(std::string("window: ") + std::to_string(w->drawableWidth()) + "x" + std::to_string(w->drawableHeight()) +
              (w->isGLES() ? " (GLES 3.0)" : " (GL 3.3 core)"));
    return w;
}

void Window::Swap() { impl_->sdl.GL_SwapWindow(impl_->window); }

void Window::SetFullscreen(bool fullscreen) {
    impl_->sdl.SetWindowFullscreen(impl_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Read back from the window, so a refused switch is not recorded as done.
    Screen::fullScreen = this->fullscreen();
    UpdateScreen();
}

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test covers it.
bool Window::fullscreen() const { return (impl_->sdl.GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::SetTitle(const std::string& title) { impl_->sdl.SetWindowTitle(impl_->window, title.c_str()); }

int Window::drawableWidth() const {
    int w = 0, h = 0;
    impl_->sdl.GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    impl_->sdl.GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

float Window::pixelScale() const {
    int w = 0, h = 0;
    impl_->sdl.GetWindowSize(impl_->window, &w, &h);
    // A 1280-point window with a 2560-pixel drawable gives 2.0; a zero width gives 1.0 instead of
    // dividing by zero.
    return w > 0 ? static_cast<float>(drawableWidth()) / static_cast<float>(w) : 1.0f;
}

void Window::UpdateScreen() const {
    Screen::width = drawableWidth();
    Screen::height = drawableHeight();
    float ddpi = 0;
    const int display = impl_->sdl.GetWindowDisplayIndex(impl_->window);
    // If SDL reports no usable DPI, Screen::dpi keeps its previous value. Otherwise 96 at a pixel
    // scale of 2 becomes 192.
    if (display >= 0 && impl_->sdl.GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        Screen::dpi = ddpi * pixelScale();
}

bool Window::isGLES() const { return impl_->es; }

unsigned Window::id() const { return impl_->sdl.GetWindowID(impl_->window); }

}  // namespace rc
