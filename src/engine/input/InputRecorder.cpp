/*
 * Stamps each input event with the time last given to SetTime, appends it to the caller's vector
 * and then passes it on to the wrapped sink. Events whose touch id, button or axis name a script
 * would reject are forwarded without being written down. Record takes entries that are not input,
 * which go into the vector and to no sink.
 */
#include "engine/input/InputRecorder.h"

#include <cmath>
#include <string>

namespace rc {

ScriptEvent RecordingSink::At(ScriptEvent::Action a) const {
    ScriptEvent ev;
    ev.at = now_;
    ev.action = a;
    return ev;
}

void RecordingSink::Record(ScriptEvent ev) {
    // Replaces whatever time the caller set, so the entry shares the clock of the input around it.
    ev.at = now_;
    out_.push_back(std::move(ev));
}

void RecordingSink::KeyEvent(Key key, bool down) {
    ScriptEvent ev = At(ScriptEvent::Action::Key);
    ev.key = key;
    ev.down = down;
    out_.push_back(ev);
    target_.KeyEvent(key, down);
}

void RecordingSink::MouseButton(int button, bool down, Vector2 pos) {
    // Buttons the input layer ignores would not read back from a script.
    if (button >= 0 && button < Input::kMouseButtons) {
        ScriptEvent ev = At(ScriptEvent::Action::Mouse);
        ev.button = button;
        ev.down = down;
        ev.position = pos;
        out_.push_back(ev);
    }
    target_.MouseButton(button, down, pos);
}

void RecordingSink::MouseMove(Vector2 pos) {
    ScriptEvent ev = At(ScriptEvent::Action::Mouse);
    ev.position = pos;
    out_.push_back(ev);
    target_.MouseMove(pos);
}

void RecordingSink::TouchEvent(int id, TouchPhase phase, Vector2 pos) {
    if (id >= 0) {
        ScriptEvent ev = At(ScriptEvent::Action::Touch);
        ev.touchId = id;
        ev.phase = phase;
        ev.position = pos;
        out_.push_back(ev);
    }
    target_.TouchEvent(id, phase, pos);
}

void RecordingSink::Acceleration(Vector3 g) {
    ScriptEvent ev = At(ScriptEvent::Action::Accel);
    ev.acceleration = g;
    out_.push_back(ev);
    target_.Acceleration(g);
}

void RecordingSink::SetVirtualAxis(std::string_view name, float value) {
    if (!name.empty() && name.size() <= static_cast<size_t>(Input::kMaxAxisNameLength)) {
        ScriptEvent ev = At(ScriptEvent::Action::Axis);
        ev.name = std::string(name);
        // The same clamp as the input layer makes: 1.5 is written as 1, because the script reader
        // rejects values outside -1 to 1.
        ev.value = !std::isfinite(value) ? 0.0f : value < -1 ? -1.0f : value > 1 ? 1.0f : value;
        out_.push_back(ev);
    }
    target_.SetVirtualAxis(name, value);
}

}  // namespace rc
