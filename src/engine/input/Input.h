// Per-frame input state that game code reads (touches, tilt, keys, axes, mouse), fed by a backend.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/Math.h"

namespace rc {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen as seen in the current frame.
struct Touch {
    int fingerId = -1;
    Vector2 position;       // pixels, origin bottom-left
    Vector2 deltaPosition;  // move since the previous frame; zero in the Began frame
    float deltaTime = 0;    // unscaled time since the previous frame; zero in the Began frame
    TouchPhase phase = TouchPhase::Canceled;
    int tapCount = 1;
};

// Keyboard keys the game and its tools bind. The phone's Back key arrives as Escape.
enum class Key : std::uint8_t {
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Up, Down, Left, Right,
    Space, Escape, Return, Backspace, F11, F12, LeftShift,
    Count
    // clang-format on
};

// Script and settings names: "up", "space", "f11", "a".."z", "0".."9", "shift", ... (lower case only).
bool ParseKeyName(std::string_view name, Key& out);
std::string_view KeyName(Key key);

// What a backend writes into. Nothing written here is visible to game code before the next
// Input::BeginFrame, so the state stays the same for the whole of a frame.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void KeyEvent(Key key, bool down) = 0;
    // Buttons 0 left, 1 right, 2 middle; others are ignored. Also moves the pointer to pos.
    virtual void MouseButton(int button, bool down, Vector2 pos) = 0;
    virtual void MouseMove(Vector2 pos) = 0;
    virtual void TouchEvent(int id, TouchPhase phase, Vector2 pos) = 0;
    virtual void Acceleration(Vector3 g) = 0;
    // Gamepad (or any analogue) value for a named axis, clamped to -1..1; see Input::GetAxis.
    virtual void SetVirtualAxis(std::string_view name, float value) = 0;
};

// A source of input events (a device layer, a script). The engine calls Pump once a frame with
// the unscaled time since start, then Input::BeginFrame.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual void Pump(double unscaledTime, InputSink& sink) = 0;
};

class Input {
public:
    // At most this many fingers are tracked at once; further `began` events are dropped.
    static constexpr int kMaxTouches = 10;
    static constexpr int kMouseButtons = 3;
    // Named analogue axes a backend may add beside "Horizontal" and "Vertical".
    static constexpr int kMaxVirtualAxes = 8;
    static constexpr int kMaxAxisNameLength = 31;
    // Positions are clamped to this many pixels either way so that deltas stay finite.
    static constexpr float kMaxCoordinate = 1.0e6f;

    // Keyboard axis smoothing, in units per second.
    static constexpr float kAxisSensitivity = 3.0f;
    static constexpr float kAxisGravity = 3.0f;

    // Where backends write. Events are held until the next BeginFrame.
    static InputSink& sink();

    // Once per frame, before any game code: applies what the backend wrote since the last
    // frame, computes the Down/Up edges, advances the axes and builds the touch list.
    static void BeginFrame(float unscaledDeltaTime);
    // Back to the state of a fresh start, pending events included.
    static void Reset();

    static int touchCount();
    // Out-of-range indices give a default Touch (fingerId -1, Canceled).
    static const Touch& GetTouch(int index);
    static std::span<const Touch> touches();
    // Device acceleration in g; a phone lying face up reads (0, 0, -1). Zero until a backend sends one.
    static Vector3 acceleration();

    // "Horizontal" (Left/A, Right/D) and "Vertical" (Down/S, Up/W), smoothed. A virtual axis of the
    // same name (a gamepad stick) combines with the keyboard: the value of larger magnitude wins.
    // Unknown names read 0.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);

    // "Brake" is Space. Unknown names read false.
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);

    static bool GetKey(Key key);
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);

    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels, origin bottom-left like the touches.
    static Vector2 mousePosition();

    // Any key or mouse button held this frame.
    static bool anyKey();
};

}  // namespace rc
