/*
 * Feeds events into a RecordingSink, which passes them on to a plain text sink and collects them
 * as ScriptEvents, then turns the collection into JSON, parses it and pumps the result into a
 * second text sink. The two lists of lines are compared, together with how many lines had arrived
 * after each frame. Click and command events travel beside the sink, through Record on the way in
 * and a ScriptHandler on the way out. A second test hands the parser malformed axis and command
 * events.
 */
#include "engine/input/InputRecorder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace rc {
namespace {

// Writes each event down as text, so two runs can be compared line by line.
class TextSink final : public InputSink {
public:
    std::vector<std::string> lines;
    void KeyEvent(Key key, bool down) override { lines.push_back("key " + std::string(KeyName(key)) + (down ? " down" : " up")); }
    void MouseButton(int b, bool down, Vector2 p) override {
        lines.push_back("button " + std::to_string(b) + (down ? " down " : " up ") + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void MouseMove(Vector2 p) override { lines.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void TouchEvent(int id, TouchPhase ph, Vector2 p) override {
        lines.push_back("touch " + std::to_string(id) + " " + std::to_string(static_cast<int>(ph)) + " " + std::to_string(p.x));
    }
    void Acceleration(Vector3 g) override { lines.push_back("accel " + std::to_string(g.z)); }
    void SetVirtualAxis(std::string_view name, float v) override { lines.push_back("axis " + std::string(name) + " " + std::to_string(v)); }
};

// Receives the script actions that are not input events, so they are checked apart from the lines
// of TextSink.
class Handler final : public ScriptHandler {
public:
    std::vector<std::string> calls;
    void OnClick(std::string_view n) override { calls.push_back("click " + std::string(n)); }
    void OnPause(bool p) override { calls.push_back(p ? "pause" : "resume"); }
    void OnDump(std::string_view p) override { calls.push_back("dump " + std::string(p)); }
    void OnQuit() override { calls.push_back("quit"); }
    void OnCommand(std::string_view n, int arg) override { calls.push_back("command " + std::string(n) + " " + std::to_string(arg)); }
};

TEST(InputRecorder, ARecordingReplaysTheSameEventsInTheSameFrames) {
    std::vector<ScriptEvent> recorded;
    TextSink live;
    RecordingSink rec(live, recorded);
    // Frame times of a 1/30 s clock: summed floats, not exact multiples.
    std::vector<double> frames;
    double t = 0;
    // The times used for SetTime are handed to Pump unchanged, so an event whose time survives the
    // JSON exactly is due in the frame it was recorded in.
    for (int i = 0; i < 6; ++i, t += 1.0f / 30.0f) frames.push_back(t);

    rec.SetTime(frames[1]);
    rec.SetVirtualAxis("Vertical", 1.0f);
    rec.SetVirtualAxis("Horizontal", -0.3333333f);
    rec.KeyEvent(Key::Space, true);
    rec.SetTime(frames[2]);
    rec.MouseButton(0, true, {12.5f, 7});
    rec.MouseMove({13, 8});
    rec.TouchEvent(2, TouchPhase::Moved, {40, 41});
    rec.Acceleration({0, 0, -1});
    ScriptEvent click;
    click.action = ScriptEvent::Action::Click;
    click.name = "BtGo";
    // Record adds the event to recorded only; nothing reaches live, so recorded ends up with 11
    // events while live has 9 lines.
    rec.Record(click);
    rec.SetTime(frames[4]);
    ScriptEvent command;
    command.action = ScriptEvent::Action::Command;
    command.name = "respawn";
    command.arg = 7;
    rec.Record(command);
    rec.SetVirtualAxis("Vertical", 2.0f);  // clamped in the recording as the input layer clamps it
    rec.SetVirtualAxis("Horizontal", std::numeric_limits<float>::quiet_NaN());

    // Through the file format and back.
    const std::string text = Script{recorded}.ToJson().dump();
    std::string error;
    auto script = Script::Parse(text, error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->events.size(), recorded.size());

    TextSink replayed;
    Handler handler;
    ScriptInput replay(std::move(*script), &handler);
    std::vector<size_t> deliveredAfter;
    for (double f : frames) {
        replay.Pump(f, replayed);
        deliveredAfter.push_back(replayed.lines.size());
    }
    ASSERT_EQ(replayed.lines.size(), live.lines.size());
    // The last two lines are left out: live got the raw 2.0 and NaN, the replay the values stored
    // for them, 1 and 0. Writing i + 2 on the left keeps the unsigned size from wrapping below
    // zero.
    for (size_t i = 0; i + 2 < live.lines.size(); ++i) EXPECT_EQ(replayed.lines[i], live.lines[i]) << i;
    EXPECT_EQ(replayed.lines[replayed.lines.size() - 2], "axis Vertical 1.000000");
    EXPECT_EQ(replayed.lines.back(), "axis Horizontal 0.000000");
    // Nothing early, nothing late: frame 1 gets the first three, frame 2 the next four.
    EXPECT_EQ(deliveredAfter, (std::vector<size_t>{0, 3, 7, 7, 9, 9}));
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"click BtGo", "command respawn 7"}));
}

TEST(InputRecorder, BadAxisAndCommandEventsAreRefused) {
    const char* bad[] = {
        R"([{"at": 0, "axis": {"name": "Vertical", "value": 1.5}}])",
        R"([{"at": 0, "axis": {"name": "", "value": 0}}])",
        R"([{"at": 0, "axis": {"value": 0}}])",
        R"([{"at": 0, "axis": {"name": "Vertical", "value": 0, "extra": 1}}])",
        R"([{"at": 0, "command": {"name": "respawn", "arg": 1.5}}])",
        R"([{"at": 0, "command": {"arg": 1}}])",
    };
    // The texts fail for a value above 1, an empty name, a missing name, an unknown field, a
    // fractional arg and a command without a name. Each list holds one event, so the message has
    // to name index 0.
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(Script::Parse(text, error)) << text;
        EXPECT_NE(error.find("script event 0"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace rc
