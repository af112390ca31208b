#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "game/core/Config.h"
#include "game/missions/controllers/DriverMain.h"

namespace rc::autopilot {

namespace {

// How far over a lane's posted limit a hurried driver goes on the roads outside town.
constexpr float kOpenRoadScale = 1.35f;

// Meetings, the obstacle course and anything else that points the way on the HUD.
class FollowTheArrow final : public Tactic {
public:
    explicit FollowTheArrow(float maxSpeed) : maxSpeed_(maxSpeed) {}
    Aim Plan(const Situation& s) override {
        Aim aim = ToObjective(s, maxSpeed_);
        // Against the clock: open roads are driven well above the town pace.
        aim.style.roadLimitScale = kOpenRoadScale;
        aim.style.cornerSpan = 14.0f;  // town turns come at the end of long straight legs
        aim.mindTraffic = true;  // the car's condition counts
        return aim;
    }

private:
    float maxSpeed_;
};

// The boss rides along: keep under the limit the HUD shows.
class UnderTheLimit final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        float limit = 90.0f;
        if (DriverMain* d = InMission<DriverMain>()) limit = d->speedLimit();
        // The HUD's km/h are the car's speed times the game's own speed factor, not 3.6.
        Aim aim = ToObjective(s, std::max(limit * 0.9f, 20.0f) / Config::SpeedAdjust);
        aim.mindTraffic = true;  // every knock is a violation
        return aim;
    }
};

}  // namespace

std::unique_ptr<Tactic> MakeArriveTactic(float maxSpeed) { return std::make_unique<FollowTheArrow>(maxSpeed); }
std::unique_ptr<Tactic> MakeBossTactic() { return std::make_unique<UnderTheLimit>(); }

}  // namespace rc::autopilot
