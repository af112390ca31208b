/*
 * Checks input played from a script: JSON text is parsed into time-ordered events, and Pump hands
 * those that are due to an InputSink or, for actions such as click, pause, dump and quit, to a
 * ScriptHandler. The parsing tests cover accepted fields and the wording of refusals, with the
 * index of the offending event. The delivery tests log the calls, and the last one plays a script
 * through the real Input state frame by frame, where Pump has to come before BeginFrame.
 */
#include "engine/input/ScriptInput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace rc {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(ScriptInputParse, ReadsEveryAction) {
    std::string error;
    // Axis and command events are not in this list. Times may repeat, as at 1.2 and 2, but they
    // never go back.
    const auto script = Script::Parse(R"([
        {"at": 1.0, "key": "up", "down": true},
        {"at": 1.2, "touch": {"id": 0, "phase": "began", "x": 100, "y": 60}},
        {"at": 1.2, "touch": {"id": 7, "phase": "cancelled", "x": 1.5, "y": -2}},
        {"at": 2, "accel": [0.1, 0, -1]},
        {"at": 2, "mouse": {"button": 1, "down": true, "x": 10, "y": 20}},
        {"at": 2, "mouse": {"x": 11, "y": 21}},
        {"at": 3, "click": "BtGo"},
        {"at": 4, "pause": true},
        {"at": 5, "dump": "out/state.json"},
        {"at": 9, "quit": true}
    ])",
                                      error);
    ASSERT_TRUE(script) << error;
    const auto& e = script->events;
    ASSERT_EQ(e.size(), 10u);
    EXPECT_EQ(e[0].action, ScriptEvent::Action::Key);
    EXPECT_EQ(e[0].key, Key::Up);
    EXPECT_TRUE(e[0].down);
    EXPECT_EQ(e[0].at, 1.0);
    EXPECT_EQ(e[1].action, ScriptEvent::Action::Touch);
    EXPECT_EQ(e[1].touchId, 0);
    EXPECT_EQ(e[1].phase, TouchPhase::Began);
    EXPECT_EQ(e[1].position, Vector2(100, 60));
    EXPECT_EQ(e[2].phase, TouchPhase::Canceled);
    EXPECT_EQ(e[2].touchId, 7);
    EXPECT_EQ(e[3].action, ScriptEvent::Action::Accel);
    EXPECT_EQ(e[3].acceleration, Vector3(0.1f, 0, -1));
    EXPECT_EQ(e[4].action, ScriptEvent::Action::Mouse);
    EXPECT_EQ(e[4].button, 1);
    EXPECT_TRUE(e[4].down);
    EXPECT_EQ(e[5].button, -1) << "a mouse event without a button is a move";
    EXPECT_EQ(e[5].position, Vector2(11, 21));
    EXPECT_EQ(e[6].action, ScriptEvent::Action::Click);
    EXPECT_EQ(e[6].name, "BtGo");
    EXPECT_EQ(e[7].action, ScriptEvent::Action::Pause);
    // Pause has no field of its own for its value and uses down, as dump uses the name that click
    // fills.
    EXPECT_TRUE(e[7].down);
    EXPECT_EQ(e[8].action, ScriptEvent::Action::Dump);
    EXPECT_EQ(e[8].name, "out/state.json");
    EXPECT_EQ(e[9].action, ScriptEvent::Action::Quit);

    ASSERT_TRUE(Script::Parse("[]", error)) << "an empty script is valid";
}

TEST(ScriptInputParse, RefusesBadScriptsWithTheEventIndex) {
    struct Case {
        const char* json;
        const char* prefix;  // the message starts with this
        const char* detail;  // and contains this
    };
    // Bytes are counted from 1: in the first row the tenth byte is the brace after the stray
    // comma, and in the second 35 is one past the 34 bytes of text. Events are counted from 0, so
    // a mistake in the second of two events reads script event 1. The id 3000000000 is a whole
    // number, but above the largest 32-bit int, 2147483647.
    const Case cases[] = {
        {R"([{"at":1,}])", "script syntax error at byte 10", "parse error"},
        {R"([{"at":1, "key":"up", "down":true})", "script syntax error at byte 35", ""},
        {"", "script syntax error at byte 1", ""},
        {R"([{"at":1e999, "quit":true}])", "script syntax error", "overflow"},
        {R"({"at":1, "quit":true})", "script must be a JSON array", ""},
        {R"([3])", "script event 0: ", "must be an object"},
        {R"([{"at":0,"quit":true},{"key":"up","down":true}])", "script event 1: ", "missing 'at'"},
        {R"([{"at":"1","quit":true}])", "script event 0: ", "'at' must be a number"},
        {R"([{"at":-0.5,"quit":true}])", "script event 0: ", "'at' must be a number of seconds, 0 or more"},
        {R"([{"at":2,"click":"A"},{"at":1,"click":"B"}])", "script event 1: ", "before the previous event"},
        {R"([{"at":0,"key":"up","down":true},{"at":0,"key":"up","down":false},{"at":1,"key":"a","down":true},
             {"at":1,"key":"upp","down":true}])",
         "script event 3: ", "unknown key 'upp'"},
        {R"([{"at":1,"key":"up"}])", "script event 0: ", "needs 'down'"},
        {R"([{"at":1,"key":"up","down":1}])", "script event 0: ", "'down' must be true or false"},
        {R"([{"at":1,"key":5,"down":true}])", "script event 0: ", "'key' must be a key name"},
        {R"([{"at":1,"jump":true}])", "script event 0: ", "unknown action 'jump'"},
        {R"([{"at":1}])", "script event 0: ", "no action"},
        {R"([{"at":1,"key":"up","down":true,"click":"A"}])", "script event 0: ", "more than one action"},
        {R"([{"at":1,"pause":true,"down":true}])", "script event 0: ", "'down' belongs to key events"},
        {R"([{"at":1,"touch":{"id":0,"phase":"begin","x":1,"y":1}}])", "script event 0: ", "unknown touch phase 'begin'"},
        {R"([{"at":1,"touch":{"id":-1,"phase":"began","x":1,"y":1}}])", "script event 0: ", "'id' must be a whole number"},
        {R"([{"at":1,"touch":{"id":1.5,"phase":"began","x":1,"y":1}}])", "script event 0: ", "'id' must be a whole"},
        {R"([{"at":1,"touch":{"id":3000000000,"phase":"began","x":1,"y":1}}])", "script event 0: ", "'id' must be"},
        {R"([{"at":1,"touch":{"phase":"began","x":1,"y":1}}])", "script event 0: ", "touch needs 'id'"},
        {R"([{"at":1,"touch":{"id":0,"phase":"began","y":1}}])", "script event 0: ", "touch needs 'x'"},
        {R"([{"at":1,"touch":{"id":0,"phase":"began","x":1,"y":"1"}}])", "script event 0: ", "'y' must be a finite"},
        {R"([{"at":1,"touch":{"id":0,"phase":"began","x":1,"y":1,"z":0}}])", "script event 0: ", "unknown touch field 'z'"},
        {R"([{"at":1,"touch":[0,"began",1,1]}])", "script event 0: ", "'touch' must be an object"},
        {R"([{"at":1,"accel":[0,1]}])", "script event 0: ", "'accel' must be an array of 3 numbers"},
        {R"([{"at":1,"accel":[0,1,"x"]}])", "script event 0: ", "'accel' must be an array of 3 numbers"},
        {R"([{"at":1,"mouse":{"button":7,"down":true,"x":1,"y":1}}])", "script event 0: ", "'button' must be 0, 1 or 2"},
        {R"([{"at":1,"mouse":{"button":0,"x":1,"y":1}}])", "script event 0: ", "both 'button' and 'down'"},
        {R"([{"at":1,"mouse":{"button":0,"down":"yes","x":1,"y":1}}])", "script event 0: ", "'down' must be true"},
        {R"([{"at":1,"click":""}])", "script event 0: ", "'click' must be a non-empty string"},
        {R"([{"at":1,"dump":3}])", "script event 0: ", "'dump' must be a non-empty string"},
        {R"([{"at":1,"pause":"on"}])", "script event 0: ", "'pause' must be true or false"},
        {R"([{"at":1,"quit":false}])", "script event 0: ", "'quit' must be true"},
    };
    for (const Case& c : cases) {
        // New for each case, so a message left by an earlier one cannot satisfy the checks.
        std::string error;
        EXPECT_FALSE(Script::Parse(c.json, error)) << c.json;
        EXPECT_THAT(error, StartsWith(c.prefix)) << c.json;
        // An empty detail matches anything; those rows pin the prefix only.
        EXPECT_THAT(error, HasSubstr(c.detail)) << c.json;
    }
}

TEST(ScriptInputParse, LoadReportsThePath) {
    std::string error;
    EXPECT_FALSE(Script::Load("/nonexistent/dir/script.json", error));
    EXPECT_THAT(error, StartsWith("/nonexistent/dir/script.json: "));

    const std::string path = ::testing::TempDir() + "rc_script_load_test.json";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(path) << R"([{"at":0,"key":"nope","down":true}])";
    EXPECT_FALSE(Script::Load(path, error));
    // Compared whole, though error still held the message from the first Load: a new failure
    // replaces the text and does not add to it.
    EXPECT_EQ(error, path + ": script event 0: unknown key 'nope'");
    std::ofstream(path) << R"([{"at":0,"quit":true}])";
    const auto script = Script::Load(path, error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->events.size(), 1u);
    std::remove(path.c_str());
}

// Parses a script the test relies on. A bad one is reported with EXPECT, since ASSERT returns
// without a value and cannot be used in a function that returns a Script; the empty Script then
// lets the test run on without reading an empty optional.
Script MustParse(const char* json) {
    std::string error;
    auto script = Script::Parse(json, error);
    EXPECT_TRUE(script) << error;
    return script ? std::move(*script) : Script{};
}

// Writes every call, from the sink and from the handler, into one log to show their order.
class Recorder final : public InputSink, public ScriptHandler {
public:
    std::vector<std::string> log;

    void KeyEvent(Key key, bool down) override { log.push_back("key " + std::string(KeyName(key)) + (down ? " down" : " up")); }
    void MouseButton(int button, bool down, Vector2 pos) override {
        log.push_back("mouse " + std::to_string(button) + (down ? " down " : " up ") + Pos(pos));
    }
    void MouseMove(Vector2 pos) override { log.push_back("move " + Pos(pos)); }
    void TouchEvent(int id, TouchPhase phase, Vector2 pos) override {
        log.push_back("touch " + std::to_string(id) + " " + std::to_string(static_cast<int>(phase)) + " " + Pos(pos));
    }
    void Acceleration(Vector3 g) override { log.push_back("accel " + std::to_string(static_cast<int>(g.z))); }
    void SetVirtualAxis(std::string_view name, float) override { log.push_back("axis " + std::string(name)); }

    void OnClick(std::string_view name) override { log.push_back("click " + std::string(name)); }
    void OnPause(bool paused) override { log.push_back(paused ? "pause" : "resume"); }
    void OnDump(std::string_view path) override { log.push_back("dump " + std::string(path)); }
    void OnQuit() override { log.push_back("quit"); }

private:
    static std::string Pos(Vector2 p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
};

TEST(ScriptInput, DeliversDueEventsInOrderAndStopsAtQuit) {
    // One object is passed both as sink and as handler, so the log shows how calls to the two are
    // interleaved.
    Recorder rec;
    ScriptInput script(MustParse(R"([
        {"at": 1, "click": "BtGo"},
        {"at": 1, "key": "space", "down": true},
        {"at": 1, "pause": true},
        {"at": 2, "dump": "a.json"},
        {"at": 2, "mouse": {"button": 0, "down": true, "x": 10, "y": 20}},
        {"at": 2, "mouse": {"x": 15, "y": 25}},
        {"at": 2, "pause": false},
        {"at": 2.5, "touch": {"id": 4, "phase": "moved", "x": 1, "y": 2}},
        {"at": 2.5, "accel": [0, 0, -1]},
        {"at": 3, "quit": true},
        {"at": 3, "click": "AfterQuit"},
        {"at": 4, "click": "Later"}
    ])"),
                       &rec);
    script.Pump(0.5, rec);
    EXPECT_TRUE(rec.log.empty());
    // An event is due when its time equals the pumped time, not only once it has passed.
    script.Pump(1.0, rec);
    EXPECT_THAT(rec.log, ElementsAre("click BtGo", "key space down", "pause"));
    rec.log.clear();
    // The step from 1.0 to 2.7 jumps over 2 and 2.5. Events passed on the way are delivered in one
    // call, in script order, and none is lost.
    script.Pump(2.7, rec);
    EXPECT_THAT(rec.log, ElementsAre("dump a.json", "mouse 0 down 10,20", "move 15,25", "resume", "touch 4 1 1,2",
                                     "accel -1"));
    EXPECT_FALSE(script.finished());
    rec.log.clear();
    // AfterQuit has the same time as quit and Later is long due, but quit ends the script, so
    // neither arrives.
    script.Pump(10.0, rec);
    EXPECT_THAT(rec.log, ElementsAre("quit"));
    EXPECT_TRUE(script.finished());
    script.Pump(20.0, rec);
    // The log was not cleared, so a second quit would show up as an extra entry.
    EXPECT_THAT(rec.log, ElementsAre("quit"));
}

TEST(ScriptInput, RunsWithoutAHandler) {
    Recorder sink;
    // With no handler given, the click is dropped and the key still reaches the sink. Quit has no
    // one to tell but still finishes the script.
    ScriptInput script(MustParse(R"([{"at":0,"click":"A"},{"at":0,"key":"a","down":true},{"at":0,"quit":true}])"));
    script.Pump(0, sink);
    EXPECT_THAT(sink.log, ElementsAre("key a down"));
    EXPECT_TRUE(script.finished());
}

// The engine's loop at a fixed 1/30 s: pump the script with the unscaled time, then start the
// frame. Frame n runs at time n/30, accumulated in float as a frame clock would.
class ScriptInputTiming : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

TEST_F(ScriptInputTiming, EventsLandOnTheirFrame) {
    Recorder handler;
    ScriptInput script(MustParse(R"([
        {"at": 0, "accel": [0.5, 0, -1]},
        {"at": 0.5, "touch": {"id": 0, "phase": "began", "x": 100, "y": 60}},
        {"at": 0.6, "touch": {"id": 0, "phase": "moved", "x": 110, "y": 60}},
        {"at": 1.0, "key": "up", "down": true},
        {"at": 1.0, "touch": {"id": 0, "phase": "ended", "x": 110, "y": 60}},
        {"at": 1.5, "key": "up", "down": false},
        {"at": 2.0, "pause": true},
        {"at": 2.0, "click": "BtGo"},
        {"at": 3.0, "pause": false},
        {"at": 3.0, "quit": true}
    ])"),
                       &handler);
    const float dt = 1.0f / 30.0f;
    // Adding 1/30 as a float rounds at each step, so frame 15 may run a hair beside 0.5. The frame
    // numbers expected below require that this moves no event into a neighbouring frame.
    float time = 0;
    // -1 means not seen yet. Each event is expected in the frame of its time times 30, so 0.5 s is
    // frame 15 and 1.5 s is frame 45.
    int upDown = -1, upUp = -1, upHeld = 0, began = -1, moved = -1, ended = -1, stationary = 0, pauseFrame = -1;
    int quitFrame = -1;
    // The limit of 120 ends the loop if quit never arrives; it is expected in frame 90.
    for (int frame = 0; frame < 120 && quitFrame < 0; ++frame, time += dt) {
        // Pumping first puts the events into the frame that starts on the next line; the other way
        // round each would show one frame late.
        script.Pump(time, Input::sink());
        Input::BeginFrame(dt);
        if (frame == 0) {
            EXPECT_EQ(Input::acceleration(), Vector3(0.5f, 0, -1));
        }
        if (Input::GetKeyDown(Key::Up)) upDown = frame;
        if (Input::GetKeyUp(Key::Up)) upUp = frame;
        upHeld += Input::GetKey(Key::Up);
        for (const Touch& t : Input::touches()) {
            if (t.phase == TouchPhase::Began) began = frame;
            if (t.phase == TouchPhase::Moved) {
                moved = frame;
                EXPECT_EQ(t.deltaPosition, Vector2(10, 0));
            }
            if (t.phase == TouchPhase::Stationary) ++stationary;
            if (t.phase == TouchPhase::Ended) ended = frame;
        }
        // The pause entry stays at the front of the log, so the check on pauseFrame keeps the
        // frame in which it first appeared.
        if (pauseFrame < 0 && !handler.log.empty() && handler.log.front() == "pause") pauseFrame = frame;
        if (!handler.log.empty() && handler.log.back() == "quit") quitFrame = frame;
    }
    EXPECT_EQ(began, 15);
    EXPECT_EQ(moved, 18);
    // Resting frames are those between the reported phases: 16 and 17, then 19 to 29, so 2 + 11 =
    // 13.
    EXPECT_EQ(stationary, (18 - 15 - 1) + (30 - 18 - 1));
    EXPECT_EQ(ended, 30);
    EXPECT_EQ(upDown, 30);
    EXPECT_EQ(upUp, 45);
    // Held from frame 30 to 44; in frame 45 the key is reported as up and no longer as held.
    EXPECT_EQ(upHeld, 15);
    EXPECT_EQ(pauseFrame, 60);
    EXPECT_EQ(quitFrame, 90);
    EXPECT_THAT(handler.log, ElementsAre("pause", "click BtGo", "resume", "quit"));
}

}  // namespace
}  // namespace rc
