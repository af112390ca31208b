// Script files come from users and tools: any byte string must be refused cleanly or parse into
// a script whose events keep the promises ScriptInput relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/Input.h"
#include "engine/input/ScriptInput.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    __builtin_printf("script_parse: %s\n", what);
    std::abort();
}

// Records what ScriptInput hands over so the replay itself is exercised too.
class CountingHandler final : public rc::ScriptHandler {
public:
    void OnClick(std::string_view name) override {
        if (name.empty()) Fail("click with an empty name");
    }
    void OnPause(bool) override {}
    void OnDump(std::string_view path) override {
        if (path.empty()) Fail("dump with an empty path");
    }
    void OnQuit() override { ++quits; }
    int quits = 0;
};

class NullSink final : public rc::InputSink {
public:
    void KeyEvent(rc::Key key, bool) override {
        if (key >= rc::Key::Count) Fail("key out of range");
    }
    void MouseButton(int button, bool, rc::Vector2 pos) override {
        if (button < 0 || button >= rc::Input::kMouseButtons) Fail("mouse button out of range");
        MouseMove(pos);
    }
    void MouseMove(rc::Vector2 pos) override {
        if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) Fail("non-finite mouse position");
    }
    void TouchEvent(int id, rc::TouchPhase, rc::Vector2 pos) override {
        if (id < 0) Fail("negative touch id");
        MouseMove(pos);
    }
    void Acceleration(rc::Vector3 g) override {
        if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) Fail("non-finite acceleration");
    }
    void SetVirtualAxis(std::string_view, float) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<rc::Script> script = rc::Script::Parse(text, error);
    if (!script) {
        if (error.empty()) Fail("refused without a message");
        if (error.rfind("script ", 0) != 0) Fail("message does not start with 'script '");
        return 0;
    }
    if (!error.empty()) Fail("accepted with an error message");
    double last = 0;
    for (const rc::ScriptEvent& ev : script->events) {
        if (!std::isfinite(ev.at) || ev.at < 0) Fail("event time not a finite number from 0");
        if (ev.at < last) Fail("event times decrease");
        last = ev.at;
    }
    CountingHandler handler;
    NullSink sink;
    rc::ScriptInput input(std::move(*script), &handler);
    // Two pumps: one part way, one past the end, so both the partial and the full replay run.
    input.Pump(last / 2, sink);
    input.Pump(last + 1, sink);
    if (!input.finished()) Fail("events left after the last time");
    if (handler.quits > 1) Fail("more than one quit delivered");
    return 0;
}
