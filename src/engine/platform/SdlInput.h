// Keyboard, mouse, touch, game controllers and window events from SDL, fed to the engine's input sink.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/input/Input.h"

namespace rc {

struct SdlInputOptions {
    // The left mouse button acts as finger 0 (touch mode on a desktop): it sends touches, not clicks.
    bool mouseAsTouch = false;
    // Q/E or the left stick tilt an imaginary phone; the tilt is sent as Acceleration in g.
    bool emulateAccelerometer = false;
    float tiltDegrees = 35.0f;      // Q/E hold the phone at this angle
    float tiltSpeed = 180.0f;       // degrees per second towards it
    float stickDeadZone = 0.15f;    // fraction of a stick's travel ignored around the centre
};

class SdlInput : public InputBackend {
public:
    explicit SdlInput(SdlInputOptions options = {});
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    SdlInputOptions options;

    // Window events. Minimise/restore pause and resume; focus follows the window.
    std::function<void(bool paused)> onPause;
    std::function<void(bool focused)> onFocus;
    std::function<void()> onResize;
    // The window was closed; without a handler the application is asked to quit.
    std::function<void()> onQuit;
    // Every key press after mapping (the app binds F11 and F12 here).
    std::function<void(Key key)> onKeyDown;

    // Drains SDL's event queue into the sink.
    void Pump(double unscaledTime, InputSink& sink) override;

    int connectedControllers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rc
