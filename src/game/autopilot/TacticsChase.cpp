#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AICarController.h"
#include "game/missions/controllers/ArrestMain.h"
#include "game/missions/controllers/FollowCar.h"

namespace rc::autopilot {

namespace {

// One trace line a second about the car being chased or followed.
void TraceOther(const Situation& s, const char* what, GameObject* other, const char* extra = "") {
    if (!other || !Log::Enabled(LogLevel::Debug)) return;
    if (std::floor(s.missionTime) == std::floor(s.missionTime - s.dt)) return;
    const Vector3 p = other->transform().position();
    Vector3 v{};
    if (Rigidbody* rb = other->GetComponent<Rigidbody>()) v = rb->velocity();
    char line[256];
    std::snprintf(line, sizeof line, "autopilot: %s at (%.0f %.0f %.0f) %.1f m/s, %.0f m away%s", what, p.x, p.y, p.z,
                  std::sqrt(v.x * v.x + v.z * v.z), Flat(p, s.car.position), extra);
    Log::Debug(line);
}

// A leader to keep close to: its own track, driven a little behind it, at its speed plus a
// share of the gap's error. The catalogue's best rating wants the largest gap under about 45 m.
class StayBehind final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        GameObject* leader = Leader();
        if (!leader) return ToObjective(s, 20.0f);
        const Vector3 at = leader->transform().position();
        if (trail_.empty() || Flat(trail_.back(), at) > 3.0f) trail_.push_back(at);
        DropPassed(s.car.position);
        Aim aim;
        aim.go = true;
        aim.point = at;
        aim.path.push_back(s.car.position);
        aim.path.insert(aim.path.end(), trail_.begin(), trail_.end());
        if (Flat(aim.path.back(), at) > 0.5f) aim.path.push_back(at);
        const float gap = Flat(at, s.car.position);
        Vector3 v{};
        if (Rigidbody* rb = leader->GetComponent<Rigidbody>()) v = rb->velocity();
        const float leaderSpeed = std::sqrt(v.x * v.x + v.z * v.z);
        aim.style.maxSpeed = std::clamp(leaderSpeed + 0.35f * (gap - kGap), 0.0f, 45.0f);
        aim.style.keepEndSpeed = true;
        char extra[96] = "";
        if (FollowCar* f = InMission<FollowCar>())
            if (AICarController* ai = f->aiCar.get())
                std::snprintf(extra, sizeof extra, ", waypoint %d%s", ai->currentWaypoint, ai->inBrakeZone ? ", braking" : "");
        TraceOther(s, "leader", leader, extra);
        return aim;
    }

private:
    static constexpr float kGap = 16.0f;

    // Trail points the car has already passed: behind it along the trail, or right under it. A
    // passed point left first on the path would read as a hairpin and hold the car to walking pace.
    void DropPassed(const Vector3& car) {
        size_t nearest = 0;
        for (size_t i = 1; i < trail_.size() && i < 40; ++i)
            if (Flat(trail_[i], car) < Flat(trail_[nearest], car)) nearest = i;
        trail_.erase(trail_.begin(), trail_.begin() + static_cast<std::ptrdiff_t>(nearest));
        while (trail_.size() > 1) {
            const Vector3 a = trail_[0], b = trail_[1];
            const float ahead = (a.x - car.x) * (b.x - a.x) + (a.z - car.z) * (b.z - a.z);
            if (ahead > 0 && Flat(a, car) > 4.0f) break;
            trail_.erase(trail_.begin());
        }
    }
    static GameObject* Leader() {
        if (FollowCar* f = InMission<FollowCar>()) {
            if (AICarController* ai = f->aiCar.get()) return ai->gameObject();
        }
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
        char extra[64];
        std::snprintf(extra, sizeof extra, ", gauge %.2f", a->CarDamage);
        TraceOther(s, "runner", ai->gameObject(), extra);
        return aim;
    }
};

}  // namespace

std::unique_ptr<Tactic> MakeFollowTactic() { return std::make_unique<StayBehind>(); }
std::unique_ptr<Tactic> MakeArrestTactic() { return std::make_unique<RamTheRunner>(); }

}  // namespace rc::autopilot
