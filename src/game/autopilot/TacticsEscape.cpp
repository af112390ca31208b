#include "game/autopilot/Tactics.h"

#include <algorithm>
#include <cmath>

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/Layers.h"
#include "game/ai/AICarController.h"
#include "game/autopilot/SceneLists.h"
#include "game/core/Config.h"
#include "game/missions/controllers/ShakeoffMain.h"
#include "packages/traffic/TrafficCar.h"

namespace rc::autopilot {

namespace {

// Moves the corner points of the sharp right turns of a street route outwards: the path follower
// cuts inside a corner, and at a town crossing the inside of a right turn is a kerb and a block corner.
void WidenCorners(std::vector<Vector3>& route, float by) {
    if (route.size() < 3) return;
    std::vector<Vector3> out = route;
    for (size_t i = 1; i + 1 < route.size(); ++i) {
        Vector3 d1 = route[i] - route[i - 1], d2 = route[i + 1] - route[i];
        d1.y = d2.y = 0;
        if (d1.sqrMagnitude() < 1.0f || d2.sqrMagnitude() < 1.0f) continue;
        d1 = d1.normalized();
        d2 = d2.normalized();
        if (Vector3::Dot(d1, d2) > 0.6f) continue;  // gentler than about 53 degrees
        // Only the right turns: a left turn has the whole crossing on its inside.
        if (d2.x * d1.z - d2.z * d1.x <= 0) continue;
        out[i] = route[i] + (d1 - d2).normalized() * by;
    }
    route = std::move(out);
}

// Shake-off: a police car chases at a lower top speed than ours, straight at us and round the
// buildings. The gap only grows on fast roads without tight corners, so the escape line is picked
// from the road network once, among far destinations ahead (the police is behind us at the start):
// the one whose route moves us away the fastest by straight-line distance. Once the escape counts,
// the end marker shows and the objective arrow leads there.
class Outrun final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        ShakeoffMain* m = InMission<ShakeoffMain>();
        if (!m) return ToObjective(s, 25.0f);
        GameObject* end = m->Endmission.get();
        AICarController* police = m->aiCar.get();
        Trace(s, police);
        if (end && end->activeInHierarchy()) return ToObjective(s, 30.0f);
        const Vector3 chaser = police ? police->transform()->position() : s.car.position - s.car.forward * 40.0f;
        if (route_.size() < 2 || Flat(route_.back(), s.car.position) < 120.0f || OffRoute(s.car.position) > 25.0f)
            route_ = EscapeRoute(s, chaser);
        TrimPassed(route_, s.car.position);
        Aim aim;
        aim.go = true;
        aim.point = route_.back();
        aim.path.push_back(s.car.position);
        aim.path.insert(aim.path.end(), route_.begin() + 1, route_.end());
        aim.style.maxSpeed = 45.0f;
        aim.style.keepEndSpeed = true;
        return aim;
    }

private:
    // Seconds to drive a path at the speeds its corners allow.
    static float DriveTime(const std::vector<Vector3>& path, const DriveStyle& style) {
        float t = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            float v = style.maxSpeed;
            if (i + 1 < path.size()) {
                const Vector3 d1 = (path[i] - path[i - 1]), d2 = (path[i + 1] - path[i]);
                const float l1 = std::sqrt(d1.x * d1.x + d1.z * d1.z), l2 = std::sqrt(d2.x * d2.x + d2.z * d2.z);
                if (l1 > 1e-3f && l2 > 1e-3f) {
                    const float cosA = std::clamp((d1.x * d2.x + d1.z * d2.z) / (l1 * l2), -1.0f, 1.0f);
                    const float angle = std::acos(cosA);
                    if (angle > 0.02f) v = std::min(v, std::sqrt(style.cornerGrip * std::max(std::min(l1, l2), 4.0f) / angle));
                }
            }
            // Slowing for a corner and speeding up again costs about a second per corner.
            t += Flat(path[i - 1], path[i]) / style.maxSpeed + (style.maxSpeed - v) / 12.0f;
        }
        return t;
    }

    std::vector<Vector3> EscapeRoute(const Situation& s, const Vector3& chaser) const {
        const Vector3 fwd{s.car.forward.x, 0, s.car.forward.z};
        const RoadNetwork& net = s.roads;
        std::vector<Vector3> best;
        float bestScore = -1e9f;
        DriveStyle style;
        style.maxSpeed = 38.0f;
        const size_t stride = std::max<size_t>(1, net.nodes.size() / 400);
        for (size_t i = 0; i < net.nodes.size(); i += stride) {
            const Vector3& p = net.nodes[i].position;
            const float d = Flat(p, s.car.position);
            if (d < 500.0f || d > 1400.0f || net.nodes[i].out.empty()) continue;
            std::vector<Vector3> r = net.Route(s.car.position, s.car.forward, p);
            if (r.size() < 3) continue;
            // No turning round towards the police in the first stretch.
            float along = 0;
            bool back = false;
            for (size_t k = 1; k < r.size() && along < 60.0f; ++k) {
                const Vector3 dir = r[k] - s.car.position;
                if (Flat(r[k], s.car.position) > 8.0f && dir.x * fwd.x + dir.z * fwd.z < 0) back = true;
                along += Flat(r[k - 1], r[k]);
            }
            if (back) continue;
            const float gained = Flat(p, chaser) - Flat(s.car.position, chaser);
            const float score = gained / std::max(DriveTime(r, style), 1.0f);
            if (score > bestScore) bestScore = score, best = std::move(r);
        }
        if (best.size() < 2) best = {s.car.position, s.car.position + fwd * 400.0f};
        return best;
    }

    // Distance from the car to the route's first few segments.
    float OffRoute(const Vector3& at) const {
        float best = 1e9f;
        for (size_t k = 0; k + 1 < route_.size() && k < 4; ++k) best = std::min(best, SegmentDistance(at, route_[k], route_[k + 1]));
        return best;
    }

    static float SegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
        const float abx = b.x - a.x, abz = b.z - a.z, len2 = abx * abx + abz * abz;
        float t = len2 > 1e-6f ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        return Flat(p, a + (b - a) * t);
    }

    static void Trace(const Situation& s, AICarController* police) {
        if (!police || !Log::Enabled(LogLevel::Debug) || std::floor(s.missionTime) == std::floor(s.missionTime - s.dt))
            return;
        const Vector3 at = police->transform()->position();
        char line[200];
        std::snprintf(line, sizeof line, "autopilot: police (%.0f %.0f %.0f) %.0f km/h gap %.0f arrest %.0f%%", at.x, at.y,
                      at.z, police->Speed, Flat(at, s.car.position), Config::CarDamage * 100);
        Log::Debug(line);
    }

    std::vector<Vector3> route_;
};

// Demolition: traffic cars wreck when hit harder than their crash speed, so each one is rammed
// at a good pace. The next victim is the one reached soonest (turning round costs road), aimed
// a little ahead of where it drives; wrecks (smoking) and cars out of the traffic are left alone.
// A target is kept until it is wrecked or another is clearly nearer, so the car does not dither.
class HitTraffic final : public Tactic {
public:
    Aim Plan(const Situation& s) override {
        if (s.missionTime != skipFrame_) skipFrame_ = s.missionTime, skipped_ = 0;
        TrafficCar* best = nullptr;
        float bestCost = 1e9f, currentCost = 1e9f;
        for (const auto& [c, car] : traffic_.Get(GameObject::Find("TrafficCarsContainer"))) {
            if (!car || car->parked() || car->isCrashed || Banned(car, s.missionTime)) continue;
            const float cost = Cost(s, *car);
            if (car == target_.get()) currentCost = cost;
            if (cost < bestCost) bestCost = cost, best = car;
        }
        if (best && (!target_ || currentCost >= 1e8f || bestCost < currentCost * 0.6f) && best != target_.get()) {
            target_ = best;
            chosenAt_ = s.missionTime;
        }
        // A car chased this long without a wreck sits where it cannot be hit well: another one.
        if (target_ && s.missionTime - chosenAt_ > 14.0f) {
            banned_.push_back({target_, s.missionTime + 20.0f});
            target_ = nullptr;
            return Plan(s);
        }
        TrafficCar* car = currentCost < 1e8f || target_.get() == best ? target_.get() : nullptr;
        if (!car) return ToObjective(s, 20.0f);
        const Vector3 at = car->transform()->position();
        const float gap = Flat(at, s.car.position);
        Vector3 v{};
        if (Rigidbody* rb = car->GetComponent<Rigidbody>()) v = rb->velocity();
        const float lead = std::min(gap / 25.0f, 1.2f);
        if (Log::Enabled(LogLevel::Debug) && std::floor(s.missionTime) != std::floor(s.missionTime - s.dt)) {
            char line[200];
            std::snprintf(line, sizeof line, "autopilot: target (%.0f %.0f) %.1f m/s gap %.0f, %d wrecked", at.x, at.z,
                          std::sqrt(v.x * v.x + v.z * v.z), gap, static_cast<int>(Config::currentScore));
            Log::Debug(line);
        }
        Aim aim;
        aim.go = true;
        // Nose to nose at walking pace does not wreck anything: back off for a run-up.
        // Only straight back from a car dead ahead: backing off at an angle ends on the pavement.
        const Vector3 to = at - s.car.position;
        const float ahead = gap > 1e-3f ? (to.x * s.car.forward.x + to.z * s.car.forward.z) / gap : 1.0f;
        // A car that slipped past: turning round at speed in a town street ends on the kerb. Another
        // one, unless there is none; then the car slows and turns round where it is.
        if (ahead < -0.2f && gap < 60.0f && s.car.speed > 6.0f) {
            banned_.push_back({target_, s.missionTime + 8.0f});
            target_ = nullptr;
            if (++skipped_ < 8) return Plan(s);
            Aim stop;
            return stop;
        }
        if (gap < 13.0f && s.car.speed < 5.0f) closeFor_ += s.dt;
        else closeFor_ = 0;
        if (closeFor_ > 0.8f) {
            closeFor_ = 0;
            if (ahead > 0.85f) {
                backUntil_ = s.missionTime + 1.5f;
            } else {
                banned_.push_back({target_, s.missionTime + 10.0f});
                target_ = nullptr;
            }
        }
        if (s.missionTime < backUntil_) {
            aim.reverse = true;
            return aim;
        }
        // Caught up with a car driving away: touching it at its own speed only pushes it along.
        // Drop back for a run-up, then come again with the speed to wreck it.
        const float itsSpeed = std::sqrt(v.x * v.x + v.z * v.z);
        const float closing = gap > 1e-3f ? (FlatDot(Vector3{v.x, 0, v.z}, to) / -gap) + s.car.speed * ahead : 0.0f;
        if (gap < 7.0f && itsSpeed > 4.0f && closing < kWreckingSpeed) pushingFor_ += s.dt;
        else pushingFor_ = 0;
        if (pushingFor_ > 0.7f) {
            pushingFor_ = 0;
            dropBackUntil_ = s.missionTime + 5.0f;
        }
        if (s.missionTime < dropBackUntil_ && gap < kRunUp) {
            aim.point = at;
            aim.path = {s.car.position, at};
            aim.viaRoads = false;
            aim.style.maxSpeed = std::max(0.0f, itsSpeed - 5.0f);
            return aim;
        }
        dropBackUntil_ = -1;
        aim.point = at + Vector3{v.x, 0, v.z} * lead;
        aim.ram = true;
        aim.style.maxSpeed = gap > 70.0f ? 30.0f : 22.0f;
        aim.style.keepEndSpeed = true;
        // Pushing a wreck along at walking pace gets nowhere: back out and come again.
        aim.style.stuckSpeed = 2.5f;
        // Town crossings are tight: a turn taken too fast runs wide onto the pavement.
        aim.style.cornerGrip = 4.0f;
        // A way on well round to the side is reached by backing round: at full lock forwards the
        // car would run into the building on the corner. Only with room behind, though: backing
        // blind into a wall wedges the car for good.
        if (RoomBehind(s.car)) {
            aim.style.turnRoundAngle = 1.5f;
            aim.style.turnRoundSpeed = 6.0f;
        }
        // Off the street the kerbs and the corners of the blocks catch the car, so it keeps to the
        // streets until the car is close and straight ahead along the same street.
        if (gap > 30.0f || ahead < 0.7f || !InSight(s.car.position, at) ||
            OffTheStreets(s.roads, s.car.position, aim.point)) {
            // The route is planned again every half second.
            if (s.missionTime - plannedAt_ > 0.5f || Flat(route_.empty() ? at : route_.back(), aim.point) > 15.0f) {
                route_ = s.roads.Route(s.car.position, s.car.forward, aim.point);
                WidenCorners(route_, 1.5f);
                plannedAt_ = s.missionTime;
            }
            TrimPassed(route_, s.car.position);
            aim.path.push_back(s.car.position);
            // The way on from a crossing the car has driven past lies round the block's corner:
            // back by the middle of the crossing, not straight through the building on it.
            if (route_.size() > 1 && OffTheStreets(s.roads, s.car.position, route_[1])) {
                const int n = s.roads.Nearest(s.car.position);
                if (n >= 0) aim.path.push_back(s.roads.nodes[static_cast<size_t>(n)].position);
            }
            if (route_.size() > 1) aim.path.insert(aim.path.end(), route_.begin() + 1, route_.end() - 1);
            aim.path.push_back(aim.point);
        } else {
            route_.clear();
            aim.viaRoads = false;
            // Straight at it, but not at full lock at speed: a car that turned off ahead of this
            // one is followed round the corner, not chased wide over the kerb into the block.
            const Vector3 dir = aim.point - s.car.position;
            const float off = std::atan2(std::fabs(dir.x * s.car.forward.z - dir.z * s.car.forward.x),
                                         dir.x * s.car.forward.x + dir.z * s.car.forward.z);
            if (off > 0.35f) aim.style.maxSpeed = 10.0f;
            // Straight at a car driving away: fast enough to close in above the speed that wrecks it.
            else aim.style.maxSpeed = std::clamp(itsSpeed + kWreckingSpeed + 4.0f, aim.style.maxSpeed, 32.0f);
        }
        return aim;
    }

private:
    // Seconds to reach the car, roughly: its own speed towards us helps, turning round costs.
    static float Cost(const Situation& s, const TrafficCar& car) {
        const Vector3 to = car.transform()->position() - s.car.position;
        const float d = std::sqrt(to.x * to.x + to.z * to.z);
        const float ahead = d > 1e-3f ? (to.x * s.car.forward.x + to.z * s.car.forward.z) / d : 1.0f;
        Vector3 v{};
        if (const Rigidbody* rb = car.GetComponent<Rigidbody>()) v = rb->velocity();
        const float closing = d > 1e-3f ? -(v.x * to.x + v.z * to.z) / d : 0.0f;
        float cost = d - 0.0f * closing + (ahead > 0.5f ? 0.0f : ahead > -0.2f ? 40.0f : 120.0f);
        // A car queued behind a wreck is reached only through the wreck.
        if (d < 90.0f && BehindAnother(s.car.position, car)) cost += 150.0f;
        return cost;
    }

    static bool BehindAnother(const Vector3& from, const TrafficCar& car) {
        const Vector3 a = from + Vector3{0, 0.8f, 0}, b = car.transform()->position() + Vector3{0, 0.3f, 0};
        RaycastHit hit;
        constexpr int kNotPlayer = ~(1 << Layers::Player);
        if (!Physics::SphereCast(a, 0.8f, b - a, hit, Flat(a, b), kNotPlayer, QueryTriggerInteraction::Ignore))
            return false;
        const TrafficCar* other = hit.transform ? hit.transform->gameObject()->GetComponent<TrafficCar>() : nullptr;
        return other && other != &car && other->isCrashed;
    }

    // Whether the straight line from a to b leaves the streets somewhere (cuts a block's corner):
    // a point of it farther than a street's half width from every lane's centre line.
    static bool OffTheStreets(const RoadNetwork& roads, const Vector3& a, const Vector3& b) {
        constexpr float kHalfStreet = 7.0f;
        const float len = Flat(a, b);
        for (float d = 3.0f; d < len - 3.0f; d += 3.0f) {
            const Vector3 p = a + (b - a) * (d / len);
            bool near = false;
            for (const RoadNetwork::Lane& l : roads.lanes) {
                const Vector3 u = roads.nodes[static_cast<size_t>(l.from)].position,
                              v = roads.nodes[static_cast<size_t>(l.to)].position;
                // Well clear of the lane's box is well clear of the lane (a metre spare for rounding).
                constexpr float kClear = kHalfStreet + 1.0f;
                if (p.x < std::min(u.x, v.x) - kClear || p.x > std::max(u.x, v.x) + kClear ||
                    p.z < std::min(u.z, v.z) - kClear || p.z > std::max(u.z, v.z) + kClear)
                    continue;
                const float uvx = v.x - u.x, uvz = v.z - u.z, len2 = uvx * uvx + uvz * uvz;
                const float t = len2 > 1e-6f ? std::clamp(((p.x - u.x) * uvx + (p.z - u.z) * uvz) / len2, 0.0f, 1.0f) : 0.0f;
                if (Flat(p, u + (v - u) * t) < kHalfStreet) {
                    near = true;
                    break;
                }
            }
            if (!near) return true;
        }
        return false;
    }

    // No building within a few metres behind the car, straight back or to either side of that.
    static bool RoomBehind(const CarView& car) {
        constexpr int kBuildings = (1 << Layers::MediumScenery) | (1 << Layers::LargeScenery);
        const Vector3 back = FlatDir(car.forward) * -1.0f, from = car.position + Vector3{0, 0.8f, 0};
        for (float a : {-0.6f, 0.0f, 0.6f}) {
            const Vector3 d{back.x * std::cos(a) - back.z * std::sin(a), 0, back.x * std::sin(a) + back.z * std::cos(a)};
            RaycastHit hit;
            if (Physics::Raycast(from, d, hit, 8.0f, kBuildings, QueryTriggerInteraction::Ignore)) return false;
        }
        return true;
    }

    // Whether a building stands between the car and the point.
    static bool InSight(const Vector3& from, const Vector3& to) {
        RaycastHit hit;
        constexpr int kBuildings = (1 << Layers::MediumScenery) | (1 << Layers::LargeScenery);
        return !Physics::Linecast(from + Vector3{0, 1.0f, 0}, to + Vector3{0, 1.0f, 0}, hit, kBuildings,
                                  QueryTriggerInteraction::Ignore);
    }

    bool Banned(const TrafficCar* car, float now) {
        std::erase_if(banned_, [now](const auto& b) { return b.second < now || !b.first; });
        for (const auto& b : banned_)
            if (b.first.get() == car) return true;
        return false;
    }

    ChildrenWith<TrafficCar> traffic_;
    Ref<TrafficCar> target_;
    int skipped_ = 0;  // cars left behind in this frame's choice
    float skipFrame_ = -1;
    float chosenAt_ = 0;
    std::vector<std::pair<Ref<TrafficCar>, float>> banned_;  // cars left alone until a time
    // Closing speed that wrecks a town car (its crash speed is 8 m/s), and the gap to drop back
    // to for a run-up.
    static constexpr float kWreckingSpeed = 9.0f;
    static constexpr float kRunUp = 22.0f;
    float closeFor_ = 0;     // seconds spent close to the target without the speed to wreck it
    float pushingFor_ = 0;   // seconds spent touching a moving target without closing on it
    float dropBackUntil_ = -1;
    float backUntil_ = -1;   // mission time the run-up ends
    std::vector<Vector3> route_;
    float plannedAt_ = -100;
};

}  // namespace

std::unique_ptr<Tactic> MakeShakeoffTactic() { return std::make_unique<Outrun>(); }
std::unique_ptr<Tactic> MakeDemolitionTactic() { return std::make_unique<HitTraffic>(); }

}  // namespace rc::autopilot
