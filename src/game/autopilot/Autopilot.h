// The autopilot: plays story missions headless through the player's own controls and reports how it went.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/input/ScriptInput.h"
#include "game/autopilot/Driver.h"
#include "game/autopilot/RoadNetwork.h"
#include "game/autopilot/Tactics.h"
#include "game/autopilot/TrafficWatch.h"

namespace rc::autopilot {

struct Options {
    std::vector<int> missions;      // mission Ids to play, in order
    std::filesystem::path report;   // "<report>.json" and "<report>.md"; empty: no report
    int attempts = 3;               // tries per mission before it counts as lost
    double timeLimit = 600;         // simulated seconds per attempt
    bool quitWhenDone = true;
    double playUntil = 0;           // > 0: start the list again until this much simulated time has passed
};

struct MissionResult {
    int id = 0;
    std::string title;
    std::string result;  // "won", "lost", "timeout"
    int stars = 0;
    std::string score;   // as the win dialog shows it
    int attempts = 0;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
};

// An input backend: each Pump reads the scene as a player sees it (HUD arrow, lit gate, the car
// to follow, the dialogs) and answers with axis values, the brake key and button clicks. Clicks
// and the one command (placing the car at a marker, which the game's respawn does) go through
// the handler, the same path a script's go, so a recording of the run replays it.
class Autopilot final : public InputBackend {
public:
    Autopilot(Options options, RoadNetwork roads, ScriptHandler* handler);

    void Pump(double unscaledTime, InputSink& sink) override;

    bool done() const { return done_; }
    const std::vector<MissionResult>& results() const { return results_; }
    // Writes the report files now (also done after every mission).
    void WriteReport() const;
    // The report's table as Markdown, with its totals line, and as the JSON document written.
    std::string ReportMarkdown() const;
    nlohmann::json ReportJson() const;

private:
    enum class Phase { Arrive, ToMarker, Loading, Playing, Finished };

    void Drive(const Aim& aim, InputSink& sink, float dt);
    void Send(InputSink& sink, const DriveCommand& cmd);
    // A button counts as seen once it has shown for a player's reaction time.
    bool Ready(const char* button, double now);
    bool Click(const char* button, double now);
    void StartNext();
    void BeginAttempt(double now);
    void Finish(const std::string& result, double now);
    bool CarView(autopilot::CarView& out) const;
    // With `limitsKmh`, the posted limit of the way to each point (see RoadNetwork::Route).
    std::vector<Vector3> PlanPath(const Aim& aim, const autopilot::CarView& car, std::vector<float>* limitsKmh = nullptr);

    Options options_;
    RoadNetwork roads_;
    ScriptHandler* handler_;
    Driver driver_;
    TrafficWatch traffic_;
    std::unique_ptr<Tactic> tactic_;
    std::vector<MissionResult> results_;
    size_t next_ = 0;          // index into options_.missions
    int current_ = 0;          // mission being played, 0 between missions
    Phase phase_ = Phase::Arrive;
    int attempts_ = 0;
    double last_ = -1;
    double phaseSince_ = 0;
    double missionStart_ = 0;
    double attemptStart_ = 0;
    std::chrono::steady_clock::time_point wallStart_;
    double tappedAt_ = -100;   // last tap on the screen to skip an intro
    bool tapReleased_ = true;
    double buttonSeen_ = -1;   // when the button about to be pressed appeared
    std::string buttonName_;
    Vector3 plannedTo_;
    double plannedAt_ = -100;
    DriveCommand sent_;
    bool sentAny_ = false;
    bool done_ = false;
};

// Runs a command sent by the autopilot (or a replay of it): "respawn" with a mission Id places the
// car at that marker's respawn point the way the game's own respawn does. False for unknown commands.
bool RunCommand(std::string_view name, int arg);

}  // namespace rc::autopilot
