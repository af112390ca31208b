#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AICarController.h"
#include "game/missions/controllers/ArrestMain.h"
#include "game/missions/controllers/FollowCar.h"

namespace rc::autopilot {

namespace {

// A leader to keep close to: its own track, driven a little behind it.
class StayBehind final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        GameObject* leader = Leader();
        if (!leader) return ToObjective(s, 20.0f);
        const Vector3 at = leader->transform().position();
        if (trail_.empty() || Flat(trail_.back(), at) > 3.0f) trail_.push_back(at);
        while (trail_.size() > 2 && Flat(trail_[1], s.car.position) < Flat(trail_[0], s.car.position)) trail_.erase(trail_.begin());
        Aim aim;
        aim.go = true;
        aim.point = at;
        aim.path.push_back(s.car.position);
        aim.path.insert(aim.path.end(), trail_.begin(), trail_.end());
        const float gap = Flat(at, s.car.position);
        Vector3 v{};
        if (Rigidbody* rb = leader->GetComponent<Rigidbody>()) v = rb->velocity();
        const float leaderSpeed = std::sqrt(v.x * v.x + v.z * v.z);
        aim.style.maxSpeed = std::clamp(leaderSpeed + 0.25f * (gap - 14.0f), 0.0f, 45.0f);
        aim.style.keepEndSpeed = true;
        return aim;
    }

private:
    static GameObject* Leader() {
        if (FollowCar* f = InMission<FollowCar>()) {
            if (AICarController* ai = f->aiCar.get()) return ai->gameObject();
        }
        if (GameObject* ai = GameObject::Find("AI")) return ai->activeInHierarchy() ? ai : nullptr;
        return nullptr;
    }
    std::vector<Vector3> trail_;
};

// Arrest: ram the fleeing car and stay on it.
class RamTheRunner final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        ArrestMain* a = InMission<ArrestMain>();
        AICarController* ai = a ? a->aiCar.get() : nullptr;
        if (!ai) return ToObjective(s, 25.0f);
        Aim aim;
        aim.go = true;
        Vector3 v{};
        if (Rigidbody* rb = ai->gameObject()->GetComponent<Rigidbody>()) v = rb->velocity();
        const float gap = Flat(ai->transform()->position(), s.car.position);
        const float lead = std::min(gap / 25.0f, 1.5f);
        aim.point = ai->transform()->position() + Vector3{v.x, 0, v.z} * lead;
        aim.viaRoads = gap > 70.0f;
        aim.ram = true;
        aim.style.maxSpeed = 45.0f;
        aim.style.keepEndSpeed = true;
        return aim;
    }
};

}  // namespace

std::unique_ptr<Tactic> MakeFollowTactic() { return std::make_unique<StayBehind>(); }
std::unique_ptr<Tactic> MakeArrestTactic() { return std::make_unique<RamTheRunner>(); }

}  // namespace rc::autopilot
