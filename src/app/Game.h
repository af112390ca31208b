// The game process: sets the engine up from the command line, runs frames, shuts down cleanly.
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/FrontEnd.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/gui/GUISystem.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptInput.h"
#include "engine/net/Http.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UIInput.h"
#include "game/autopilot/Autopilot.h"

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

    bool headless() const { return !frontEnd_; }

    // Script actions that are not input.
    void OnClick(std::string_view name) override;
    void OnPause(bool paused) override;
    void OnDump(std::string_view path) override;
    void OnQuit() override;
    void OnCommand(std::string_view name, int arg) override;

private:
    // A script drives the game while the window's own events (close, resize) still arrive.
    // The autopilot drives after both, and a recording hears all three.
    class BothInputs final : public InputBackend {
    public:
        InputBackend* device = nullptr;
        InputBackend* script = nullptr;
        InputBackend* autopilot = nullptr;
        RecordingSink* recording = nullptr;
        void Pump(double unscaledTime, InputSink& sink) override {
            InputSink& to = recording ? *recording : sink;
            if (recording) recording->SetTime(unscaledTime);
            if (device) device->Pump(unscaledTime, to);
            if (script) script->Pump(unscaledTime, to);
            if (autopilot) autopilot->Pump(unscaledTime, to);
        }
    };

    // Reads a recorded run into the options and the script; false with a message when refused.
    bool LoadReplay(std::string& error);
    void StartAutopilot();
    void SaveRecording();
    void WriteStats();

    bool LimitReached() const;
    void OpenFrontEnd();
    void Shutdown();

    Options options_;
    // Systems are declared before the runtime so that they outlive it: it tells them about every
    // object it destroys on the way out. The physics world is the exception: it leaves first.
    InputSystem input_;
    ui::UIInputSystem uiInput_;
    GUISystem gui_;
    BothInputs inputs_;
    // The one HTTP client of the run (services, statistics ping), shared instead of one each.
    Http http_;
    std::unique_ptr<FrontEnd> frontEnd_;
    std::unique_ptr<RenderSystem> nullRender_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<ScriptInput> script_;
    std::unique_ptr<autopilot::Autopilot> autopilot_;
    // Recording: every input event and non-input action, and each frame's time step.
    std::vector<ScriptEvent> recorded_;
    std::unique_ptr<RecordingSink> recorder_;
    std::vector<double> frameSteps_;
    // Replaying a run recorded with a window: the frames' own time steps.
    std::vector<double> replaySteps_;
    std::unique_ptr<std::ofstream> stats_;
    double nextStats_ = 0;
    std::chrono::steady_clock::time_point statsStart_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<PhysicsWorld> physics_;
    bool quit_ = false;
    bool demo_ = false;  // no window could be opened: the autopilot's demonstration runs instead
    bool shutDown_ = false;
};

}  // namespace rc
