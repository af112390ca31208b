#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "game/missions/controllers/CheckWarn.h"

namespace rc::autopilot {

namespace {

// Slalom and race: through the gate that is lit now, then on to the finish.
class ThroughTheGates final : public Tactic {
public:
    explicit ThroughTheGates(float maxSpeed) : maxSpeed_(maxSpeed) {}
    Aim Plan(const Situation& s) override {
        GameObject* root = MissionRoot();
        if (!root) return {};
        std::vector<CheckWarn*> gates;
        root->GetComponentsInChildren<CheckWarn>(gates);
        CheckWarn* lit = nullptr;
        for (CheckWarn* g : gates)
            if (g->isActive) lit = g;
        if (!lit) return ToObjective(s, maxSpeed_);
        Aim aim;
        aim.go = true;
        aim.point = lit->transform()->position();
        Vector3 dir = lit->transform()->forward();
        dir.y = 0;
        dir = dir.normalized();
        // A gate is passed either way; go through it the way the car comes at it.
        if ((aim.point.x - s.car.position.x) * dir.x + (aim.point.z - s.car.position.z) * dir.z < 0) dir = dir * -1.0f;
        aim.passDirection = dir;
        aim.style.maxSpeed = maxSpeed_;
        aim.style.keepEndSpeed = true;
        return aim;
    }

private:
    float maxSpeed_;
};

}  // namespace

std::unique_ptr<Tactic> MakeGatesTactic(float maxSpeed) { return std::make_unique<ThroughTheGates>(maxSpeed); }

}  // namespace rc::autopilot
