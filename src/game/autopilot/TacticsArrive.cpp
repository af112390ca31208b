#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "game/missions/controllers/DriverMain.h"

namespace rc::autopilot {

namespace {

// Meetings, the obstacle course and anything else that points the way on the HUD.
class FollowTheArrow final : public Tactic {
public:
    explicit FollowTheArrow(float maxSpeed) : maxSpeed_(maxSpeed) {}
    Aim Plan(const Situation& s) override { return ToObjective(s, maxSpeed_); }

private:
    float maxSpeed_;
};

// The boss rides along: keep under the limit the HUD shows.
class UnderTheLimit final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        float limit = 90.0f;
        if (DriverMain* d = InMission<DriverMain>()) limit = d->speedLimit();
        return ToObjective(s, std::max(limit - 12.0f, 10.0f) / 3.6f);
    }
};

}  // namespace

std::unique_ptr<Tactic> MakeArriveTactic(float maxSpeed) { return std::make_unique<FollowTheArrow>(maxSpeed); }
std::unique_ptr<Tactic> MakeBossTactic() { return std::make_unique<UnderTheLimit>(); }

}  // namespace rc::autopilot
