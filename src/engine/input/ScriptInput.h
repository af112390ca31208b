// Scripted input: a JSON list of timed events replayed into Input, for headless runs, tests and replays.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

#include <nlohmann/json_fwd.hpp>

namespace rc {

// One timed event of a script. Only the fields of its action are meaningful.
struct ScriptEvent {
    enum class Action { Key, Touch, Accel, Mouse, Click, Pause, Dump, Quit, Axis, Command };

    double at = 0;  // seconds of unscaled time since start
    Action action = Action::Quit;
    Key key = Key::Space;                    // Key
    bool down = false;                       // Key, Mouse (with a button); Pause: paused
    int touchId = 0;                         // Touch
    TouchPhase phase = TouchPhase::Began;    // Touch
    Vector2 position;                        // Touch, Mouse
    int button = -1;                         // Mouse: 0..2, or -1 for a move without a button
    Vector3 acceleration;                    // Accel, in g
    std::string name;                        // Click: button name; Dump: file path; Axis, Command: name
    float value = 0;                         // Axis: -1..1
    int arg = 0;                             // Command
};

// The event as the script format writes it; Script::Parse reads it back to an equal event.
nlohmann::json ToJson(const ScriptEvent& ev);

// A parsed script. Events are in the order written; their times never decrease.
struct Script {
    std::vector<ScriptEvent> events;

    // Checks the whole script before anything runs. On failure returns nullopt and sets error to
    // "script syntax error at byte N: ..." (N counts from 1) or "script event I: ..." (I counts from 0).
    static std::optional<Script> Parse(std::string_view json, std::string& error);
    // Parse over a file's contents; errors are prefixed with the path.
    static std::optional<Script> Load(const std::string& path, std::string& error);
    // Parses an already-read JSON array (a recording holds its events this way).
    static std::optional<Script> FromJson(const nlohmann::json& doc, std::string& error);
    nlohmann::json ToJson() const;
};

// Receives the actions that are not input: the application clicks a named button, pauses,
// writes a state dump or quits.
class ScriptHandler {
public:
    virtual ~ScriptHandler() = default;
    virtual void OnClick(std::string_view name) = 0;
    virtual void OnPause(bool paused) = 0;
    virtual void OnDump(std::string_view path) = 0;
    virtual void OnQuit() = 0;
    // A named game command with a whole-number argument (e.g. respawning at a mission marker);
    // handlers that know no commands ignore them.
    virtual void OnCommand(std::string_view name, int arg) {
        (void)name;
        (void)arg;
    }
};

// Replays a script. Each Pump delivers, in order, every event whose time has come: input actions
// to the sink (seen by game code from the next Input::BeginFrame), the others to the handler.
// Time is unscaled, so a script keeps going while the game is paused. A quit ends the script:
// events after it are never delivered. The handler must not destroy this backend while called.
class ScriptInput final : public InputBackend {
public:
    // A frame clock that adds up 1/30 s steps drifts from the exact multiples, so an event this
    // close before the frame's time is already due: a tenth of a millisecond, far below a frame.
    static constexpr double kTimeTolerance = 1e-4;

    explicit ScriptInput(Script script, ScriptHandler* handler = nullptr);

    void Pump(double unscaledTime, InputSink& sink) override;

    bool finished() const { return next_ >= script_.events.size(); }
    // Index of the next event to deliver.
    std::size_t next() const { return next_; }

private:
    Script script_;
    ScriptHandler* handler_;
    std::size_t next_ = 0;
};

}  // namespace rc
