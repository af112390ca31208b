#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/ai/AICarController.h"
#include "game/ai/ParcoursInit.h"
#include "game/autopilot/TrafficWatch.h"
#include "game/core/Config.h"
#include "game/core/Layers.h"
#include "game/core/OneMission.h"
#include "game/missions/controllers/ArrestMain.h"
#include "game/missions/controllers/FollowCar.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficSpawner.h"

namespace rc::autopilot {

namespace {

// Whether this frame writes the trace line of the second (its details are not worth making otherwise).
bool TraceDue(const Situation& s) {
    return Log::Enabled(LogLevel::Debug) && std::floor(s.missionTime) != std::floor(s.missionTime - s.dt);
}

// One trace line a second about the car being chased or followed.
void TraceOther(const Situation& s, const char* what, GameObject* other, const char* extra = "") {
    if (!other || !TraceDue(s)) return;
    const Vector3 p = other->transform().position();
    Vector3 v{};
    if (Rigidbody* rb = other->GetComponent<Rigidbody>()) v = rb->velocity();
    char line[256];
    std::snprintf(line, sizeof line, "autopilot: %s at (%.0f %.0f %.0f) %.1f m/s, %.0f m away%s", what, p.x, p.y, p.z,
                  std::sqrt(v.x * v.x + v.z * v.z), Flat(p, s.car.position), extra);
    Log::Debug(line);
}

// Where a car ahead has driven, as points 3 m apart: a line that keeps to its roads and turns.
class Track {
public:
    void Add(const Vector3& at) {
        if (points_.empty() || Flat(points_.back(), at) > 3.0f) points_.push_back(at);
    }
    // Points the car has already passed: behind it along the track, or right under it. A passed
    // point left first on the path would read as a hairpin and hold the car to walking pace.
    void DropPassed(const Vector3& car) {
        size_t nearest = 0;
        for (size_t i = 1; i < points_.size() && i < 40; ++i)
            if (Flat(points_[i], car) < Flat(points_[nearest], car)) nearest = i;
        points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(nearest));
        while (points_.size() > 1) {
            const Vector3 a = points_[0], b = points_[1];
            const float ahead = (a.x - car.x) * (b.x - a.x) + (a.z - car.z) * (b.z - a.z);
            if (ahead > 0 && Flat(a, car) > 4.0f) break;
            points_.erase(points_.begin());
        }
    }
    // From the car along the track to `end`; by road to the track's first point when that is
    // not just ahead (at the start, before the car has seen where the other one went).
    std::vector<Vector3> PathFrom(const Situation& s, const Vector3& end) const {
        std::vector<Vector3> path{s.car.position};
        if (!points_.empty() && Flat(points_.front(), s.car.position) > 18.0f) {
            const std::vector<Vector3> road = s.roads.Route(s.car.position, s.car.forward, points_.front());
            if (road.size() > 2) path.assign(road.begin(), road.end() - 1);
        }
        path.insert(path.end(), points_.begin(), points_.end());
        if (Flat(path.back(), end) > 0.5f) path.push_back(end);
        return path;
    }

private:
    std::vector<Vector3> points_;
};

// Something standing at `p` that the path runs through is passed on the side away from it, out
// and back in gently: a sharp kink would hold the car to walking pace. False when the path
// keeps clear of it anyway.
bool PassBeside(std::vector<Vector3>& path, const Vector3& car, const Vector3& p, float clear) {
    if (path.size() < 2) return false;
    size_t seg = 0;
    float best = 1e9f, side = 0;
    Vector3 dir{};
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Vector3 a = path[i], b = path[i + 1];
        const Vector3 ab{b.x - a.x, 0, b.z - a.z};
        const float len2 = ab.x * ab.x + ab.z * ab.z;
        if (len2 < 1e-4f) continue;
        const float t = std::clamp(((p.x - a.x) * ab.x + (p.z - a.z) * ab.z) / len2, 0.0f, 1.0f);
        const Vector3 q = a + (b - a) * t;
        const float d = Flat(q, p);
        if (d < best) {
            best = d, seg = i, dir = ab * (1.0f / std::sqrt(len2));
            side = (p.x - q.x) * -dir.z + (p.z - q.z) * dir.x;  // > 0: the thing is on the path's left
        }
    }
    if (best > clear) return false;
    const Vector3 away = Vector3{-dir.z, 0, dir.x} * (side > 0 ? -1.0f : 1.0f);
    constexpr float kSpan = 24.0f;
    std::vector<Vector3> out(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(seg) + 1);
    while (out.size() > 1 && Flat(out.back(), p) < kSpan) out.pop_back();
    constexpr float kAlong[4] = {-kSpan, -8.0f, 8.0f, kSpan};
    constexpr float kShare[4] = {0.45f, 1.0f, 1.0f, 0.45f};
    const float beside = clear + 1.0f;
    for (int k = 0; k < 4; ++k) {
        const Vector3 q = p + dir * kAlong[k] + away * (beside * kShare[k]);
        if ((q.x - car.x) * dir.x + (q.z - car.z) * dir.z >= 2.0f) out.push_back(q);
    }
    // The path joins again beyond the way back in: a point of it just past the thing but short
    // of that would be a hairpin at the end of the pass.
    for (size_t i = seg + 1; i < path.size(); ++i) {
        const float along = (path[i].x - p.x) * dir.x + (path[i].z - p.z) * dir.z;
        if (Flat(path[i], p) >= kSpan && (along >= kSpan || Flat(path[i], p) >= 1.5f * kSpan)) out.push_back(path[i]);
    }
    if (out.size() < 2) return false;
    path = std::move(out);
    return true;
}

// Town traffic and the rocks and trees by the road, as a driver sees them ahead: passed, not
// pushed down the road or climbed.
void AroundObstacles(std::vector<Vector3>& path, const Vector3& car) {
    if (GameObject* ts = GameObject::Find("TrafficSpawner"))
        if (TrafficSpawner* spawner = ts->GetComponent<TrafficSpawner>())
            for (const Ref<TrafficCar>& c : spawner->cars()) {
                if (!c || c->parked()) continue;
                const Vector3 p = c->transform()->position();
                if (!(Flat(p, car) < 45.0f && Flat(p, car) > 1.0f)) continue;
                // A car coming the other way is passed where it will be when the two meet.
                const Rigidbody* rb = c->body.get();
                const Vector3 v = rb ? Vector3{rb->velocity().x, 0, rb->velocity().z} : Vector3{};
                const Vector3 to = p - car;
                const float closing = -FlatDot(v, to) / std::max(Flat(p, car), 0.1f);
                const float meet = closing > 2.0f ? std::min(Flat(p, car) / (closing + 10.0f), 1.5f) : 0.0f;
                PassBeside(path, car, p + v * meet, 2.6f);
            }
    // Along the first stretch of the path at bumper height.
    constexpr int kScenery = (1 << Layers::SmallScenery) | (1 << Layers::MediumScenery) | (1 << Layers::Trees);
    float run = 0;
    for (size_t i = 0; i + 1 < path.size() && run < 20.0f; ++i) {
        const Vector3 a = path[i] + Vector3{0, 0.2f, 0}, b = path[i + 1] + Vector3{0, 0.2f, 0};
        const float len = Flat(a, b);
        if (len < 0.1f) continue;
        RaycastHit hit;
        const Vector3 d = (b - a).normalized();
        if (Physics::Raycast(a, d, hit, std::min(len, 20.0f - run) + 2.0f, kScenery, QueryTriggerInteraction::Ignore)) {
            PassBeside(path, car, hit.point, 2.2f);
            return;
        }
        run += len;
    }
}

// The town cars about to cross the path ahead (not those driving along it, which are passed):
// the speed that lets them through first.
float CrossingCap(const CarView& car, const std::vector<Vector3>& path, float braking) {
    std::vector<TrafficWatch::Other> crossing;
    if (GameObject* ts = GameObject::Find("TrafficSpawner"))
        if (TrafficSpawner* spawner = ts->GetComponent<TrafficSpawner>())
            for (const Ref<TrafficCar>& c : spawner->cars()) {
                if (!c || c->parked()) continue;
                const Rigidbody* rb = c->body.get();
                const Vector3 v = rb ? Vector3{rb->velocity().x, 0, rb->velocity().z} : Vector3{};
                const float speed = v.magnitude();
                if (speed < 2.0f || std::fabs(FlatDot(v, car.forward)) > 0.6f * speed) continue;
                crossing.push_back({c->transform()->position(), v});
            }
    return crossing.empty() ? 1e9f : TrafficWatch::CapFor(car, path, crossing, braking);
}

Vector3 FlatVelocity(GameObject* go) {
    Vector3 v{};
    if (Rigidbody* rb = go->GetComponent<Rigidbody>()) v = rb->velocity();
    return {v.x, 0, v.z};
}

// A leader to keep close to: its own track, driven a little behind it, at its speed plus a
// share of the gap's error. The catalogue's best rating wants the largest gap under about 45 m.
class StayBehind final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        GameObject* leader = Leader();
        if (!leader) return ToObjective(s, 20.0f);
        const Vector3 at = leader->transform().position();
        track_.Add(at);
        track_.DropPassed(s.car.position);
        Aim aim;
        aim.go = true;
        aim.point = at;
        aim.path = track_.PathFrom(s, at);
        AroundObstacles(aim.path, s.car.position);
        const float gap = Flat(at, s.car.position);
        const float leaderSpeed = FlatVelocity(leader).magnitude();
        aim.style.maxSpeed = std::clamp(leaderSpeed + 0.35f * (gap - kGap), 0.0f, 45.0f);
        aim.style.keepEndSpeed = true;
        char extra[96] = "";
        if (FollowCar* f = TraceDue(s) ? InMission<FollowCar>() : nullptr)
            if (AICarController* ai = f->aiCar.get())
                std::snprintf(extra, sizeof extra, ", waypoint %d%s", ai->currentWaypoint, ai->inBrakeZone ? ", braking" : "");
        TraceOther(s, "leader", leader, extra);
        return aim;
    }

private:
    static constexpr float kGap = 16.0f;

    static GameObject* Leader() {
        if (FollowCar* f = InMission<FollowCar>()) {
            if (AICarController* ai = f->aiCar.get()) return ai->gameObject();
        }
        return nullptr;
    }
    Track track_;
};

// The copter chase: the helicopter flies over ground the roads may not cross, so the car goes by
// road towards the point under it (a little ahead, where it is heading) and straight across
// the ground once it is near. The rating wants the largest gap under about 52 m.
class UnderTheCopter final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        GameObject* heli = GameObject::Find("AI");
        if (!heli || !heli->activeInHierarchy()) return ToObjective(s, 20.0f);
        const Vector3 at = heli->transform().position();
        // It flies by setting its own position: its speed is what a player sees it cover.
        if (s.dt > 0 && seen_) {
            const Vector3 step{(at.x - last_.x) / s.dt, 0, (at.z - last_.z) / s.dt};
            const float k = std::min(1.0f, s.dt / 1.5f);
            velocity_ = velocity_ + (step - velocity_) * k;
        }
        last_ = at;
        seen_ = true;
        const float heliSpeed = Vector3{velocity_.x, 0, velocity_.z}.magnitude();
        const float gap = Flat(at, s.car.position);
        Aim aim;
        // Well ahead of it along its way: a point the roads can reach without cutting across.
        // Its nose shows where it turns next well before its track does.
        const Vector3 nose = FlatDir(heli->transform().forward());
        // Close by, a point just past it: a far one could lie down the road straight on while it
        // turns into a side street overhead.
        const float lead = std::clamp(gap, 8.0f, std::max(heliSpeed, 35.0f));
        aim.point = Vector3{at.x, s.car.position.y, at.z} + (heliSpeed > 0.5f ? nose * lead : Vector3{});
        // While it lifts off behind the car, wait to see which way it goes rather than turn
        // round after it on the spot.
        const Vector3 to = aim.point - s.car.position;
        const bool ahead = to.x * s.car.forward.x + to.z * s.car.forward.z > 0;
        if (!started_ && (heliSpeed < 2.0f || (!ahead && gap < 45.0f))) {
            TraceOther(s, "copter", heli, ", waiting");
            return aim;
        }
        started_ = true;
        aim.go = true;
        replanIn_ -= s.dt;
        if (replanIn_ <= 0 || path_.size() < 2 || Flat(path_.back(), aim.point) > 25.0f) {
            path_ = s.roads.Route(s.car.position, s.car.forward, aim.point);
            // Too near for a route: along this road to its next node first, not across the block.
            if (path_.size() <= 2) {
                const int n = s.roads.Nearest(s.car.position, &s.car.forward);
                if (n >= 0) {
                    const Vector3 node = s.roads.nodes[static_cast<size_t>(n)].position;
                    const Vector3 d = node - s.car.position;
                    if (Flat(node, s.car.position) > 6.0f && Flat(node, s.car.position) < 80.0f &&
                        d.x * s.car.forward.x + d.z * s.car.forward.z > 0 && Flat(node, aim.point) > 8.0f)
                        path_ = {s.car.position, node, aim.point};
                }
            }
            // The road's nearest node may lie past the point: no going beyond it and back.
            while (path_.size() > 2) {
                const size_t n = path_.size();
                const Vector3 a = path_[n - 3], b = path_[n - 2], c = path_[n - 1];
                if ((b.x - a.x) * (c.x - b.x) + (b.z - a.z) * (c.z - b.z) >= 0) break;
                path_.erase(path_.end() - 2);
            }
            replanIn_ = 0.5f;
        }
        // Points of the last plan the car has passed since would read as a hairpin behind it.
        while (path_.size() > 2) {
            const Vector3 a = path_[1], b = path_[2];
            const float ahead = (a.x - s.car.position.x) * (b.x - a.x) + (a.z - s.car.position.z) * (b.z - a.z);
            if (ahead > 0 && Flat(a, s.car.position) > 4.0f) break;
            path_.erase(path_.begin() + 1);
        }
        aim.path = path_;
        aim.path.front() = s.car.position;
        aim.path.back() = aim.point;
        AroundObstacles(aim.path, s.car.position);
        aim.style.maxSpeed = std::clamp(heliSpeed + 0.4f * (gap - kGap), 8.0f, 45.0f);
        aim.style.keepEndSpeed = heliSpeed > 2.0f;
        aim.style.cornerGrip = 7.0f;
        aim.style.speedCap = CrossingCap(s.car, aim.path, aim.style.braking);
        char extra[96] = "";
        if (FollowMeCopter* f = TraceDue(s) ? InMission<FollowMeCopter>() : nullptr)
            if (ParcoursInit* n = f->node()) {
                const Vector3 g = n->transform()->position();
                std::snprintf(extra, sizeof extra, ", bound for %s (%.0f %.0f %.0f), %.1f m/s", n->gameObject()->name().c_str(), g.x, g.y, g.z, heliSpeed);
            }
        TraceOther(s, "copter", heli, extra);
        return aim;
    }

private:
    static constexpr float kGap = 18.0f;
    Vector3 last_, velocity_;
    bool seen_ = false, started_ = false;
    std::vector<Vector3> path_;
    float replanIn_ = 0;
};

// Arrest: catch the fleeing car along its own track, then ram it and stay on it. Pushing it from
// behind keeps the contact going: it cannot pull away faster than its top speed.
class RamTheRunner final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        ArrestMain* a = InMission<ArrestMain>();
        AICarController* ai = a ? a->aiCar.get() : nullptr;
        if (!ai) return ToObjective(s, 25.0f);
        GameObject* runner = ai->gameObject();
        const Vector3 at = runner->transform().position();
        const Vector3 v = FlatVelocity(runner);
        track_.Add(at);
        track_.DropPassed(s.car.position);
        Aim aim;
        aim.go = true;
        aim.ram = true;
        aim.style.maxSpeed = 45.0f;
        aim.style.keepEndSpeed = true;
        aim.style.cornerGrip = 7.5f;  // a chase: corners at a braver pace than a town drive
        const float gap = Flat(at, s.car.position);
        const Vector3 to = (at - s.car.position) * (1.0f / std::max(gap, 0.1f));
        const bool ahead = to.x * s.car.forward.x + to.z * s.car.forward.z > 0.9f;
        if (gap < 12.0f && ahead) {
            // Close and straight in front: at it, a little ahead of where it is, and not so much
            // faster that a turn of its would throw the car off the road.
            aim.point = at + v * std::min(gap / 30.0f, 0.5f);
            aim.path = {s.car.position, aim.point};
            aim.style.maxSpeed = v.magnitude() + 6.0f;
        } else {
            aim.point = at;
            aim.path = track_.PathFrom(s, at);
        }
        AroundObstacles(aim.path, s.car.position);
        if (TraceDue(s)) {
            char extra[64];
            std::snprintf(extra, sizeof extra, ", gauge %.2f%s", a->CarDamage, ai->inBrakeZone ? ", braking" : "");
            TraceOther(s, "runner", runner, extra);
        }
        return aim;
    }

private:
    Track track_;
};

}  // namespace

std::unique_ptr<Tactic> MakeFollowTactic() {
    if (Config::currentMISSION && Config::currentMISSION->Type == Config::typeFollowMeCopter)
        return std::make_unique<UnderTheCopter>();
    return std::make_unique<StayBehind>();
}
std::unique_ptr<Tactic> MakeArrestTactic() { return std::make_unique<RamTheRunner>(); }

}  // namespace rc::autopilot
