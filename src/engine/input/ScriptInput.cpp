/*
 * Reads timed input scripts from JSON, writes them back, and plays them into an InputSink. Load
 * passes a file's text to Parse, which passes the document to FromJson; there an EventReader turns
 * each array element into a ScriptEvent, and the first failure discards the whole script with a
 * message that gains context on its way out. ToJson goes the other way with the same key and phase
 * names. ScriptInput walks the events once, in order, each Pump sending those that are due to the
 * sink or to the handler.
 */
#include "engine/input/ScriptInput.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

namespace rc {

namespace {

using nlohmann::json;

// The key that selects an event's kind. A name added here also needs a branch in
// EventReader::Read, where a name without one is treated as a quit, and a place in the message
// there that lists the actions.
constexpr std::string_view kActions[] = {"key",  "touch", "accel", "mouse", "click",
                                         "pause", "dump", "quit", "axis", "command"};

struct PhaseName {
    std::string_view name;
    TouchPhase phase;
};
// Used in both directions, by ReadTouch to find the phase and by ToJson to find the name, so a
// written phase reads back as the same one.
constexpr PhaseName kPhases[] = {{"began", TouchPhase::Began},
                                 {"moved", TouchPhase::Moved},
                                 {"stationary", TouchPhase::Stationary},
                                 {"ended", TouchPhase::Ended},
                                 {"cancelled", TouchPhase::Canceled}};

bool IsAction(std::string_view name) {
    for (std::string_view a : kActions)
        if (a == name) return true;
    return false;
}

// Finite number, clamped into a range a float holds without overflow.
bool AsFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return false;
    // The clamp is done in double, before narrowing: 1e300 becomes 1e6, while a direct cast would
    // be out of a float's range.
    out = static_cast<float>(std::clamp(d, -double{Input::kMaxCoordinate}, double{Input::kMaxCoordinate}));
    return true;
}

// Accepts a JSON integer from lo to hi and otherwise leaves out untouched; 2.0 is a floating-point
// number to the parser and fails. hi must not be negative, because the first comparison casts it
// to an unsigned type.
bool AsInt(const json& v, int lo, int hi, int& out) {
    std::int64_t i = 0;
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        // Compared while still unsigned: 18446744073709551615 would turn into -1 as a signed value
        // and pass for a command's arg, whose range includes negatives.
        if (u > static_cast<std::uint64_t>(hi)) return false;
        i = static_cast<std::int64_t>(u);
    } else if (v.is_number_integer()) {
        i = v.get<std::int64_t>();
    } else {
        return false;
    }
    if (i < lo || i > hi) return false;
    out = static_cast<int>(i);
    return true;
}

// Reads one event; on failure returns the message without the "script event I: " prefix.
class EventReader {
public:
    // Keeps a reference, so the JSON value must outlive the reader.
    explicit EventReader(const json& e) : e_(e) {}

    // An empty result means success; after a failure ev may be partly filled. The keys are checked
    // first, so an event with an unknown or second action is refused before any value is looked
    // at.
    std::string Read(ScriptEvent& ev) {
        if (!e_.is_object()) return "must be an object";
        std::string_view action;
        for (const auto& [k, v] : e_.items()) {
            if (k == "at" || k == "down") continue;
            if (!IsAction(k)) return "unknown action '" + k + "'";
            if (!action.empty()) return "more than one action ('" + std::string(action) + "' and '" + k + "')";
            // Points into the static table, so the view does not depend on the loop's key string.
            action = kActions[Index(k)];
        }
        const auto at = e_.find("at");
        if (at == e_.end()) return "missing 'at'";
        if (!at->is_number() || !std::isfinite(at->get<double>()) || at->get<double>() < 0)
            return "'at' must be a number of seconds, 0 or more";
        ev.at = at->get<double>();
        if (action.empty()) return "no action (one of key, touch, accel, mouse, click, pause, dump, quit, axis, command)";
        if (action != "key" && e_.contains("down")) return "'down' belongs to key events";

        // The loop found this key, so at() cannot throw here.
        const json& v = e_.at(std::string(action));
        if (action == "key") return ReadKey(v, ev);
        if (action == "touch") return ReadTouch(v, ev);
        if (action == "accel") return ReadAccel(v, ev);
        if (action == "mouse") return ReadMouse(v, ev);
        if (action == "click" || action == "dump") {
            ev.action = action == "click" ? ScriptEvent::Action::Click : ScriptEvent::Action::Dump;
            if (!v.is_string() || v.get_ref<const std::string&>().empty())
                return "'" + std::string(action) + "' must be a non-empty string";
            ev.name = v.get<std::string>();
            return {};
        }
        if (action == "axis") return ReadAxis(v, ev);
        if (action == "command") return ReadCommand(v, ev);
        if (action == "pause") {
            ev.action = ScriptEvent::Action::Pause;
            if (!v.is_boolean()) return "'pause' must be true or false";
            ev.down = v.get<bool>();
            return {};
        }
        // The other actions have returned by now, which leaves quit. False is refused, as it would
        // ask for nothing.
        ev.action = ScriptEvent::Action::Quit;
        if (!(v.is_boolean() && v.get<bool>())) return "'quit' must be true";
        return {};
    }

private:
    // Read calls this only for names IsAction has accepted, so the 0 at the end is never taken for
    // a real match.
    static std::size_t Index(std::string_view name) {
        for (std::size_t i = 0; i < std::size(kActions); ++i)
            if (kActions[i] == name) return i;
        return 0;
    }

    // Not static like the other readers: 'down' sits beside 'key' in the event itself, so it is
    // looked up in e_ and not in v.
    std::string ReadKey(const json& v, ScriptEvent& ev) {
        ev.action = ScriptEvent::Action::Key;
        if (!v.is_string()) return "'key' must be a key name";
        if (!ParseKeyName(v.get_ref<const std::string&>(), ev.key))
            return "unknown key '" + v.get<std::string>() + "'";
        const auto down = e_.find("down");
        if (down == e_.end()) return "key event needs 'down'";
        if (!down->is_boolean()) return "'down' must be true or false";
        ev.down = down->get<bool>();
        return {};
    }

    // Catches misspelt and extra fields, which would otherwise be ignored silently. Missing fields
    // are left to the callers, since some are optional.
    static std::string CheckFields(const json& v, std::string_view what, std::initializer_list<std::string_view> known) {
        for (const auto& [k, unused] : v.items()) {
            bool ok = false;
            for (std::string_view f : known) ok = ok || f == k;
            if (!ok) return "unknown " + std::string(what) + " field '" + k + "'";
        }
        return {};
    }

    // Both coordinates are required. Values beyond the input layer's limit are not errors: AsFloat
    // clamps them, so an x of 5000000 is read as 1000000.
    static std::string ReadPosition(const json& v, std::string_view what, Vector2& out) {
        for (const char* axis : {"x", "y"}) {
            const auto it = v.find(axis);
            if (it == v.end()) return std::string(what) + " needs '" + axis + "'";
            if (!AsFloat(*it, axis[0] == 'x' ? out.x : out.y))
                return std::string(what) + " '" + axis + "' must be a finite number";
        }
        return {};
    }

    static std::string ReadTouch(const json& v, ScriptEvent& ev) {
        ev.action = ScriptEvent::Action::Touch;
        if (!v.is_object()) return "'touch' must be an object";
        if (std::string err = CheckFields(v, "touch", {"id", "phase", "x", "y"}); !err.empty()) return err;
        const auto id = v.find("id");
        if (id == v.end()) return "touch needs 'id'";
        if (!AsInt(*id, 0, std::numeric_limits<int>::max(), ev.touchId))
            return "touch 'id' must be a whole number from 0";
        const auto phase = v.find("phase");
        if (phase == v.end()) return "touch needs 'phase'";
        if (!phase->is_string()) return "touch 'phase' must be a string";
        bool found = false;
        for (const PhaseName& p : kPhases) {
            if (p.name == phase->get_ref<const std::string&>()) {
                ev.phase = p.phase;
                found = true;
            }
        }
        if (!found)
            return "unknown touch phase '" + phase->get<std::string>() +
                   "' (began, moved, stationary, ended, cancelled)";
        // The position is required for every phase, stationary included, although the input layer
        // ignores it there.
        return ReadPosition(v, "touch", ev.position);
    }

    static std::string ReadAxis(const json& v, ScriptEvent& ev) {
        ev.action = ScriptEvent::Action::Axis;
        if (!v.is_object()) return "'axis' must be an object";
        if (std::string err = CheckFields(v, "axis", {"name", "value"}); !err.empty()) return err;
        const auto name = v.find("name");
        // The input layer drops empty and overlong names without a message, so they are refused
        // here, where the script's writer can be told.
        if (name == v.end() || !name->is_string() || name->get_ref<const std::string&>().empty() ||
            name->get_ref<const std::string&>().size() > Input::kMaxAxisNameLength)
            return "axis 'name' must be a non-empty string of at most 31 characters";
        ev.name = name->get<std::string>();
        const auto value = v.find("value");
        // AsFloat has to come first, as the range tests read the value it stores. Out-of-range
        // values are refused and not clamped: 1.5 is an error.
        if (value == v.end() || !AsFloat(*value, ev.value) || ev.value < -1 || ev.value > 1)
            return "axis 'value' must be a number from -1 to 1";
        return {};
    }

    static std::string ReadCommand(const json& v, ScriptEvent& ev) {
        ev.action = ScriptEvent::Action::Command;
        if (!v.is_object()) return "'command' must be an object";
        if (std::string err = CheckFields(v, "command", {"name", "arg"}); !err.empty()) return err;
        const auto name = v.find("name");
        if (name == v.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
            return "command 'name' must be a non-empty string";
        ev.name = name->get<std::string>();
        const auto arg = v.find("arg");
        // An absent arg is fine and leaves ev.arg as it was; one that is present must fit an int.
        if (arg != v.end() && !AsInt(*arg, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), ev.arg))
            return "command 'arg' must be a whole number";
        return {};
    }

    static std::string ReadAccel(const json& v, ScriptEvent& ev) {
        ev.action = ScriptEvent::Action::Accel;
        if (!v.is_array() || v.size() != 3) return "'accel' must be an array of 3 numbers";
        for (int i = 0; i < 3; ++i)
            if (!AsFloat(v[i], ev.acceleration[i])) return "'accel' must be an array of 3 numbers";
        return {};
    }

    static std::string ReadMouse(const json& v, ScriptEvent& ev) {
        ev.action = ScriptEvent::Action::Mouse;
        if (!v.is_object()) return "'mouse' must be an object";
        if (std::string err = CheckFields(v, "mouse", {"button", "down", "x", "y"}); !err.empty()) return err;
        const auto button = v.find("button");
        const auto down = v.find("down");
        // True when exactly one of the two is present. Past this line, finding 'button' proves
        // that 'down' can be dereferenced too.
        if ((button == v.end()) != (down == v.end())) return "mouse needs both 'button' and 'down', or neither";
        // With neither field the event is a plain move and ev.button is not touched; Pump and
        // ToJson tell the two apart by whether the button is negative.
        if (button != v.end()) {
            if (!AsInt(*button, 0, Input::kMouseButtons - 1, ev.button)) return "mouse 'button' must be 0, 1 or 2";
            if (!down->is_boolean()) return "mouse 'down' must be true or false";
            ev.down = down->get<bool>();
        }
        return ReadPosition(v, "mouse", ev.position);
    }

    const json& e_;
};

}  // namespace

std::optional<Script> Script::Parse(std::string_view text, std::string& error) {
    json doc;
    // parse_error derives from json::exception, so its handler must stand first for the byte
    // position to be reported.
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        error = "script syntax error at byte " + std::to_string(e.byte) + ": " + e.what();
        return std::nullopt;
    } catch (const json::exception& e) {
        // Numbers too large for a double land here, without a position.
        error = std::string("script syntax error: ") + e.what();
        return std::nullopt;
    }
    return FromJson(doc, error);
}

// All or nothing: a single bad event gives nullopt, and error names its index counted from 0. An
// empty array is a valid script without events.
std::optional<Script> Script::FromJson(const json& doc, std::string& error) {
    if (!doc.is_array()) {
        error = "script must be a JSON array of events";
        return std::nullopt;
    }
    Script script;
    script.events.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        ScriptEvent ev;
        std::string err = EventReader(doc[i]).Read(ev);
        // Pump stops at the first event that is not yet due, so an earlier time after a later one
        // would be delivered late. Equal times are allowed and keep their order: 1, 1, 2 passes,
        // while 1, 0.5 fails at event 1.
        if (err.empty() && !script.events.empty() && ev.at < script.events.back().at) {
            // A stream prints 0.5 as 0.5, where std::to_string would give 0.500000.
            std::ostringstream msg;
            msg << "'at' " << ev.at << " is before the previous event's " << script.events.back().at
                << " (times must not decrease)";
            err = msg.str();
        }
        if (!err.empty()) {
            error = "script event " + std::to_string(i) + ": " + err;
            return std::nullopt;
        }
        script.events.push_back(std::move(ev));
    }
    return script;
}

// Writes the shape EventReader::Read accepts: 'at' plus one action key, with 'down' beside it for
// key events only. A new action needs a case here as well as a branch there.
json ToJson(const ScriptEvent& ev) {
    json j{{"at", ev.at}};
    switch (ev.action) {
        case ScriptEvent::Action::Key:
            j["key"] = std::string(KeyName(ev.key));
            j["down"] = ev.down;
            break;
        case ScriptEvent::Action::Touch: {
            std::string_view phase = "began";
            for (const PhaseName& p : kPhases)
                if (p.phase == ev.phase) phase = p.name;
            j["touch"] = {{"id", ev.touchId}, {"phase", phase}, {"x", ev.position.x}, {"y", ev.position.y}};
            break;
        }
        case ScriptEvent::Action::Accel:
            j["accel"] = {ev.acceleration.x, ev.acceleration.y, ev.acceleration.z};
            break;
        case ScriptEvent::Action::Mouse:
            j["mouse"] = {{"x", ev.position.x}, {"y", ev.position.y}};
            // Button and down are written together or not at all, as ReadMouse demands; a negative
            // button marks a plain move.
            if (ev.button >= 0) {
                j["mouse"]["button"] = ev.button;
                j["mouse"]["down"] = ev.down;
            }
            break;
        case ScriptEvent::Action::Click: j["click"] = ev.name; break;
        case ScriptEvent::Action::Pause: j["pause"] = ev.down; break;
        case ScriptEvent::Action::Dump: j["dump"] = ev.name; break;
        case ScriptEvent::Action::Quit: j["quit"] = true; break;
        case ScriptEvent::Action::Axis: j["axis"] = {{"name", ev.name}, {"value", ev.value}}; break;
        case ScriptEvent::Action::Command: j["command"] = {{"name", ev.name}, {"arg", ev.arg}}; break;
    }
    return j;
}

json Script::ToJson() const {
    json out = json::array();
    // The qualified name is needed because inside Script the member ToJson hides the free
    // function.
    for (const ScriptEvent& ev : events) out.push_back(rc::ToJson(ev));
    return out;
}

std::optional<Script> Script::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // Inserting a stream buffer that yields no characters sets the fail bit, so an empty file is
    // reported here as unreadable and never reaches the parser.
    if (!(in && text << in.rdbuf())) {
        error = path + ": cannot read the script";
        return std::nullopt;
    }
    auto script = Parse(text.str(), error);
    // Puts the path before Parse's message, giving for example "path: script event 2: missing
    // 'at'".
    if (!script) error = path + ": " + error;
    return script;
}

// The handler may be null: Pump tests it before each call, and its events are then used up without
// effect.
ScriptInput::ScriptInput(Script script, ScriptHandler* handler) : script_(std::move(script)), handler_(handler) {}

// Delivers every event that has become due since the last call, so a slow frame catches up at
// once: with events at 0.1 and 0.2, a first Pump at 0.25 sends both, in script order. Time running
// backwards repeats nothing, as next_ only moves forward.
void ScriptInput::Pump(double unscaledTime, InputSink& sink) {
    while (next_ < script_.events.size() && script_.events[next_].at <= unscaledTime + kTimeTolerance) {
        // next_ moves on before the event is sent, so each event is delivered at most once.
        const ScriptEvent& ev = script_.events[next_++];
        switch (ev.action) {
            case ScriptEvent::Action::Key: sink.KeyEvent(ev.key, ev.down); break;
            case ScriptEvent::Action::Touch: sink.TouchEvent(ev.touchId, ev.phase, ev.position); break;
            case ScriptEvent::Action::Accel: sink.Acceleration(ev.acceleration); break;
            case ScriptEvent::Action::Mouse:
                if (ev.button >= 0)
                    sink.MouseButton(ev.button, ev.down, ev.position);
                else
                    sink.MouseMove(ev.position);
                break;
            case ScriptEvent::Action::Click:
                if (handler_) handler_->OnClick(ev.name);
                break;
            case ScriptEvent::Action::Pause:
                if (handler_) handler_->OnPause(ev.down);
                break;
            case ScriptEvent::Action::Dump:
                if (handler_) handler_->OnDump(ev.name);
                break;
            case ScriptEvent::Action::Axis: sink.SetVirtualAxis(ev.name, ev.value); break;
            case ScriptEvent::Action::Command:
                if (handler_) handler_->OnCommand(ev.name, ev.arg);
                break;
            case ScriptEvent::Action::Quit:
                // Ends the script before telling the handler, and even without one: events after
                // the quit are never sent, including those with the same time.
                next_ = script_.events.size();
                if (handler_) handler_->OnQuit();
                return;
        }
    }
}

}  // namespace rc
