// Touch, key and pointer streams as a broken driver or a hostile script could send them, fed
// through the engine's input sink frame by frame; each frame's touch list must stay well formed.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/input/Input.h"

namespace {

using rc::Input;
using rc::TouchPhase;

// The number is a finger id where one finger is at fault; the list-wide checks pass the touch
// count instead, and the checks on acceleration, mouse and axes pass -1. The abort is what makes
// libFuzzer keep the input as a crash.
[[noreturn]] void Fail(const char* what, int fingerId) {
    __builtin_printf("touch_stream: %s (finger %d)\n", what, fingerId);
    std::abort();
}

bool Finite(rc::Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Picks one of four ranges, so that small whole pixels, where equal positions and zero deltas are
// likely, mix with extreme values. Once the input has run out, the provider returns the lower
// bound of a range, so this gives -50.
float Coordinate(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return static_cast<float>(in.ConsumeIntegralInRange<int>(-50, 2000));
        case 1: return in.ConsumeFloatingPoint<float>();  // any float, infinities and NaN included
        case 2: return in.ConsumeFloatingPointInRange<float>(-2.0e6f, 2.0e6f);
        default: {
            // Every 32-bit pattern is some float, so this branch can produce NaN, infinities and
            // denormals: 0x7F800000, for example, is +infinity. Copying the bytes avoids the
            // undefined behaviour of reading an integer through a float pointer.
            std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
            float f;
            __builtin_memcpy(&f, &bits, sizeof f);
            return f;
        }
    }
}

// Negative ids are drawn on purpose: CheckFrame insists that none of them shows up in the touch
// list.
int FingerId(FuzzedDataProvider& in) {
    // Mostly a dozen ids so fingers collide and exceed the cap; sometimes anything an int holds.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-1, 12) : in.ConsumeIntegral<int>();
}

// What the previous frame reported for each finger, to check the phase sequence.
std::map<int, TouchPhase> g_last;

// Compares the current touch list with the one remembered in g_last, then replaces g_last. It must
// run exactly once after each BeginFrame: a second call on the same frame would find a Began
// finger already down, and a skipped frame would break the phase sequence.
void CheckFrame() {
    const int count = Input::touchCount();
    if (count < 0 || count > Input::kMaxTouches) Fail("touch count out of range", count);
    if (Input::touches().size() != static_cast<std::size_t>(count)) Fail("touch list and count disagree", count);
    std::map<int, TouchPhase> now;
    for (int i = 0; i < count; ++i) {
        const rc::Touch& t = Input::GetTouch(i);
        // Addresses are compared, not values: both accessors must refer to the same element.
        if (&t != &Input::touches()[static_cast<std::size_t>(i)]) Fail("GetTouch and touches() disagree", t.fingerId);
        if (t.fingerId < 0) Fail("negative finger id", t.fingerId);
        if (!Finite(t.position) || std::fabs(t.position.x) > Input::kMaxCoordinate ||
            std::fabs(t.position.y) > Input::kMaxCoordinate)
            Fail("position not finite or beyond the clamp", t.fingerId);
        if (!Finite(t.deltaPosition)) Fail("delta not finite", t.fingerId);
        if (!std::isfinite(t.deltaTime) || t.deltaTime < 0) Fail("delta time not finite and positive", t.fingerId);
        if (t.tapCount < 1) Fail("tap count below one", t.fingerId);
        if (!now.emplace(t.fingerId, t.phase).second) Fail("finger listed twice in one frame", t.fingerId);

        const auto before = g_last.find(t.fingerId);
        // A finger last seen as Ended or Canceled counts as up, so the same id may begin again in
        // the very next frame. Began, Moved, Ended, Began passes; Began, Ended, Moved fails.
        const bool wasDown = before != g_last.end() && before->second != TouchPhase::Ended &&
                             before->second != TouchPhase::Canceled;
        switch (t.phase) {
            case TouchPhase::Began:
                if (wasDown) Fail("began while already down", t.fingerId);
                if (t.deltaPosition.x != 0 || t.deltaPosition.y != 0 || t.deltaTime != 0)
                    Fail("began with a delta", t.fingerId);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (!wasDown) Fail("continues a finger that is not down", t.fingerId);
                // The exact comparison with zero separates Stationary from Moved, so even the
                // smallest movement has to be reported as Moved. Ended and Canceled may carry any
                // finite delta.
                if (t.phase == TouchPhase::Stationary && (t.deltaPosition.x != 0 || t.deltaPosition.y != 0))
                    Fail("stationary with a delta", t.fingerId);
                if (t.phase == TouchPhase::Moved && t.deltaPosition.x == 0 && t.deltaPosition.y == 0)
                    Fail("moved without a delta", t.fingerId);
                break;
            default: Fail("phase out of range", t.fingerId);
        }
    }
    // A finger that was down and is missing now must have ended in the frame it went missing.
    for (const auto& [id, phase] : g_last)
        if (phase != TouchPhase::Ended && phase != TouchPhase::Canceled && !now.count(id))
            Fail("finger vanished without ending", id);
    // Replaced only here, because the phase checks and the search for vanished fingers both need
    // the previous frame.
    g_last = std::move(now);

    // With count touches the valid indexes run from 0 to count - 1, so count and -1 are the
    // nearest misses on either side. The id -1 cannot be confused with a listed finger, whose id
    // is never negative.
    const rc::Touch& none = Input::GetTouch(count);
    if (none.fingerId != -1 || Input::GetTouch(-1).fingerId != -1) Fail("out-of-range touch is not empty", count);
    const rc::Vector3 a = Input::acceleration();
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.z)) Fail("acceleration not finite", -1);
    const rc::Vector2 m = Input::mousePosition();
    if (!Finite(m)) Fail("mouse position not finite", -1);
    for (const char* axis : {"Horizontal", "Vertical", "Steer", "x"}) {
        const float v = Input::GetAxis(axis);
        // NaN compares false with both limits, so without isfinite it would pass as in range.
        if (!std::isfinite(v) || v < -1 || v > 1) Fail("axis out of -1..1", -1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Input and g_last outlive one call, so both are cleared together; a finger left in g_last
    // from the previous input would be reported as vanished.
    Input::Reset();
    g_last.clear();
    rc::InputSink& sink = Input::sink();
    int frames = 0;
    // Each pass uses up at least one input byte, so the loop ends even when no frame is ever
    // drawn.
    while (in.remaining_bytes() > 0 && frames < 4096) {
        switch (in.ConsumeIntegralInRange<int>(0, 9)) {
            case 0:
            case 1:
            case 2: {
                // The phase is drawn without regard to the finger's state, so a finger can move
                // before it begins or begin twice; the sink has to turn that into a valid
                // sequence.
                const int id = FingerId(in);
                const auto phase = static_cast<TouchPhase>(in.ConsumeIntegralInRange<int>(0, 4));
                const float x = Coordinate(in);
                const float y = Coordinate(in);
                sink.TouchEvent(id, phase, {x, y});
                break;
            }
            case 3:
            case 4: {
                // The other half of the draws can be negative or huge, yet CheckFrame still
                // expects a finite deltaTime of at least 0.
                const float dt = in.ConsumeBool() ? 1.0f / 30 : in.ConsumeFloatingPoint<float>();
                Input::BeginFrame(dt);
                ++frames;
                CheckFrame();
                break;
            }
            case 5:
                sink.KeyEvent(static_cast<rc::Key>(in.ConsumeIntegralInRange<int>(0, static_cast<int>(rc::Key::Count) - 1)),
                              in.ConsumeBool());
                break;
            case 6: {
                const int button = in.ConsumeIntegralInRange<int>(-2, 4);
                const bool down = in.ConsumeBool();
                const float x = Coordinate(in);
                const float y = Coordinate(in);
                sink.MouseButton(button, down, {x, y});
                break;
            }
            case 7: {
                const float x = Coordinate(in), y = Coordinate(in), z = Coordinate(in);
                sink.Acceleration({x, y, z});
                break;
            }
            case 8: {
                const std::string name = in.ConsumeRandomLengthString(40);
                sink.SetVirtualAxis(name, in.ConsumeFloatingPoint<float>());
                break;
            }
            default: {
                const float x = Coordinate(in);
                const float y = Coordinate(in);
                sink.MouseMove({x, y});
                break;
            }
        }
    }
    // Let every finger still down be seen to the end of its stream.
    Input::BeginFrame(1.0f / 30);
    // Also checks whatever was sent after the loop's last frame, and is the only check when the
    // input held no frame at all.
    CheckFrame();
    return 0;
}
