/*
 * Turns SDL's event queue into the engine's input: keys, mouse, touches and game controllers all
 * end up as calls on an InputSink. Each Pump drains the queue, translating every event through the
 * mapping helpers and updating the state kept in Impl, such as held keys, finger slots and stick
 * positions. Window and quit events go to optional callbacks instead of the sink. Once the queue
 * is empty, Pump can derive a simulated accelerometer reading from the tilt keys and the left
 * stick. Without SDL no events arrive, but that last step still runs.
 */
#include "engine/platform/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/platform/SdlLibrary.h"

namespace rc {

namespace {

// Letters and digits map by offset, so Key::A to Key::Z and Key::Alpha0 onwards must stay
// contiguous and in order: SDLK_c is SDLK_a + 2 and becomes Key::A + 2. On false, out is left
// unset and must not be read.
bool MapKey(SDL_Keycode k, Key& out) {
    if (k >= SDLK_a && k <= SDLK_z) {
        out = static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
        return true;
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        out = static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
        return true;
    }
    switch (k) {
        case SDLK_UP: out = Key::Up; return true;
        case SDLK_DOWN: out = Key::Down; return true;
        case SDLK_LEFT: out = Key::Left; return true;
        case SDLK_RIGHT: out = Key::Right; return true;
        case SDLK_SPACE: out = Key::Space; return true;
        case SDLK_ESCAPE: out = Key::Escape; return true;
        case SDLK_AC_BACK: out = Key::Escape; return true;  // the phone's Back key
        case SDLK_RETURN: out = Key::Return; return true;
        case SDLK_KP_ENTER: out = Key::Return; return true;
        case SDLK_BACKSPACE: out = Key::Backspace; return true;
        case SDLK_F11: out = Key::F11; return true;
        case SDLK_F12: out = Key::F12; return true;
        case SDLK_LSHIFT: out = Key::LeftShift; return true;
        default: return false;
    }
}

// Pad buttons become keyboard keys, so game code needs no separate path for them. Several buttons
// share Escape, which is why presses go through the counting in Press. On false, out is left
// unset.
bool MapButton(Uint8 b, Key& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: out = Key::Space; return true;  // brake
        case SDL_CONTROLLER_BUTTON_B: out = Key::Escape; return true;  // back
        case SDL_CONTROLLER_BUTTON_X: out = Key::C; return true;       // look around
        case SDL_CONTROLLER_BUTTON_Y: out = Key::M; return true;       // map
        case SDL_CONTROLLER_BUTTON_BACK: out = Key::Escape; return true;
        case SDL_CONTROLLER_BUTTON_START: out = Key::Escape; return true;  // pause
        case SDL_CONTROLLER_BUTTON_DPAD_UP: out = Key::Up; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = Key::Down; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = Key::Left; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = Key::Right; return true;
        default: return false;
    }
}

}  // namespace

struct SdlInput::Impl {
    const SdlApi* sdl = nullptr;  // null when SDL cannot be loaded: no events then
    // Handles opened on a device-added event; each is closed on removal or, failing that, in the
    // destructor.
    std::vector<SDL_GameController*> controllers;
    // Held sources per key: B and Start both hold Escape, and releasing one must not release it.
    std::array<uint8_t, static_cast<size_t>(Key::Count)> held{};
    // SDL finger ids are 64-bit and unordered; the game sees small ids, reused as fingers lift.
    struct Finger {
        SDL_FingerID sdl;
        bool used = false;
    };
    // The index in this array is the touch id the sink sees. The stored SDL id means something
    // only while used is set.
    std::array<Finger, Input::kMaxTouches> fingers{};
    // True while the left mouse button is holding touch 0.
    bool mouseFinger = false;
    // Latest filtered values, shared by all connected pads: the last event wins.
    float leftX = 0, leftY = 0, leftTrigger = 0, rightTrigger = 0;
    float tiltX = 0, tiltY = 0;  // degrees
    bool tiltLeftKey = false, tiltRightKey = false;
    // Negative until the first Pump, which therefore sees a time step of zero.
    double lastTime = -1;

    // Only the first press and the last release reach the sink. B down takes the count 0 to 1 and
    // sends a key down, Start down makes it 2 silently, B up makes it 1 silently, and Start up
    // makes it 0 and sends the key up. A release with no recorded press is ignored, so the count
    // cannot wrap below zero.
    void Press(InputSink& sink, rc::Key k, bool down) {
        uint8_t& n = held[static_cast<size_t>(k)];
        if (down) {
            if (n++ == 0) sink.KeyEvent(k, true);
        } else if (n > 0) {
            if (--n == 0) sink.KeyEvent(k, false);
        }
    }

    // Looks for a slot already tied to this SDL finger, then, if create is set, claims the lowest
    // free one. Returns -1 for an unknown finger or when every slot is taken, and callers must
    // drop the event then.
    int FingerId(SDL_FingerID id, bool create) {
        for (size_t i = 0; i < fingers.size(); ++i)
            if (fingers[i].used && fingers[i].sdl == id) return static_cast<int>(i);
        if (!create) return -1;
        // Finger 0 is the mouse's while it acts as a finger.
        for (size_t i = mouseFinger ? 1 : 0; i < fingers.size(); ++i)
            if (!fingers[i].used) {
                fingers[i] = {id, true};
                return static_cast<int>(i);
            }
        return -1;
    }
};

SdlInput::SdlInput(SdlInputOptions o) : options(o), impl_(std::make_unique<Impl>()) {
    std::string why;
    const SdlApi* sdl = impl_->sdl = LoadSdl(&why);
    if (!sdl) {
        Log::Warning("input: no SDL (" + why + "), no devices");
        return;
    }
    // A failure here is only logged; the SDL pointer stays set and Pump keeps polling.
    if (sdl->InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
        Log::Warning(std::string("input: no game controllers: ") + sdl->GetError());
    // Touches are our own; SDL must not also turn them into mouse clicks, or the mouse into touches.
    sdl->SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    sdl->SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

SdlInput::~SdlInput() {
    const SdlApi* sdl = impl_->sdl;
    if (!sdl) return;
    // Controllers are closed before their subsystem shuts down, while the handles are still valid.
    for (SDL_GameController* c : impl_->controllers) sdl->GameControllerClose(c);
    sdl->QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

int SdlInput::connectedControllers() const { return static_cast<int>(impl_->controllers.size()); }

// The order of the events is kept, since each one may depend on state left by those before it. The
// tilt is worked out once, after the loop, from the final state of this frame.
void SdlInput::Pump(double unscaledTime, InputSink& sink) {
    Impl& s = *impl_;
    const SdlApi* sdl = s.sdl;
    const float dt = s.lastTime < 0 ? 0.0f : static_cast<float>(unscaledTime - s.lastTime);
    s.lastTime = unscaledTime;
    const float H = static_cast<float>(Screen::height), W = static_cast<float>(Screen::width);

    // Window points to drawable pixels, y flipped to the engine's bottom-left origin.
    auto pixels = [&](Uint32 windowId, int x, int y) {
        // On high-density displays a window has more pixels than points. With 800 points across
        // 1600 pixels the scale is 2, so point (100, 50) on a 1200 pixel high screen becomes (200,
        // 1100). The scale stays 1 if the window or its sizes are unavailable.
        float scale = 1.0f;
        if (SDL_Window* w = sdl->GetWindowFromID(windowId)) {
            int ww = 0, wh = 0, dw = 0, dh = 0;
            sdl->GetWindowSize(w, &ww, &wh);
            sdl->GL_GetDrawableSize(w, &dw, &dh);
            if (ww > 0 && dw > 0) scale = static_cast<float>(dw) / static_cast<float>(ww);
        }
        return Vector2{static_cast<float>(x) * scale, H - static_cast<float>(y) * scale};
    };
    // Rescales what lies beyond the dead zone so output starts from 0 at its edge instead of
    // jumping: with a zone of 0.2, a reading of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The clamp on v
    // absorbs -32768, which would land just below -1, and the 0.95 cap keeps the divisor above
    // zero.
    auto stick = [&](Sint16 raw) {
        float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
        const float dz = std::clamp(options.stickDeadZone, 0.0f, 0.95f);
        if (std::fabs(v) <= dz) return 0.0f;
        return std::copysign((std::fabs(v) - dz) / (1 - dz), v);
    };
    auto trigger = [&](Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, 0.0f, 1.0f); };

    SDL_Event e;
    while (sdl && sdl->PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                if (onQuit) onQuit();
                else Application::Quit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat sends more downs but just one up, so counting them in Press would
                // leave the key held after its release.
                if (e.key.repeat) break;
                const bool down = e.type == SDL_KEYDOWN;
                const SDL_Keycode k = e.key.keysym.sym;
                // The tilt keys are noted before MapKey, and still go on as ordinary keys
                // afterwards.
                if (k == SDLK_q) s.tiltLeftKey = down;
                if (k == SDLK_e) s.tiltRightKey = down;
                rc::Key key;
                if (!MapKey(k, key)) break;
                s.Press(sink, key, down);
                // Runs for every physical press, even when Press stays silent because another
                // source already holds the key.
                if (down && onKeyDown) onKeyDown(key);
                break;
            }
            case SDL_MOUSEMOTION: {
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                const Vector2 p = pixels(e.motion.windowID, e.motion.x, e.motion.y);
                sink.MouseMove(p);
                if (s.mouseFinger) sink.TouchEvent(0, TouchPhase::Moved, p);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                const Vector2 p = pixels(e.button.windowID, e.button.x, e.button.y);
                if (options.mouseAsTouch && e.button.button == SDL_BUTTON_LEFT) {
                    sink.MouseMove(p);
                    // If a real finger owns slot 0, the click starts no touch, and its release is
                    // then ignored because mouseFinger is still false.
                    if (down && !s.mouseFinger && !s.fingers[0].used) {
                        s.mouseFinger = true;
                        sink.TouchEvent(0, TouchPhase::Began, p);
                    } else if (!down && s.mouseFinger) {
                        s.mouseFinger = false;
                        sink.TouchEvent(0, TouchPhase::Ended, p);
                    }
                    break;
                }
                const int b = e.button.button == SDL_BUTTON_LEFT    ? 0
                              : e.button.button == SDL_BUTTON_RIGHT ? 1
                              : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : -1;
                // Buttons other than left, right and middle map to -1 and are dropped.
                if (b >= 0) sink.MouseButton(b, down, p);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
                // SDL gives finger positions as fractions of the window from the top left, so they
                // are scaled by the screen size and y is flipped.
                const Vector2 p{e.tfinger.x * W, H - e.tfinger.y * H};
                // Only a finger going down may claim a slot. Moves and lifts of a finger that got
                // none return -1 and are skipped.
                const int id = s.FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) break;
                if (e.type == SDL_FINGERDOWN) {
                    sink.TouchEvent(id, TouchPhase::Began, p);
                } else if (e.type == SDL_FINGERMOTION) {
                    sink.TouchEvent(id, TouchPhase::Moved, p);
                } else {
                    sink.TouchEvent(id, TouchPhase::Ended, p);
                    // The slot is freed after Ended is sent, so the next finger down can reuse the
                    // id.
                    s.fingers[static_cast<size_t>(id)].used = false;
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* c = sdl->GameControllerOpen(e.cdevice.which)) {
                    s.controllers.push_back(c);
                    Log::Info(std::string("input: controller connected: ") +
                              (sdl->GameControllerName(c) ? sdl->GameControllerName(c) : "?"));
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto it = std::find_if(s.controllers.begin(), s.controllers.end(), [&](SDL_GameController* c) {
                    // On removal, which holds an instance id, whereas on arrival it is a device
                    // index, so the match has to go through the joystick.
                    return sdl->JoystickInstanceID(sdl->GameControllerGetJoystick(c)) == e.cdevice.which;
                });
                if (it != s.controllers.end()) {
                    sdl->GameControllerClose(*it);
                    s.controllers.erase(it);
                }
                // A pad pulled out mid-turn must not leave the car steering.
                s.leftX = s.leftY = s.leftTrigger = s.rightTrigger = 0;
                for (const char* axis : {"Horizontal", "Vertical", "LookX", "LookY"}) sink.SetVirtualAxis(axis, 0);
                break;
            }
            case SDL_CONTROLLERAXISMOTION: {
                const Sint16 v = e.caxis.value;
                switch (e.caxis.axis) {
                    case SDL_CONTROLLER_AXIS_LEFTX:
                        s.leftX = stick(v);
                        sink.SetVirtualAxis("Horizontal", s.leftX);
                        break;
                    // Kept for the tilt below; it is not published as an axis.
                    case SDL_CONTROLLER_AXIS_LEFTY: s.leftY = stick(v); break;
                    case SDL_CONTROLLER_AXIS_RIGHTX: sink.SetVirtualAxis("LookX", stick(v)); break;
                    // Pushing the stick away reads positive, as up on a keyboard does.
                    case SDL_CONTROLLER_AXIS_RIGHTY: sink.SetVirtualAxis("LookY", -stick(v)); break;
                    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                        (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? s.leftTrigger : s.rightTrigger) = trigger(v);
                        // The triggers share one axis and oppose each other: right at 1 and left
                        // at 0.25 give 0.75.
                        sink.SetVirtualAxis("Vertical", s.rightTrigger - s.leftTrigger);
                        break;
                    default: break;
                }
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                rc::Key key;
                if (!MapButton(e.cbutton.button, key)) break;
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                s.Press(sink, key, down);
                if (down && onKeyDown) onKeyDown(key);
                break;
            }
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (onPause) onPause(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        if (onPause) onPause(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (onFocus) onFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (onFocus) onFocus(false);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        if (onResize) onResize();
                        break;
                    default: break;
                }
                break;
            default: break;
        }
    }

    if (options.emulateAccelerometer) {
        // Keys ease towards their angle; a stick sets it directly.
        float targetX = 0;
        // Holding both tilt keys, or neither, aims back at level.
        if (s.tiltLeftKey != s.tiltRightKey) targetX = s.tiltLeftKey ? -options.tiltDegrees : options.tiltDegrees;
        const float step = options.tiltSpeed * dt;
        // Any deflection beyond the dead zone overrides the keys. Full deflection is 60 degrees,
        // and y is negated because SDL reports a stick pushed away as negative.
        if (s.leftX != 0 || s.leftY != 0) {
            s.tiltX = s.leftX * 60.0f;
            s.tiltY = -s.leftY * 60.0f;
        } else {
            s.tiltX = Mathf::MoveTowards(s.tiltX, targetX, step);
            s.tiltY = Mathf::MoveTowards(s.tiltY, 0, step);
        }
        const float x = std::sin(s.tiltX * Mathf::Deg2Rad), y = std::sin(s.tiltY * Mathf::Deg2Rad);
        // z completes a vector of length 1, so lying level reads (0, 0, -1). With both tilts at 60
        // degrees, x and y squared add up to 1.5, and the max keeps the square root from receiving
        // -0.5.
        sink.Acceleration({x, y, -std::sqrt(std::max(0.0f, 1 - x * x - y * y))});
    }
}

}  // namespace rc
