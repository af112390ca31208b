// The game process: sets the engine up from the command line, runs frames, shuts down cleanly.
#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "engine/core/Runtime.h"
#include "engine/gui/GUISystem.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptInput.h"
#include "engine/ui/UIInput.h"

namespace rc {

class Game final : public ScriptHandler {
public:
    explicit Game(Options options);
    ~Game() override;

    // Everything that can be refused before the first frame (an unreadable or bad script, an
    // unknown scene). False with a message for the user; the process then exits with status 2.
    bool Init(std::string& error);
    // Runs until the frame or time limit, a script's quit, Application::Quit or a signal.
    // Returns the process exit status.
    int Run();

    // Script actions that are not input.
    void OnClick(std::string_view name) override;
    void OnPause(bool paused) override;
    void OnDump(std::string_view path) override;
    void OnQuit() override;

private:
    bool LimitReached() const;
    void Shutdown();

    Options options_;
    // Systems are declared before the runtime so that they outlive it: it tells them about every
    // object it destroys on the way out.
    InputSystem input_;
    ui::UIInputSystem uiInput_;
    GUISystem gui_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<ScriptInput> script_;
    bool quit_ = false;
    bool shutDown_ = false;
};

}  // namespace rc
