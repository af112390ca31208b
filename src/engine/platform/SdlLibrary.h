// SDL2, opened on first use: only a process that opens a window or reads devices maps it and its dependencies.
#pragma once

#include <SDL.h>

#include <string>

namespace rc {

// Every SDL function the platform layer calls, without its SDL_ prefix.
// clang-format off
#define RC_SDL_FUNCTIONS(X)                                                                                       \
    X(InitSubSystem) X(QuitSubSystem) X(GetError) X(SetHint) X(PollEvent) X(CreateWindow) X(DestroyWindow)       \
    X(GetWindowFlags) X(GetWindowSize) X(GetWindowID) X(GetWindowFromID) X(GetWindowDisplayIndex)              \
    X(SetWindowFullscreen) X(SetWindowTitle) X(GetDisplayDPI) X(GL_ResetAttributes) X(GL_SetAttribute)          \
    X(GL_CreateContext) X(GL_DeleteContext) X(GL_MakeCurrent) X(GL_SetSwapInterval) X(GL_SwapWindow)            \
    X(GL_GetDrawableSize) X(GameControllerOpen) X(GameControllerClose) X(GameControllerName)                    \
    X(GameControllerGetJoystick) X(JoystickInstanceID)
// clang-format on

// The table of those functions, typed by SDL's own declarations: `sdl.CreateWindow(...)` is SDL_CreateWindow.
struct SdlApi {
#define RC_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    RC_SDL_FUNCTIONS(RC_SDL_MEMBER)
#undef RC_SDL_MEMBER
};

inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// The table from kSdlLibrary, loaded by the first call; later calls return the same table, or the same
// failure. Null, with the reason in `why`, when the library cannot be loaded or lacks one of the functions.
const SdlApi* LoadSdl(std::string* why = nullptr);

// Fills `api` from the shared library `file`. False, with the reason in `why` and `api` untouched, when the
// file cannot be opened or lacks one of the functions. A library opened here stays loaded for the process.
bool LoadSdlFrom(const char* file, SdlApi& api, std::string& why);

}  // namespace rc
