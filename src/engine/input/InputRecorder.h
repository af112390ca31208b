// Input recording: a sink that passes every event on and writes it down as a script event, for replays.
#pragma once

#include <vector>

#include "engine/input/Input.h"
#include "engine/input/ScriptInput.h"

namespace rc {

// Wraps the sink a backend writes into. Each event is recorded with the time of the Pump that
// delivered it, so a ScriptInput replaying the events delivers them in the same frames.
class RecordingSink final : public InputSink {
public:
    RecordingSink(InputSink& target, std::vector<ScriptEvent>& out) : target_(target), out_(out) {}

    // The unscaled time of the Pump now running.
    void SetTime(double t) { now_ = t; }
    double time() const { return now_; }
    // Writes down an action that is not input (a click, a command) at the current time.
    void Record(ScriptEvent ev);

    void KeyEvent(Key key, bool down) override;
    void MouseButton(int button, bool down, Vector2 pos) override;
    void MouseMove(Vector2 pos) override;
    void TouchEvent(int id, TouchPhase phase, Vector2 pos) override;
    void Acceleration(Vector3 g) override;
    void SetVirtualAxis(std::string_view name, float value) override;

private:
    ScriptEvent At(ScriptEvent::Action a) const;

    InputSink& target_;
    std::vector<ScriptEvent>& out_;
    double now_ = 0;
};

}  // namespace rc
