#include "app/Game.h"

#include <csignal>
#include <system_error>

#include "app/StateDump.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UI.h"
#include "world/World.h"

namespace rc {

namespace {

// Set from a signal handler: the main loop finishes its frame, saves and leaves.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int) { gStopSignal = 1; }

}  // namespace

Game::Game(Options options) : options_(std::move(options)) {}

Game::~Game() { Shutdown(); }

bool Game::Init(std::string& error) {
    LogLevel level = LogLevel::Warning;
    Log::ParseLevel(options_.logLevel, level);
    Log::SetLevel(level);

    if (!options_.script.empty()) {
        auto script = Script::Load(options_.script.string(), error);
        if (!script) return false;
        script_ = std::make_unique<ScriptInput>(std::move(*script), this);
    }

    Application::platform = options_.platform == "android" ? RuntimePlatform::Android : RuntimePlatform::Desktop;
    Application::persistentDataPath = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(Application::persistentDataPath, ec);
    if (ec) Log::Warning("cannot create the data directory " + Application::persistentDataPath.string() + ": " + ec.message());
    {
        const std::filesystem::path settings =
            options_.settings.empty() ? Application::persistentDataPath / "settings.json" : options_.settings;
        std::string settingsError;
        Settings::Load(settings, settingsError);  // a bad file is logged and leaves the defaults
    }
    Screen::width = options_.screenWidth;
    Screen::height = options_.screenHeight;
    if (options_.dpi) Screen::dpi = *options_.dpi;
    Random::InitState(options_.seed);

    RegisterWorld();
    if (!SceneManager::Exists(options_.scene)) {
        error = "unknown scene '" + options_.scene + "' (Menu, Garage or FreeFlight)";
        return false;
    }

    // A store that cannot be opened leaves the game running on memory: progress is then lost at
    // exit, which the store has already logged.
    PlayerPrefs::Open(Application::persistentDataPath / "prefs.sqlite");

    runtime_ = std::make_unique<Runtime>();
    input_.SetBackend(script_.get());
    runtime_->AddSystem(&input_);
    runtime_->AddSystem(&uiInput_);
    runtime_->AddSystem(&gui_);
    SceneManager::LoadSceneNow(options_.scene);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    return true;
}

bool Game::LimitReached() const {
    if (options_.frames) return runtime_->frameCount() >= *options_.frames;
    // A frame clock summed from 1/30 s steps falls a hair short of the exact total.
    if (options_.seconds) return Time::unscaledTimeD + 1e-6 >= *options_.seconds;
    return false;
}

int Game::Run() {
    const float dt = static_cast<float>(options_.dt);
    while (!quit_ && !gStopSignal && !Application::quitRequested && !LimitReached()) runtime_->Frame(dt);
    Shutdown();
    return 0;
}

void Game::Shutdown() {
    if (shutDown_ || !runtime_) return;
    shutDown_ = true;
    runtime_->ApplicationQuit();
    PlayerPrefs::Save();
    if (!options_.dumpState.empty()) OnDump(options_.dumpState.string());
    runtime_.reset();
    PlayerPrefs::Close();
}

void Game::OnClick(std::string_view name) {
    if (ui::Button* b = ui::UISystem::FindButton(name)) {
        b->Press();
        return;
    }
    Log::Warning("script: no visible button on '" + std::string(name) + "'");
}

void Game::OnPause(bool paused) {
    Application::isPaused = paused;
    runtime_->ApplicationPause(paused);
}

void Game::OnDump(std::string_view path) {
    std::string error;
    if (!WriteStateDump(std::filesystem::path(path), error)) Log::Error("state dump: " + error);
}

void Game::OnQuit() { quit_ = true; }

}  // namespace rc
