#include "game/autopilot/TrafficWatch.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/autopilot/RoadNetwork.h"
#include "packages/traffic/TrafficCar.h"

namespace rc::autopilot {

namespace {

constexpr float kNone = 1e9f;
// Centre to centre, the gap kept to a car ahead when stopped behind it.
constexpr float kGap = 9.0f;
// Sideways from the path within which another car is in the way: now, and where it will be.
constexpr float kWidthNow = 2.4f;
constexpr float kWidthLater = 2.8f;
// Looks this far apart: a town car at 70 km/h moves less than the path's width between two, so a
// car crossing the path is not missed between them.
constexpr float kTimes[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f};
// Past a standing car, below the speed at which a touch counts as a crash.
constexpr float kPassingSpeed = 4.0f;

struct Ahead {
    std::vector<Vector3> points;  // from the car's place on the path on
    std::vector<float> along;     // metres from the car to each point
};

Ahead PathAhead(const Vector3& at, const std::vector<Vector3>& path, float reach) {
    Ahead a;
    if (path.size() < 2) return a;
    // The car's place: the nearest point on the first segments.
    size_t seg = 0;
    float best = 1e30f;
    Vector3 foot = path[0];
    for (size_t s = 0; s + 1 < path.size() && s < 24; ++s) {
        const Vector3 p = path[s], q = path[s + 1];
        const float dx = q.x - p.x, dz = q.z - p.z, len2 = dx * dx + dz * dz;
        float t = len2 > 1e-6f ? ((at.x - p.x) * dx + (at.z - p.z) * dz) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const Vector3 f = p + (q - p) * t;
        if (const float d = Flat(f, at); d < best) best = d, seg = s, foot = f;
    }
    a.points.push_back(foot);
    a.along.push_back(0);
    for (size_t i = seg + 1; i < path.size() && a.along.back() < reach; ++i) {
        a.along.push_back(a.along.back() + Flat(a.points.back(), path[i]));
        a.points.push_back(path[i]);
    }
    return a;
}

// Distance sideways from the path ahead and how far along it, for the nearest approach.
bool OnPath(const Ahead& a, const Vector3& p, float width, float& along, Vector3& dir) {
    bool found = false;
    float best = width;
    for (size_t i = 0; i + 1 < a.points.size(); ++i) {
        const Vector3 s = a.points[i], e = a.points[i + 1];
        const float dx = e.x - s.x, dz = e.z - s.z, len2 = dx * dx + dz * dz;
        if (len2 < 1e-6f) continue;
        float t = ((p.x - s.x) * dx + (p.z - s.z) * dz) / len2;
        if (t < 0 || t > 1) continue;
        const Vector3 f = s + (e - s) * t;
        if (const float d = Flat(f, p); d < best) {
            best = d;
            found = true;
            const float len = std::sqrt(len2);
            along = a.along[i] + t * len;
            dir = {dx / len, 0, dz / len};
        }
    }
    return found;
}

}  // namespace

float TrafficWatch::CapFor(const CarView& car, const std::vector<Vector3>& path, const std::vector<Other>& others,
                           float braking, Other* blocker) {
    const float v = std::max(car.speed, 0.0f);
    const float reach = std::clamp(v * v / (2.0f * braking) + 25.0f, 30.0f, 110.0f);
    const Ahead ahead = PathAhead(car.position, path, reach);
    if (ahead.points.size() < 2) return kNone;
    float cap = kNone;
    for (const Other& o : others) {
        if (Flat(o.position, car.position) > reach + 40.0f) continue;
        const bool moving = o.velocity.x * o.velocity.x + o.velocity.z * o.velocity.z > 1.0f;
        for (float t : kTimes) {
            if (t > 0 && !moving) break;
            const Vector3 p = o.position + o.velocity * t;
            float along = 0;
            Vector3 dir;
            if (!OnPath(ahead, p, t == 0 ? kWidthNow : kWidthLater, along, dir)) continue;
            if (along < 4.0f) continue;  // beside or behind the nose: nothing braking can do
            const float its = std::max(0.0f, o.velocity.x * dir.x + o.velocity.z * dir.z);
            const float c = std::sqrt(its * its + 2.0f * braking * std::max(0.0f, along - kGap));
            if (c < cap) {
                cap = c;
                if (blocker) *blocker = o;
            }
            break;
        }
    }
    return cap;
}

float TrafficWatch::Cap(const CarView& car, const std::vector<Vector3>& path, float braking, float dt) {
    if (ignoreFor_ > 0) {
        ignoreFor_ -= dt;
        return kPassingSpeed;
    }
    others_.clear();
    for (const auto& [c, tc] : traffic_.Get(GameObject::Find("TrafficCarsContainer"))) {
        if (tc && tc->parked()) continue;
        const Rigidbody* rb = tc ? tc->body.get() : nullptr;
        others_.push_back({c->transform().position(), rb ? rb->velocity() : Vector3{}});
    }
    Other blocker{{}, {1e3f, 0, 0}};
    const float cap = CapFor(car, path, others_, braking, &blocker);
    const bool standing = blocker.velocity.x * blocker.velocity.x + blocker.velocity.z * blocker.velocity.z < 0.25f;
    if (cap < 3.0f && standing && std::fabs(car.speed) < 2.0f) {
        stillFor_ += dt;
        standing_ = blocker.position;
    } else {
        stillFor_ = 0;
    }
    float slowest = cap;
    if (passing_) {
        const float d = Flat(car.position, passed_);
        if (d > 22.0f) passing_ = false;
        else if (d < 14.0f) slowest = std::min(slowest, kPassingSpeed);
    }
    // Held up behind something that does not move for long: drive on and let the car's own
    // getting-unstuck find a way round it.
    if (cap < 1.5f && std::fabs(car.speed) < 1.0f)
        heldFor_ += dt;
    else
        heldFor_ = 0;
    if (heldFor_ > 6.0f) {
        heldFor_ = 0;
        ignoreFor_ = 4.0f;
    }
    return slowest;
}

std::vector<Vector3> PassOnTheLeft(const std::vector<Vector3>& path, const Vector3& from, const Vector3& at,
                                   bool inCrossing) {
    Ahead a = PathAhead(from, path, 1e9f);
    float along = 0;
    Vector3 dir;
    if (!OnPath(a, at, kWidthLater, along, dir)) return path;
    // Only along a straight stretch: round a corner the other side of the street is no way past.
    for (size_t i = 0; i + 1 < a.points.size() && !inCrossing; ++i) {
        if (a.along[i + 1] < along - 12.0f || a.along[i] > along + 16.0f) continue;
        const float dx = a.points[i + 1].x - a.points[i].x, dz = a.points[i + 1].z - a.points[i].z;
        const float len = std::sqrt(dx * dx + dz * dz);
        // A step of a few metres (a route's last metres across the lane to its end point) is no corner.
        if (len > 3.0f && (dx * dir.x + dz * dir.z) / len < 0.94f) return path;
    }
    const Vector3 left{-dir.z, 0, dir.x};
    constexpr float kOut = 4.5f;
    std::vector<Vector3> out{from};
    // Out to the side ahead of the car only: a point level with it or behind (the car stopped
    // close, or turning into the way the standing car faces) would turn it round into that car.
    for (const Vector3& p : {at - dir * 8.0f + left * kOut, at + left * kOut, at + dir * 8.0f + left * kOut})
        if (FlatDot(p - from, dir) > 2.0f) out.push_back(p);
    const size_t round = out.size();
    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.along[i] > along + 16.0f) out.push_back(a.points[i]);
    if (out.size() == round) out.push_back(at + dir * 20.0f);
    return out;
}

}  // namespace rc::autopilot
