/*
 * Plays a list of missions by reading the game's current step at every Pump and answering with
 * axis values, keys and button clicks. Pump deals with pop-ups and dialogs first; in play it asks
 * the tactic for an Aim, Drive turns that into a path and a speed cap for driver_, and Send passes
 * on what changed. BeginAttempt starts the clocks and Finish reads them, so a result's times need
 * an attempt to have begun. phase_ records how far the current mission has got, and setting
 * plannedAt_ to -100 forces a new route.
 */
#include "game/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/UI.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/missions/ManageMission.h"
#include "game/missions/StartMission.h"
#include "game/missions/WinGui.h"
#include "game/missions/Write.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/MyPlayerManager.h"

namespace rc::autopilot {

namespace {

// How long a player takes to press a button once it shows.
constexpr double kReaction = 0.6;
// Time to get into a marker before placing the car there again.
constexpr double kMarkerTimeout = 40.0;

// Where a player taps to skip an intro: the middle of the screen, away from the buttons.
Vector2 TapPoint() { return {static_cast<float>(Screen::width) * 0.5f, static_cast<float>(Screen::height) * 0.5f}; }

// Looked up by name at each call and not cached, so no pointer is carried from one frame to the
// next; null when the object is absent.
ManageMission* Manager() {
    GameObject* missions = GameObject::Find("Missions");
    return missions ? missions->GetComponent<ManageMission>() : nullptr;
}

StartMission* Marker(int id) {
    ManageMission* mm = Manager();
    if (!mm) return nullptr;
    for (const Ref<StartMission>& m : mm->allMission)
        if (m && m->ID == id) return m.get();
    return nullptr;
}

std::string Title(int id) {
    for (const auto& m : Config::AllMissions)
        if (m && m->Id == id) return m->line1;
    return "Mission " + std::to_string(id);
}

// Prefers the text on the win dialog and falls back to the configured score when the dialog, its
// label or the text is missing.
std::string ShownScore() {
    GameObject* box = GameObject::Find("WinBox");
    WinGui* win = box ? box->GetComponentInChildren<WinGui>(true) : nullptr;
    if (win && win->myScore && !win->myScore->text.empty()) return win->myScore->text;
    return Config::winScore;
}

}  // namespace

// Also false when there is no mission manager or no marker with the given Id, in which case
// nothing has been changed.
bool RunCommand(std::string_view name, int arg) {
    ManageMission* mm = Manager();
    if (!mm) return false;
    if (name == "respawn") {
        StartMission* m = Marker(arg);
        if (!m) return false;
        mm->SpawnCar(m, false);
        return true;
    }
    if (name == "abort") {
        mm->onClickAbortMission();
        return true;
    }
    return false;
}

// The handler is not owned and may be null: clicks and commands then go nowhere, while the
// autopilot's own state still moves on.
Autopilot::Autopilot(Options options, RoadNetwork roads, ScriptHandler* handler)
    : options_(std::move(options)), roads_(std::move(roads)), handler_(handler) {
}

// Leaves `out` untouched when there is no car. A car without a body reads as standing still.
bool Autopilot::CarView(autopilot::CarView& out) const {
    MyPlayerManager* player = Config::MyPlayer.get();
    CarPhysics* car = player ? player->carPhysics.get() : nullptr;
    if (!car) return false;
    const Transform& t = *car->transform();
    out.position = t.position();
    out.forward = t.forward();
    out.up = t.up();
    out.velocity = car->body() ? car->body()->velocity() : Vector3{};
    // Signed speed along the nose: forward (0,0,1) with velocity (3,0,-5) gives -5, which is how
    // the driver tells rolling backwards from driving on.
    out.speed = Vector3::Dot(out.velocity, out.forward);
    return true;
}

bool Autopilot::Ready(const char* button, double now) {
    if (!ui::UISystem::FindButton(button)) return false;
    // One name and one time serve all buttons, so asking about a different visible button starts
    // the reaction time again.
    if (buttonName_ != button) {
        buttonName_ = button;
        buttonSeen_ = now;
    }
    return now - buttonSeen_ >= kReaction;
}

bool Autopilot::Click(const char* button, double now) {
    if (!Ready(button, now)) return false;
    // Forgetting the name makes a button that is still showing after the click wait a full
    // reaction time before it is pressed again.
    buttonName_.clear();
    if (handler_) handler_->OnClick(button);
    return true;
}

void Autopilot::Send(InputSink& sink, const DriveCommand& cmd) {
    // Only changes are sent: the input layer holds an axis until it is set again.
    const float steer = std::round(cmd.steer * 100.0f) / 100.0f;
    if (!sentAny_ || cmd.throttle != sent_.throttle) sink.SetVirtualAxis("Vertical", cmd.throttle);
    if (!sentAny_ || steer != sent_.steer) sink.SetVirtualAxis("Horizontal", steer);
    if (!sentAny_ || cmd.handbrake != sent_.handbrake) {
        // The first call sends no key release, since the key has not been pressed yet; a press is
        // sent at once.
        if (sentAny_ || cmd.handbrake) sink.KeyEvent(Key::Space, cmd.handbrake);
    }
    sent_ = cmd;
    // The rounded value is kept, because the next call compares rounded values: 0.123 then 0.121
    // both give 0.12 and send nothing.
    sent_.steer = steer;
    sentAny_ = true;
}

// An aim with a pass direction is crossed along it. For point (100,0,0) and direction (1,0,0) the
// path runs through x = 86, 100 and 130: the 14 m before it line the car up, and the 30 m beyond
// put the path's end, where the end speed applies, past the point.
std::vector<Vector3> Autopilot::PlanPath(const Aim& aim, const autopilot::CarView& car, std::vector<float>* limitsKmh) {
    const bool through = aim.passDirection.x != 0 || aim.passDirection.z != 0;
    const Vector3 approach = through ? aim.point - aim.passDirection * 14.0f : aim.point;
    std::vector<Vector3> path;
    std::vector<float> limits;
    if (aim.viaRoads && Flat(car.position, approach) > 60.0f)
        path = roads_.Route(car.position, car.forward, approach, &limits);
    else
        path = {car.position, approach};
    if (through) {
        path.push_back(aim.point);
        path.push_back(aim.point + aim.passDirection * 30.0f);
    }
    if (limitsKmh) {
        // The driver drops limits whose count differs from the path's, so the points added here
        // get 0, which leaves the style's own maxSpeed in force on those legs.
        limits.resize(path.size(), 0.0f);
        *limitsKmh = std::move(limits);
    }
    return path;
}

void Autopilot::Drive(const Aim& aim, InputSink& sink, float dt) {
    autopilot::CarView car;
    if (!CarView(car) || !aim.go) {
        DriveCommand stop;
        // Brakes only above 0.5 m/s and then lets go, because a held negative throttle would drive
        // the car backwards once it has stopped.
        stop.throttle = CarView(car) && car.speed > 0.5f ? -1.0f : 0.0f;
        Send(sink, stop);
        return;
    }
    if (aim.reverse) {
        DriveCommand back;
        back.throttle = -1;
        Send(sink, back);
        return;
    }
    if (!aim.path.empty()) {
        // A path supplied by the tactic is taken over at every call and skips the route planning
        // below.
        driver_.SetPath(aim.path);
    } else {
        // A goal that shifts by up to 12 m keeps its route; one that has moved 13 m since the last
        // plan gets a new one.
        const bool moving = Flat(aim.point, plannedTo_) > 12.0f;
        const bool near = Flat(car.position, aim.point) <= 60.0f;
        const bool direct = !aim.viaRoads || near;
        // The last metres of a road route stay on it: a straight line from there cuts the corners
        // of the blocks.
        const bool finishing =
            aim.viaRoads && near && !moving && driver_.path().size() > 2 && driver_.offPath() < 8.0f;
        // Setting a path restarts the driver's progress along it, so a road route is kept until
        // its goal moves, it is over 5 s old or the car is more than 18 m off it. A direct aim is
        // cheap to plan and is planned afresh at every call.
        if (!finishing && (direct || moving || last_ - plannedAt_ > 5.0 || driver_.offPath() > 18.0f)) {
            std::vector<float> limits;
            std::vector<Vector3> path = PlanPath(aim, car, &limits);
            driver_.SetPath(std::move(path), std::move(limits));
            plannedTo_ = aim.point;
            plannedAt_ = last_;
        }
    }
    DriveStyle style = aim.style;
    // When ramming, the path's end must not slow the car, so the driver ignores the end speed; the
    // traffic cap below is skipped too.
    if (aim.ram) style.keepEndSpeed = true;
    if (aim.mindTraffic && !aim.ram) {
        style.speedCap = std::min(style.speedCap, traffic_.Cap(car, driver_.path(), style.braking, dt));
        Vector3 standing;
        // At a crossing a car is more often waiting for its turn, so it gets longer.
        const float wait = roads_.NearJunction(standing, 20.0f) ? 5.0f : 2.5f;
        std::vector<Vector3> round;
        // A path that comes back unchanged means there is no way round, and the car stays on its
        // route behind the obstacle.
        if (aim.path.empty() && traffic_.StandingInTheWay(standing, wait) &&
            (round = PassOnTheLeft(driver_.path(), car.position, standing, roads_.NearJunction(standing, 9.0f))) !=
                driver_.path()) {
            // Round it on the other side of the street, as a driver would; the route is planned
            // again from beyond it.
            driver_.SetPath(std::move(round));
            char line[128];
            std::snprintf(line, sizeof line, "autopilot: passing a standing car at (%.0f %.0f)", standing.x, standing.z);
            Log::Debug(line);
            // Counts the detour as a fresh plan, so that age alone does not replace it for the
            // next 5 s.
            plannedAt_ = last_;
            traffic_.Passing(standing);
            style.speedCap = 4.0f;
        }
    }
    Send(sink, driver_.Step(car, style, dt));
}

// Called once per try, when its go button is pressed or when play is found to have begun without
// one. It drops what the last try left behind: the tactic, the driver's recovery state, the
// traffic memory and the planned route.
void Autopilot::BeginAttempt(double now) {
    ++attempts_;
    // A mission's clocks, game and wall alike, start at its go button: the drive to its marker and
    // the loading dialog are not part of it.
    if (attempts_ == 1) {
        missionStart_ = now;
        wallStart_ = std::chrono::steady_clock::now();
    }
    attemptStart_ = now;
    phase_ = Phase::Playing;
    tactic_ = MakeTactic(Config::currentMISSION ? Config::currentMISSION->Type : 0);
    driver_.ResetRecovery();
    traffic_.Reset();
    plannedAt_ = -100;
}

void Autopilot::StartNext() {
    // 0 stands for no mission left; Finish ends the run on it.
    current_ = next_ < options_.missions.size() ? options_.missions[next_] : 0;
    attempts_ = 0;
    phase_ = Phase::Arrive;
    tactic_.reset();
}

// Must run while the win dialog is still open, as the score is read from it, and before StartNext
// clears the attempt count.
void Autopilot::Finish(const std::string& result, double now) {
    MissionResult r;
    r.id = current_;
    r.title = Title(current_);
    r.result = result;
    r.attempts = attempts_;
    // Measured from the first attempt's start, so lost tries and the time between them are
    // included: tries of 100 s and 80 s with 20 s between them give 200.
    r.simulatedSeconds = now - missionStart_;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
    if (result == "won") {
        r.stars = Config::winNbStar;
        r.score = ShownScore();
    }
    results_.push_back(r);
    Log::Info("autopilot: mission " + std::to_string(r.id) + " " + result + " with " + std::to_string(r.stars) +
              " stars after " + std::to_string(r.attempts) + " attempts");
    // Written after each mission, so a run that is cut short leaves the results so far on disk.
    WriteReport();
    ++next_;
    // A soak run goes round the list again until its time is up.
    if (next_ >= options_.missions.size() && options_.playUntil > 0 && now < options_.playUntil) next_ = 0;
    StartNext();
    if (current_ == 0) {
        phase_ = Phase::Finished;
        done_ = true;
    }
}

void Autopilot::Pump(double now, InputSink& sink) {
    // last_ starts at -1, so the first call gets a step of 0 instead of a jump.
    const float dt = last_ < 0 ? 0.0f : static_cast<float>(now - last_);
    last_ = now;
    if (current_ == 0 && !done_) {
        if (next_ >= options_.missions.size()) {
            done_ = true;
        } else {
            StartNext();
        }
    }
    if (done_) {
        Send(sink, DriveCommand{});
        if (options_.quitWhenDone && phase_ != Phase::Arrive && handler_) {
            phase_ = Phase::Arrive;  // quit once
            handler_->OnQuit();
        }
        return;
    }

    // A tap lasts one frame.
    if (!tapReleased_ && now > tappedAt_) {
        sink.MouseButton(0, false, TapPoint());
        tapReleased_ = true;
    }

    // Pop-ups a player closes whatever they are doing.
    Click("BtPopupClose", now);
    // Refuelling is handled ahead of the switch and returns, so no mission logic runs while that
    // dialog is up.
    if (Config::Step == Config::stepRefuel) {
        Send(sink, DriveCommand{});
        Click("BtGoFUEL", now);
        return;
    }

    switch (Config::Step) {
        case Config::stepLoadingMission: {
            Send(sink, DriveCommand{});
            const bool ours = Config::currentMISSION && Config::currentMISSION->Id == current_;
            if (!ours) {
                // Not the mission we came for (the first start's tutorial): back out of it.
                if (ui::UISystem::FindButton("BtGo") && now - phaseSince_ > kReaction) {
                    sink.KeyEvent(Key::Escape, true);
                    sink.KeyEvent(Key::Escape, false);
                    // Setting the time 2 s ahead spaces the key presses: with the reaction time,
                    // the next Escape comes 2.6 s later at the earliest.
                    phaseSince_ = now + 2.0;
                }
                return;
            }
            if (Click("BtGo", now)) BeginAttempt(now);
            return;
        }
        case Config::stepWinMission:
            Send(sink, DriveCommand{});
            // The result is read off the dialog before it is closed.
            if (Ready("BtContinue", now)) {
                Finish("won", now);
                Click("BtContinue", now);
            }
            return;
        case Config::stepFinFailed:
            Send(sink, DriveCommand{});
            // Leaving Playing makes the loss get logged once, however many frames the dialog
            // stays, and lets play that resumes without a go button count as a new attempt.
            if (phase_ == Phase::Playing) {
                phase_ = Phase::Loading;
                GameObject* cam = GameObject::Find("Main Camera");
                Write* w = cam ? cam->GetComponent<Write>() : nullptr;
                Log::Info("autopilot: mission " + std::to_string(current_) + " attempt " + std::to_string(attempts_) +
                          " lost" + (w && w->hasFailedExplication ? ": " + w->failedExplication : std::string()));
            }
            if (Config::MissionStep == Config::mstepNone) {
                // Lost in free roam (drowned on the way): the respawn is the only button.
                Click("BtLostRetry", now);
                return;
            }
            // The count goes up in BeginAttempt, not here: with 3 attempts allowed, losses 1 and 2
            // press retry, and loss 3 aborts and is recorded as lost.
            if (attempts_ < options_.attempts) {
                Click("BtLostRetry", now);
            } else if (Click("BtLostAbort", now)) {
                Finish("lost", now);
            }
            return;
        case Config::stepInGameButNotReady: {
            // The first throttle lets go of the brake.
            DriveCommand go;
            go.throttle = 1;
            Send(sink, go);
            return;
        }
        case Config::stepIntroCam:
            // A mission's fly-over: a player taps the screen to get on with it (the intros that
            // can be skipped take a tap only after their first seconds).
            Send(sink, DriveCommand{});
            // The first tap comes more than 5.6 s into the attempt, and further ones at least 1.5
            // s apart while the fly-over lasts.
            if (phase_ == Phase::Playing && now - attemptStart_ > 5.0 + kReaction && now - tappedAt_ > 1.5) {
                sink.MouseButton(0, true, TapPoint());
                tappedAt_ = now;
                tapReleased_ = false;
            }
            return;
        case Config::stepInGame:
            break;
        default:
            Send(sink, DriveCommand{});
            return;
    }

    autopilot::CarView car;
    const bool haveCar = CarView(car);
    if (Config::MissionStep == Config::mstepNone) {
        // Free roam: to the marker of the mission we want, placed at its respawn point first.
        if (phase_ != Phase::ToMarker || now - phaseSince_ > kMarkerTimeout) {
            phase_ = Phase::ToMarker;
            phaseSince_ = now;
            if (handler_) handler_->OnCommand("respawn", current_);
            driver_.ResetRecovery();
            plannedAt_ = -100;
            Send(sink, DriveCommand{});
            return;
        }
        Aim aim;
        if (StartMission* m = Marker(current_); m && haveCar) {
            aim.go = true;
            aim.point = m->transform()->position();
            // A low top speed and an end speed of 0 make the car come to rest in the marker
            // instead of shooting through it.
            aim.style.maxSpeed = 12.0f;
            aim.style.endSpeed = 0.0f;
        }
        Drive(aim, sink, dt);
        return;
    }
    if (Config::MissionStep == Config::mstepInGame && phase_ != Phase::Playing) {
        // A mission that started without its loading dialog (the first start's tutorial).
        if (!Config::currentMISSION || Config::currentMISSION->Id != current_) {
            Send(sink, DriveCommand{});
            if (handler_) handler_->OnCommand("abort", 0);
            return;
        }
        BeginAttempt(now);
    }
    // Between the stages of a mission, or without a tactic, the car gets neutral controls.
    if (Config::MissionStep != Config::mstepInGame || !tactic_) {
        Send(sink, DriveCommand{});
        return;
    }
    // The limit is per attempt, but passing it ends the mission as a timeout even if tries are
    // left.
    if (now - attemptStart_ > options_.timeLimit) {
        Send(sink, DriveCommand{});
        if (handler_) handler_->OnCommand("abort", 0);
        Finish("timeout", now);
        return;
    }
    if (!haveCar) return;
    const Situation s{car, roads_, static_cast<float>(now - attemptStart_), dt};
    const Aim aim = tactic_->Plan(s);
    if (aim.giveUp) {
        // What a player does with a car wedged for good: abort from the menu and go again.
        Send(sink, DriveCommand{});
        Log::Info("autopilot: mission " + std::to_string(current_) + " attempt " + std::to_string(attempts_) +
                  " abandoned: the car is stuck");
        if (handler_) handler_->OnCommand("abort", 0);
        // With tries left, attempts_ is kept: the abort leads back to free roam, where the car is
        // placed at the marker again and the next go button counts one more.
        if (attempts_ >= options_.attempts) Finish("lost", now);
        return;
    }
    Drive(aim, sink, dt);
    // Logs about once per simulated second, when the whole second changes: from 11.99 to 12.01 it
    // does, from 12.01 to 12.03 it does not.
    if (Log::Enabled(LogLevel::Debug) && std::floor(now) != std::floor(now - dt)) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "autopilot: t=%.0f car (%.0f %.0f %.0f) %.1f m/s aim %s (%.0f %.0f %.0f) path %zu left %.0f off %.1f throttle %.0f steer %.2f%s",
                      now - attemptStart_, car.position.x, car.position.y, car.position.z, car.speed,
                      aim.go ? "go" : "wait", aim.point.x, aim.point.y, aim.point.z, driver_.path().size(),
                      driver_.remaining(), driver_.offPath(), sent_.throttle, sent_.steer,
                      driver_.recovering() ? " recovering" : "");
        Log::Debug(line);
    }
}

// The totals are summed from the results at each call, so the report can be asked for at any point
// of a run; with no results the list is empty and the sums are 0.
nlohmann::json Autopilot::ReportJson() const {
    nlohmann::json j = nlohmann::json::array();
    int stars = 0, won = 0;
    double sim = 0, wall = 0;
    for (const MissionResult& r : results_) {
        j.push_back({{"mission", r.id},
                     {"title", r.title},
                     {"result", r.result},
                     {"stars", r.stars},
                     {"score", r.score},
                     {"attempts", r.attempts},
                     {"simulated_seconds", r.simulatedSeconds},
                     {"wall_seconds", r.wallSeconds}});
        stars += r.stars;
        won += r.result == "won" ? 1 : 0;
        sim += r.simulatedSeconds;
        wall += r.wallSeconds;
    }
    // The game's clock covers the whole run, the drives between missions included.
    return {{"missions", j},          {"won", won},           {"stars", stars},
            {"simulated_seconds", sim}, {"wall_seconds", wall}, {"clock_seconds", Time::timeD}};
}

std::string Autopilot::ReportMarkdown() const {
    std::ostringstream md;
    md << "| Mission | Title | Result | Stars | Score | Attempts | Simulated time (s) | Wall time (s) |\n"
       << "|---|---|---|---|---|---|---|---|\n";
    for (const MissionResult& r : results_) {
        char line[512];
        std::snprintf(line, sizeof line, "| %d | %s | %s | %d | %s | %d | %.1f | %.2f |\n", r.id, r.title.c_str(),
                      r.result.c_str(), r.stars, r.score.c_str(), r.attempts, r.simulatedSeconds, r.wallSeconds);
        md << line;
    }
    // Totals are taken from the JSON report, so the two formats cannot disagree.
    const nlohmann::json totals = ReportJson();
    const double sim = totals["simulated_seconds"], wall = totals["wall_seconds"];
    char total[256];
    // The factor is simulated over wall time: 600 s played in 20 s gives 30, and 0 is printed when
    // no wall time was measured.
    std::snprintf(total, sizeof total, "\n%d of %zu won, %d stars; %.0f s simulated in %.1f s (%.0f x real time)\n",
                  totals["won"].get<int>(), results_.size(), totals["stars"].get<int>(), sim, wall,
                  wall > 0 ? sim / wall : 0.0);
    md << total;
    return md.str();
}

void Autopilot::WriteReport() const {
    if (options_.report.empty()) return;
    const auto write = [](const std::filesystem::path& p, const std::string& text) {
        // The text goes to a temporary file that is then renamed over the old report, so a reader
        // does not meet a half-written one. The inner block closes the stream before the rename.
        const std::filesystem::path tmp = p.string() + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out) return;
        }
        // With an error code the rename does not throw, so a report that cannot be replaced does
        // not stop the run.
        std::error_code ec;
        std::filesystem::rename(tmp, p, ec);
    };
    const std::filesystem::path base = options_.report;
    // The suffix is appended, not swapped for an extension: "run.v2" becomes "run.v2.json".
    write(std::filesystem::path(base.string() + ".json"), ReportJson().dump(2) + "\n");
    write(std::filesystem::path(base.string() + ".md"), ReportMarkdown());
}

}  // namespace rc::autopilot
