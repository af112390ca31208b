#include "app/Game.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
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
#include "packages/ads/Reachability.h"
#include "world/World.h"

namespace rc {

namespace {

constexpr const char* kVersion = RC_VERSION;
constexpr const char* kReplayFormat = "ridgecrawl-replay";

// Set from a signal handler: the main loop finishes its frame, saves and leaves.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int) { gStopSignal = 1; }

// A figure of this process from the kernel ("VmRSS:", "VmHWM:"), in kB; -1 where there is none.
long StatusKb(const char* key) {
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

// The story missions without a saved star, in order.
std::vector<int> MissionsNotWon() {
    std::vector<int> ids;
    for (int id = 1; id <= 20; ++id)
        if (PlayerPrefs::GetInt("mission_" + std::to_string(id), 0) == 0) ids.push_back(id);
    return ids;
}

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
    // What the renderer submitted each frame: draw calls, triangles, mesh renderers drawn.
    std::vector<int64_t> drawCalls, triangles, visibleObjects;

    void Frame(Clock::time_point start) {
        const RenderStats rs = RenderSystem::LastFrameStats();
        drawCalls.push_back(rs.drawCalls);
        triangles.push_back(rs.triangles);
        visibleObjects.push_back(rs.visibleObjects);
        const Clock::time_point end = Clock::now();
        if (workMs.empty()) {
            firstFrameSeconds = std::chrono::duration<double>(end - created).count();
            if (launched > 1) firstFrameSinceLaunch = std::chrono::duration<double>(end.time_since_epoch()).count() - launched;
        }
        workMs.push_back(std::chrono::duration<float, std::milli>(end - start).count());
    }
    void Print() {
        if (!on) return;
        const double run = std::chrono::duration<double>(Clock::now() - created).count();
        std::vector<float> sorted = workMs;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&sorted](double q) {
            return sorted.empty() ? 0.0 : static_cast<double>(sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))]);
        };
        auto median = [](std::vector<int64_t> v) -> long long {
            if (v.empty()) return 0;
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        double sum = 0;
        for (float ms : workMs) sum += ms;
        std::fprintf(stderr,
                     "{\"frame_report\": {\"frames\": %zu, \"first_frame_s\": %.4f, \"first_frame_since_launch_s\": %.4f, \"run_s\": %.4f, \"work_ms_mean\": %.3f, "
                     "\"work_ms_p50\": %.3f, \"work_ms_p99\": %.3f, \"draw_calls_p50\": %lld, \"triangles_p50\": %lld, "
                     "\"visible_objects_p50\": %lld, \"vmrss_kb\": %ld, \"vmhwm_kb\": %ld}}\n",
                     workMs.size(), firstFrameSeconds, firstFrameSinceLaunch, run, workMs.empty() ? 0.0 : sum / static_cast<double>(workMs.size()),
                     at(0.5), at(0.99), median(drawCalls), median(triangles), median(visibleObjects), StatusKb("VmRSS:"),
                     StatusKb("VmHWM:"));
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

    if (!options_.replay.empty() && !LoadReplay(error)) return false;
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
    // The missions are played in the world.
    if (options_.autopilot) options_.scene = "FreeFlight";
    if (!SceneManager::Exists(options_.scene)) {
        error = "unknown scene '" + options_.scene + "' (Menu, Garage or FreeFlight)";
        return false;
    }

    // A store that cannot be opened leaves the game running on memory: progress is then lost at
    // exit, which the store has already logged.
    PlayerPrefs::Open(Application::persistentDataPath / "prefs.sqlite");

    Http::SetDefault(&http_);
    // The autopilot's runs stay off the network: a mission must play out the same wherever it
    // runs, not with whatever a server happens to send (advert data draws on the game's random
    // numbers) or however long it takes to fail. Other headless runs keep it, for tests against
    // a local server, unless the settings say "services.offline".
    const bool offline = options_.autopilot || Settings::GetBool("services.offline", false);
    http_.SetOffline(offline);
    Reachability::reachable = !offline;
    runtime_ = std::make_unique<Runtime>();
    if (!options_.headless) OpenFrontEnd();
    inputs_.device = frontEnd_ ? &frontEnd_->input() : nullptr;
    inputs_.script = script_.get();
    if (options_.autopilot) StartAutopilot();
    if (!options_.stats.empty()) {
        stats_ = std::make_unique<std::ofstream>(options_.stats, std::ios::trunc);
        if (!*stats_) {
            error = options_.stats.string() + ": cannot write the statistics";
            return false;
        }
        *stats_ << "simulated_s,wall_s,rss_kb,objects,components,timed_calls,routines,frames\n";
        statsStart_ = std::chrono::steady_clock::now();
    }
    if (!options_.record.empty()) {
        recorder_ = std::make_unique<RecordingSink>(Input::sink(), recorded_);
        inputs_.recording = recorder_.get();
    }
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
        Application::isBatchMode = true;
    }
    render->driveGUI = false;
    runtime_->AddSystem(render);
    runtime_->AddSystem(&gui_);
    audio_ = std::make_unique<AudioSystem>(frontEnd_ ? AudioBackendKind::Device : AudioBackendKind::Null);
    runtime_->AddSystem(audio_.get());
    Application::fixedRandomSeed = options_.headless || options_.autopilot || !options_.record.empty() || !options_.replay.empty();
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
    // Without a display SDL would still find a driver of some kind (a console, an off-screen
    // surface) and the game would run in a window nobody can see; an explicit SDL_VIDEODRIVER
    // (the off-screen screenshot tests) is taken at its word.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        error = "no display: DISPLAY is not set";
    else
        frontEnd_ = FrontEnd::Open(fo, *runtime_, error);
    if (frontEnd_) return;
    // No display (a server, a CI machine): the same game runs headless instead of failing. Unless
    // the command line asked for something else, the autopilot shows what the game does by playing
    // the first mission not won yet, and its report is printed at the end.
    options_.headless = true;
    const bool demo = !options_.autopilot && options_.script.empty() && options_.replay.empty() && !options_.frames &&
                      !options_.seconds;
    if (demo) {
        const std::vector<int> notWon = MissionsNotWon();
        const int mission = notWon.empty() ? 1 : notWon.front();
        options_.autopilot = true;
        options_.missions = {mission};
        options_.scene = "FreeFlight";
        demo_ = true;
        std::fprintf(stderr, "ridgecrawl: cannot open a window (%s); the autopilot plays mission %d headless instead\n",
                     error.c_str(), mission);
        return;
    }
    std::fprintf(stderr, "ridgecrawl: cannot open a window (%s); running headless\n", error.c_str());
    if (!options_.frames && !options_.seconds) options_.seconds = 10.0;
    if (options_.dumpState.empty()) options_.dumpState = "-";
}

void Game::StartAutopilot() {
    autopilot::Options ao;
    ao.missions = options_.missions;
    // On its own, the autopilot plays what the player has not won yet.
    if (ao.missions.empty()) ao.missions = MissionsNotWon();
    ao.playUntil = options_.soak;
    if (options_.soak > 0 && !options_.frames && !options_.seconds) options_.seconds = options_.soak;
    ao.report = options_.report.empty() ? Application::persistentDataPath / "autopilot-report" : options_.report;
    autopilot_ = std::make_unique<autopilot::Autopilot>(std::move(ao), AutopilotRoads(), this);
    inputs_.autopilot = autopilot_.get();
}

bool Game::LoadReplay(std::string& error) {
    const std::string path = options_.replay.string();
    std::ifstream in(options_.replay, std::ios::binary);
    std::ostringstream text;
    if (!(in && text << in.rdbuf())) {
        error = path + ": cannot read the replay";
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != kReplayFormat) {
        error = path + ": not a replay file";
        return false;
    }
    const std::string version = doc.value("version", "");
    if (version != kVersion) {
        error = path + ": recorded by version " + (version.empty() ? "unknown" : version) + ", this is version " +
                kVersion + "; replays play back only on the version that recorded them";
        return false;
    }
    try {
        options_.seed = doc.at("seed").get<uint64_t>();
        options_.dt = doc.at("dt").get<double>();
        options_.scene = doc.at("scene").get<std::string>();
        options_.platform = doc.at("platform").get<std::string>();
        options_.screenWidth = doc.at("screen").at(0).get<int>();
        options_.screenHeight = doc.at("screen").at(1).get<int>();
        if (doc.contains("dpi")) options_.dpi = doc.at("dpi").get<float>();
        options_.frames = doc.at("frames").get<long>();
        options_.seconds.reset();
        if (doc.contains("frame_steps")) replaySteps_ = doc.at("frame_steps").get<std::vector<double>>();
    } catch (const nlohmann::json::exception& e) {
        error = path + ": bad replay header: " + e.what();
        return false;
    }
    if (!(options_.dt > 0 && options_.dt <= 1) || *options_.frames < 0 ||
        (!replaySteps_.empty() && replaySteps_.size() != static_cast<size_t>(*options_.frames))) {
        error = path + ": bad replay header";
        return false;
    }
    auto script = Script::FromJson(doc.value("events", nlohmann::json::array()), error);
    if (!script) {
        error = path + ": " + error;
        return false;
    }
    script_ = std::make_unique<ScriptInput>(std::move(*script), this);
    return true;
}

void Game::SaveRecording() {
    if (options_.record.empty() || !runtime_) return;
    nlohmann::json doc{{"format", kReplayFormat},
                       {"version", kVersion},
                       {"seed", options_.seed},
                       {"dt", options_.dt},
                       {"scene", options_.scene},
                       {"platform", options_.platform},
                       {"screen", {options_.screenWidth, options_.screenHeight}},
                       {"frames", runtime_->frameCount()},
                       {"events", Script{recorded_}.ToJson()}};
    if (options_.dpi) doc["dpi"] = *options_.dpi;
    if (frontEnd_) doc["frame_steps"] = frameSteps_;
    const std::filesystem::path tmp = options_.record.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << doc.dump() << "\n";
        if (!out) {
            Log::Error("cannot write the recording " + options_.record.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, options_.record, ec);
    if (ec) Log::Error("cannot write the recording " + options_.record.string() + ": " + ec.message());
}

void Game::WriteStats() {
    *stats_ << Time::unscaledTimeD << ',' << std::chrono::duration<double>(std::chrono::steady_clock::now() - statsStart_).count() << ','
            << StatusKb("VmRSS:") << ',' << runtime_->objects().size() << ',' << runtime_->componentCount() << ','
            << runtime_->invokeCount() << ',' << runtime_->routineCount() << ',' << runtime_->frameCount() << '\n';
    stats_->flush();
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
        if (stats_ && Time::unscaledTimeD >= nextStats_) {
            WriteStats();
            nextStats_ += 60.0;
        }
        if (!frontEnd_ || !options_.replay.empty()) {
            // Headless and in replays the frame time is fixed (or the recorded one), so runs repeat
            // exactly; a replay in a window is still paced to real time below.
            const size_t frame = static_cast<size_t>(runtime_->frameCount());
            const double dt = frame < replaySteps_.size() ? replaySteps_[frame] : options_.dt;
            const auto start = Clock::now();
            runtime_->Frame(static_cast<float>(dt));
            if (gFrameReport.on) gFrameReport.Frame(start);
            if (frontEnd_) {
                std::this_thread::sleep_until(last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt)));
                last = Clock::now();
                frontEnd_->Present();
            }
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
        if (!options_.record.empty()) frameSteps_.push_back(dt);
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
    SaveRecording();
    if (autopilot_) {
        autopilot_->WriteReport();
        if (demo_) std::fputs(autopilot_->ReportMarkdown().c_str(), stdout);
    }
    if (!options_.dumpState.empty()) OnDump(options_.dumpState.string());
    physics_.reset();
    runtime_.reset();
    audio_.reset();
    frontEnd_.reset();
    PlayerPrefs::Close();
}

void Game::OnCommand(std::string_view name, int arg) {
    if (recorder_) {
        ScriptEvent ev;
        ev.action = ScriptEvent::Action::Command;
        ev.name = std::string(name);
        ev.arg = arg;
        recorder_->Record(std::move(ev));
    }
    if (!autopilot::RunCommand(name, arg)) Log::Warning("command '" + std::string(name) + "' did nothing here");
}

void Game::OnClick(std::string_view name) {
    if (recorder_) {
        ScriptEvent ev;
        ev.action = ScriptEvent::Action::Click;
        ev.name = std::string(name);
        recorder_->Record(std::move(ev));
    }
    if (ui::Button* b = ui::UISystem::FindButton(name)) {
        b->Press();
        return;
    }
    Log::Warning("script: no visible button on '" + std::string(name) + "'");
}

void Game::OnPause(bool paused) {
    if (recorder_) {
        ScriptEvent ev;
        ev.action = ScriptEvent::Action::Pause;
        ev.down = paused;
        recorder_->Record(std::move(ev));
    }
    Application::isPaused = paused;
    runtime_->ApplicationPause(paused);
}

void Game::OnDump(std::string_view path) {
    std::string error;
    if (!WriteStateDump(std::filesystem::path(path), error)) Log::Error("state dump: " + error);
}

void Game::OnQuit() { quit_ = true; }

}  // namespace rc
