#include "app/Game.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <system_error>
#include <vector>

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

// With RIDGECRAWL_FRAME_REPORT set, one JSON line on stderr at exit for the benchmark scripts:
// start-up and frame times (a frame's work: the frame and its presentation, not the wait for the
// target frame rate) and resident memory. Off, it costs one flag test a frame. A launcher may set
// it to the monotonic clock's seconds as it started the process, to count the start-up from there.
struct FrameReport {
    using Clock = std::chrono::steady_clock;
    const char* env = std::getenv("RIDGECRAWL_FRAME_REPORT");
    bool on = env != nullptr;
    double launched = env ? std::strtod(env, nullptr) : 0;  // steady_clock is CLOCK_MONOTONIC here
    Clock::time_point created = Clock::now();
    double firstFrameSeconds = 0, firstFrameSinceLaunch = -1;
    std::vector<float> workMs;

    void Frame(Clock::time_point start) {
        const Clock::time_point end = Clock::now();
        if (workMs.empty()) {
            firstFrameSeconds = std::chrono::duration<double>(end - created).count();
            if (launched > 1) firstFrameSinceLaunch = std::chrono::duration<double>(end.time_since_epoch()).count() - launched;
        }
        workMs.push_back(std::chrono::duration<float, std::milli>(end - start).count());
    }
    static long StatusKb(const char* key) {
        std::ifstream status("/proc/self/status");
        std::string k;
        while (status >> k) {
            if (k == key) {
                long kb = 0;
                status >> kb;
                return kb;
            }
            status.ignore(1 << 12, '\n');
        }
        return -1;
    }
    void Print() {
        if (!on) return;
        const double run = std::chrono::duration<double>(Clock::now() - created).count();
        std::vector<float> sorted = workMs;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&sorted](double q) {
            return sorted.empty() ? 0.0 : static_cast<double>(sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))]);
        };
        double sum = 0;
        for (float ms : workMs) sum += ms;
        std::fprintf(stderr,
                     "{\"frame_report\": {\"frames\": %zu, \"first_frame_s\": %.4f, \"first_frame_since_launch_s\": %.4f, \"run_s\": %.4f, \"work_ms_mean\": %.3f, "
                     "\"work_ms_p50\": %.3f, \"work_ms_p99\": %.3f, \"vmrss_kb\": %ld, \"vmhwm_kb\": %ld}}\n",
                     workMs.size(), firstFrameSeconds, firstFrameSinceLaunch, run, workMs.empty() ? 0.0 : sum / static_cast<double>(workMs.size()),
                     at(0.5), at(0.99), StatusKb("VmRSS:"), StatusKb("VmHWM:"));
        on = false;
    }
};
FrameReport gFrameReport;

}  // namespace

Game::Game(Options options) : options_(std::move(options)) { gFrameReport.created = FrameReport::Clock::now(); }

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

    Http::SetDefault(&http_);
    runtime_ = std::make_unique<Runtime>();
    if (!options_.headless) OpenFrontEnd();
    inputs_.device = frontEnd_ ? &frontEnd_->input() : nullptr;
    inputs_.script = script_.get();
    input_.SetBackend(&inputs_);
    runtime_->AddSystem(&input_);
    runtime_->AddSystem(&uiInput_);
    physics_ = std::make_unique<PhysicsWorld>(runtime_.get());
    // The renderer draws the GUI pass that GUISystem records; it is added first so that its end
    // of the pass (drawing) comes after GUISystem's (recording), systems ending in reverse order.
    RenderSystem* render = nullptr;
    if (frontEnd_) {
        render = &frontEnd_->render();
    } else {
        nullRender_ = std::make_unique<RenderSystem>();
        render = nullRender_.get();
    }
    render->driveGUI = false;
    runtime_->AddSystem(render);
    runtime_->AddSystem(&gui_);
    audio_ = std::make_unique<AudioSystem>(frontEnd_ ? AudioBackendKind::Device : AudioBackendKind::Null);
    runtime_->AddSystem(audio_.get());
    SceneManager::LoadSceneNow(options_.scene);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    return true;
}

void Game::OpenFrontEnd() {
    FrontEndOptions fo;
    fo.width = options_.screenWidth;
    fo.height = options_.screenHeight;
    fo.fullscreen = options_.fullscreen;
    fo.touchMode = Application::platform == RuntimePlatform::Android;
    fo.screenshotDir = Application::persistentDataPath;
    std::string error;
    frontEnd_ = FrontEnd::Open(fo, *runtime_, error);
    if (frontEnd_) return;
    // No display (a server, a CI machine): the same game runs headless instead of failing.
    std::fprintf(stderr, "ridgecrawl: cannot open a window (%s); running headless\n", error.c_str());
    options_.headless = true;
    if (!options_.frames && !options_.seconds) options_.seconds = 10.0;
    if (options_.dumpState.empty()) options_.dumpState = "-";
}

bool Game::LimitReached() const {
    if (options_.frames) return runtime_->frameCount() >= *options_.frames;
    // A frame clock summed from 1/30 s steps falls a hair short of the exact total.
    if (options_.seconds) return Time::unscaledTimeD + 1e-6 >= *options_.seconds;
    return false;
}

int Game::Run() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!quit_ && !gStopSignal && !Application::quitRequested && !LimitReached()) {
        if (!frontEnd_) {
            const auto start = Clock::now();
            runtime_->Frame(static_cast<float>(options_.dt));
            if (gFrameReport.on) gFrameReport.Frame(start);
            continue;
        }
        // Real time on the desktop, held to the target frame rate.
        if (Application::targetFrameRate > 0) {
            const auto next = last + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(1.0 / Application::targetFrameRate));
            std::this_thread::sleep_until(next);
        }
        const auto now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        runtime_->Frame(dt);
        if (!options_.screenshot.empty() && LimitReached()) {
            std::string error;
            if (!frontEnd_->SaveScreenshot(options_.screenshot, &error)) {
                std::fprintf(stderr, "ridgecrawl: screenshot: %s\n", error.c_str());
                Shutdown();
                return 1;
            }
        }
        frontEnd_->Present();
        if (gFrameReport.on) gFrameReport.Frame(now);
    }
    Shutdown();
    return 0;
}

void Game::Shutdown() {
    if (shutDown_ || !runtime_) return;
    shutDown_ = true;
    gFrameReport.Print();  // memory as the game stood, before anything is freed
    runtime_->ApplicationQuit();
    PlayerPrefs::Save();
    if (!options_.dumpState.empty()) OnDump(options_.dumpState.string());
    physics_.reset();
    runtime_.reset();
    audio_.reset();
    frontEnd_.reset();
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
