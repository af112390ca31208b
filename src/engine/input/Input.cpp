#include "engine/input/Input.h"

#include <array>
#include <cmath>
#include <cstring>

namespace rc {

namespace {

constexpr int kKeyCount = static_cast<int>(Key::Count);

constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "a",     "b",    "c",    "d",     "e",     "f",      "g",         "h",   "i",   "j",    "k", "l", "m",
    "n",     "o",    "p",    "q",     "r",     "s",      "t",         "u",   "v",   "w",    "x", "y", "z",
    "0",     "1",    "2",    "3",     "4",     "5",      "6",         "7",   "8",   "9",    "up",
    "down",  "left", "right", "space", "escape", "return", "backspace", "f11", "f12", "shift"};

// A key or mouse button. Events are latched rather than queued, so a backend can send any number
// of them between frames without the state growing. Each frame allows one change of the held
// state; a second, opposite change in the same interval is carried to the next frame, so a press
// and release that both land between two frames are still seen as Down in one frame and Up in
// the next. Longer bursts of changes within one frame collapse to that.
struct ButtonState {
    bool held = false, down = false, up = false;
    bool physical = false, pressLatched = false, releaseLatched = false;

    void Event(bool isDown) {
        physical = isDown;
        (isDown ? pressLatched : releaseLatched) = true;
    }
    // Nothing pending: without a new event, Advance leaves the state as it is.
    bool Settled() const { return !down && !up && !pressLatched && !releaseLatched; }
    void Advance() {
        const bool was = held;
        held = was ? !releaseLatched : pressLatched;
        down = !was && held;
        up = was && !held;
        pressLatched = !held && physical;
        releaseLatched = held && !physical;
    }
};

// One tracked finger between its `began` and the frame that reports its end.
struct TouchSlot {
    int id = -1;
    Vector2 pos;          // latest position from the backend
    Vector2 reportedPos;  // position reported in the last frame
    bool beganPending = false;
    bool endPending = false;
    TouchPhase endPhase = TouchPhase::Ended;
    int tapCount = 1;
};

// Taps this close in time and space count as one multi-tap.
constexpr double kTapInterval = 0.5;
constexpr float kTapRadius = 40.0f;

struct VirtualAxis {
    char name[Input::kMaxAxisNameLength + 1] = {};
    std::size_t length = 0;
    float pending = 0, value = 0;

    std::string_view Name() const { return {name, length}; }
};

// The keyboard half of an axis.
struct KeyAxis {
    std::string_view name;
    Key negative[2], positive[2];
    float value = 0, raw = 0;
};

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
Vector2 ClampPosition(Vector2 v) {
    return {Mathf::Clamp(v.x, -Input::kMaxCoordinate, Input::kMaxCoordinate),
            Mathf::Clamp(v.y, -Input::kMaxCoordinate, Input::kMaxCoordinate)};
}

struct State {
    std::array<ButtonState, kKeyCount> keys{};
    std::array<ButtonState, Input::kMouseButtons> mouse{};
    // Some key or mouse button is not Settled (an event came, or an edge or latch is still to be
    // played out): only then do the buttons need advancing, which a frame without input skips.
    bool buttonsBusy = false;
    Vector2 mousePos, pendingMousePos;
    Vector3 accel, pendingAccel;

    std::array<KeyAxis, 2> axes{{{"Horizontal", {Key::Left, Key::A}, {Key::Right, Key::D}},
                                 {"Vertical", {Key::Down, Key::S}, {Key::Up, Key::W}}}};
    std::array<VirtualAxis, Input::kMaxVirtualAxes> virtualAxes{};
    int virtualAxisCount = 0;

    std::array<TouchSlot, Input::kMaxTouches> slots{};
    int slotCount = 0;
    std::array<Touch, Input::kMaxTouches> touches{};
    int touchCount = 0;

    double time = 0;
    double lastTapTime = -1.0e9;
    Vector2 lastTapPos;
    int lastTapCount = 0;

    TouchSlot* LiveSlot(int id) {
        for (int i = 0; i < slotCount; ++i)
            if (slots[i].id == id && !slots[i].endPending) return &slots[i];
        return nullptr;
    }
    VirtualAxis* FindVirtualAxis(std::string_view name) {
        for (int i = 0; i < virtualAxisCount; ++i)
            if (virtualAxes[i].Name() == name) return &virtualAxes[i];
        return nullptr;
    }
    const KeyAxis* FindKeyAxis(std::string_view name) const {
        for (const KeyAxis& a : axes)
            if (a.name == name) return &a;
        return nullptr;
    }
};

State g;

class PendingSink final : public InputSink {
public:
    void KeyEvent(Key key, bool down) override {
        const int k = static_cast<int>(key);
        if (k >= 0 && k < kKeyCount) {
            g.keys[k].Event(down);
            g.buttonsBusy = true;
        }
    }
    void MouseButton(int button, bool down, Vector2 pos) override {
        if (button >= 0 && button < Input::kMouseButtons) {
            g.mouse[button].Event(down);
            g.buttonsBusy = true;
        }
        MouseMove(pos);
    }
    void MouseMove(Vector2 pos) override {
        if (Finite(pos)) g.pendingMousePos = ClampPosition(pos);
    }
    void Acceleration(Vector3 a) override {
        if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z)) g.pendingAccel = a;
    }
    void SetVirtualAxis(std::string_view name, float value) override {
        if (name.empty() || name.size() > static_cast<std::size_t>(Input::kMaxAxisNameLength)) return;
        VirtualAxis* axis = g.FindVirtualAxis(name);
        if (!axis) {
            if (g.virtualAxisCount == Input::kMaxVirtualAxes) return;
            axis = &g.virtualAxes[g.virtualAxisCount++];
            std::memcpy(axis->name, name.data(), name.size());
            axis->length = name.size();
        }
        axis->pending = std::isfinite(value) ? Mathf::Clamp(value, -1.0f, 1.0f) : 0.0f;
    }

    // Touch streams may come from a fuzzer or a broken driver, so every event is checked against
    // the table of live fingers: negative ids (widgets use -1 for "no finger"), events for
    // fingers that are not down, and non-finite positions are dropped; a second `began` for a
    // finger that is down is taken as a move; once kMaxTouches fingers are tracked, further
    // fingers are ignored until one lifts.
    void TouchEvent(int id, TouchPhase phase, Vector2 pos) override {
        if (id < 0) return;
        const bool finite = Finite(pos);
        pos = ClampPosition(pos);
        TouchSlot* slot = g.LiveSlot(id);
        switch (phase) {
            case TouchPhase::Began:
                if (!finite) return;
                if (slot) {
                    slot->pos = pos;
                } else if (g.slotCount < Input::kMaxTouches) {
                    TouchSlot& s = g.slots[g.slotCount++];
                    s = TouchSlot{};
                    s.id = id;
                    s.pos = s.reportedPos = pos;
                    s.beganPending = true;
                }
                return;
            case TouchPhase::Moved:
                if (slot && finite) slot->pos = pos;
                return;
            case TouchPhase::Stationary:
                return;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (!slot) return;
                if (finite) slot->pos = pos;
                slot->endPending = true;
                slot->endPhase = phase;
                return;
        }
    }
};

PendingSink g_sink;

void BuildTouches(float dt) {
    g.touchCount = 0;
    int kept = 0;
    for (int i = 0; i < g.slotCount; ++i) {
        TouchSlot& s = g.slots[i];
        // A finger lifted and put down again between two frames leaves two slots with the same id.
        // One frame lists each id once: the newer touch waits until the older one has ended.
        bool idListed = false;
        for (int t = 0; t < g.touchCount; ++t) idListed = idListed || g.touches[t].fingerId == s.id;
        bool release = false;
        if (!idListed) {
            Touch& t = g.touches[g.touchCount++];
            t.fingerId = s.id;
            t.position = s.pos;
            if (s.beganPending) {
                // Began is reported even when the end already arrived: the end follows next frame.
                s.beganPending = false;
                const bool multiTap = g.time - g.lastTapTime <= kTapInterval &&
                                      Vector2::Distance(s.pos, g.lastTapPos) <= kTapRadius;
                s.tapCount = multiTap ? g.lastTapCount + 1 : 1;
                t.phase = TouchPhase::Began;
                t.deltaPosition = Vector2::zero();
                t.deltaTime = 0;
            } else {
                t.deltaPosition = s.pos - s.reportedPos;
                t.deltaTime = dt;
                if (s.endPending) {
                    t.phase = s.endPhase;
                    release = true;
                    if (s.endPhase == TouchPhase::Ended) {
                        g.lastTapTime = g.time;
                        g.lastTapPos = s.pos;
                        g.lastTapCount = s.tapCount;
                    }
                } else {
                    t.phase = s.pos == s.reportedPos ? TouchPhase::Stationary : TouchPhase::Moved;
                }
            }
            t.tapCount = s.tapCount;
            s.reportedPos = s.pos;
        }
        if (!release) g.slots[kept++] = s;
    }
    g.slotCount = kept;
}

float StepAxis(float value, float raw, float dt) {
    if (raw == 0.0f) return Mathf::MoveTowards(value, 0.0f, Input::kAxisGravity * dt);
    // Reversing snaps through zero, so turning the other way does not first unwind the old side.
    if (value != 0.0f && (value > 0.0f) != (raw > 0.0f)) value = 0.0f;
    return Mathf::MoveTowards(value, raw, Input::kAxisSensitivity * dt);
}

}  // namespace

bool ParseKeyName(std::string_view name, Key& out) {
    for (int k = 0; k < kKeyCount; ++k) {
        if (kKeyNames[k] == name) {
            out = static_cast<Key>(k);
            return true;
        }
    }
    return false;
}

std::string_view KeyName(Key key) {
    const int k = static_cast<int>(key);
    return k >= 0 && k < kKeyCount ? kKeyNames[k] : std::string_view{};
}

InputSink& Input::sink() { return g_sink; }

void Input::BeginFrame(float unscaledDeltaTime) {
    const float dt = std::isfinite(unscaledDeltaTime) && unscaledDeltaTime > 0 ? unscaledDeltaTime : 0.0f;
    g.time += dt;
    if (g.buttonsBusy) {
        bool busy = false;
        for (ButtonState& k : g.keys) {
            k.Advance();
            busy = busy || !k.Settled();
        }
        for (ButtonState& m : g.mouse) {
            m.Advance();
            busy = busy || !m.Settled();
        }
        g.buttonsBusy = busy;
    }
    g.mousePos = g.pendingMousePos;
    g.accel = g.pendingAccel;
    for (int i = 0; i < g.virtualAxisCount; ++i) g.virtualAxes[i].value = g.virtualAxes[i].pending;
    for (KeyAxis& a : g.axes) {
        const auto held = [](const Key(&keys)[2]) {
            return g.keys[static_cast<int>(keys[0])].held || g.keys[static_cast<int>(keys[1])].held;
        };
        a.raw = (held(a.positive) ? 1.0f : 0.0f) - (held(a.negative) ? 1.0f : 0.0f);
        a.value = StepAxis(a.value, a.raw, dt);
    }
    BuildTouches(dt);
}

void Input::Reset() { g = State{}; }

int Input::touchCount() { return g.touchCount; }

const Touch& Input::GetTouch(int index) {
    static const Touch none{};
    return index >= 0 && index < g.touchCount ? g.touches[index] : none;
}

std::span<const Touch> Input::touches() { return {g.touches.data(), static_cast<std::size_t>(g.touchCount)}; }

Vector3 Input::acceleration() { return g.accel; }

namespace {
// Keyboard and virtual values combine by magnitude: the stronger input wins, so a stick at rest
// does not mask the keys and a half-pressed stick is not cut short by a key that is easing in.
float Combine(const KeyAxis* keys, const VirtualAxis* pad, bool raw) {
    const float k = keys ? (raw ? keys->raw : keys->value) : 0.0f;
    const float v = pad ? pad->value : 0.0f;
    return std::fabs(v) > std::fabs(k) ? v : k;
}
}  // namespace

float Input::GetAxis(std::string_view name) { return Combine(g.FindKeyAxis(name), g.FindVirtualAxis(name), false); }
float Input::GetAxisRaw(std::string_view name) { return Combine(g.FindKeyAxis(name), g.FindVirtualAxis(name), true); }

namespace {
const ButtonState* FindButton(std::string_view name) {
    if (name == "Brake") return &g.keys[static_cast<int>(Key::Space)];
    return nullptr;
}
}  // namespace

bool Input::GetButton(std::string_view name) {
    const ButtonState* b = FindButton(name);
    return b && b->held;
}
bool Input::GetButtonDown(std::string_view name) {
    const ButtonState* b = FindButton(name);
    return b && b->down;
}
bool Input::GetButtonUp(std::string_view name) {
    const ButtonState* b = FindButton(name);
    return b && b->up;
}

namespace {
const ButtonState& KeyState(Key key) {
    static const ButtonState none{};
    const int k = static_cast<int>(key);
    return k >= 0 && k < kKeyCount ? g.keys[k] : none;
}
const ButtonState& MouseState(int button) {
    static const ButtonState none{};
    return button >= 0 && button < Input::kMouseButtons ? g.mouse[button] : none;
}
}  // namespace

bool Input::GetKey(Key key) { return KeyState(key).held; }
bool Input::GetKeyDown(Key key) { return KeyState(key).down; }
bool Input::GetKeyUp(Key key) { return KeyState(key).up; }

bool Input::GetMouseButton(int button) { return MouseState(button).held; }
bool Input::GetMouseButtonDown(int button) { return MouseState(button).down; }
bool Input::GetMouseButtonUp(int button) { return MouseState(button).up; }
Vector2 Input::mousePosition() { return g.mousePos; }

bool Input::anyKey() {
    for (const ButtonState& k : g.keys)
        if (k.held) return true;
    for (const ButtonState& m : g.mouse)
        if (m.held) return true;
    return false;
}

}  // namespace rc
