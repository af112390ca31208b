#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "game/missions/controllers/ShakeoffMain.h"

namespace rc::autopilot {

namespace {

// Shake-off: get away from the police, then to the safe place once it opens.
class Outrun final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        ShakeoffMain* m = InMission<ShakeoffMain>();
        if (!m) return ToObjective(s, 25.0f);
        GameObject* end = m->Endmission.get();
        if (end && end->activeInHierarchy()) return ToObjective(s, 30.0f);
        Aim aim;
        aim.go = true;
        aim.point = end ? end->transform().position() : s.car.position + s.car.forward * 300.0f;
        aim.style.maxSpeed = 45.0f;
        aim.style.keepEndSpeed = true;
        return aim;
    }
};

// Demolition: the nearest traffic car in front, at full speed.
class HitTraffic final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        GameObject* container = GameObject::Find("TrafficCarsContainer");
        GameObject* best = nullptr;
        float bestCost = 1e9f;
        if (container) {
            for (Transform* t : container->transform().children()) {
                GameObject* c = t->gameObject();
                if (!c->activeInHierarchy()) continue;
                const Vector3 to = c->transform().position() - s.car.position;
                const float d = std::sqrt(to.x * to.x + to.z * to.z);
                const float ahead = d > 1e-3f ? (to.x * s.car.forward.x + to.z * s.car.forward.z) / d : 1.0f;
                const float cost = d * (ahead > 0.3f ? 1.0f : 2.5f);
                if (cost < bestCost) bestCost = cost, best = c;
            }
        }
        if (!best) return ToObjective(s, 20.0f);
        Aim aim;
        aim.go = true;
        aim.point = best->transform().position();
        aim.viaRoads = bestCost > 80.0f;
        aim.ram = true;
        aim.style.maxSpeed = 30.0f;
        aim.style.keepEndSpeed = true;
        return aim;
    }
};

}  // namespace

std::unique_ptr<Tactic> MakeShakeoffTactic() { return std::make_unique<Outrun>(); }
std::unique_ptr<Tactic> MakeDemolitionTactic() { return std::make_unique<HitTraffic>(); }
std::unique_ptr<Tactic> MakeCourseTactic() { return MakeArriveTactic(10.0f); }

}  // namespace rc::autopilot
