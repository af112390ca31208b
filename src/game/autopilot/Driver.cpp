#include "game/autopilot/Driver.h"

#include <algorithm>
#include <cmath>

#include "game/autopilot/RoadNetwork.h"

namespace rc::autopilot {

namespace {

constexpr float kStuckTime = 1.6f;
constexpr float kReverseTime = 1.4f;
// A way on far round (DriveStyle::turnRoundAngle) is reached by backing round first, for at most
// this long.
constexpr float kBackRoundTime = 2.4f;
// Backing round into something (a wall behind, a kerb's corner): after this long without getting
// under kBlockedSpeed the other half of a three-point turn pulls forward round at full lock, for
// at most kPullRoundTime, and the same when pulling forward is blocked.
constexpr float kBlockedTime = 1.2f;
constexpr float kBlockedSpeed = 0.6f;  // m/s
constexpr float kPullRoundTime = 2.4f;

// A piece of path on the ground: its length, Flat(a, b), and its direction, FlatDir(b - a), from
// one square root (the same one, so both come out as those give them). Kept inline: it runs for
// every point of the speed planning, where a call costs more than it saves.
struct FlatSegment {
    float length = 0;
    Vector3 dir;
};

[[gnu::always_inline]] inline FlatSegment Segment(const Vector3& a, const Vector3& b) {
    const Vector3 d = b - a;
    const Vector3 flat{d.x, 0, d.z};
    const float m = flat.magnitude();
    return {m, m > 1e-5f ? flat / m : Vector3{}};
}

}  // namespace

void Driver::SetPath(std::vector<Vector3>&& path) { SetPath(std::move(path), {}); }

void Driver::SetPath(const std::vector<Vector3>& path) {
    path_.assign(path.begin(), path.end());
    limits_.clear();
    Restart();
}

void Driver::SetPath(std::vector<Vector3> path, std::vector<float> limitsKmh) {
    path_ = std::move(path);
    limits_ = std::move(limitsKmh);
    if (limits_.size() != path_.size()) limits_.clear();
    Restart();
}

void Driver::Restart() {
    segment_ = 0;
    along_ = 0;
}

void Driver::ResetRecovery() {
    stuckFor_ = 0;
    reverseLeft_ = 0;
    backRoundLeft_ = 0;
    pullRoundLeft_ = 0;
    turnBlocked_ = 0;
    recoveries_ = 0;
}

void Driver::Advance(const Vector3& at) {
    // Look a few segments ahead of the current one for the nearest; never step back, so a path
    // that passes near itself is still driven in order.
    float best = 1e30f;
    size_t bestSeg = segment_;
    float bestAlong = 0;
    for (size_t s = segment_; s + 1 < path_.size() && s < segment_ + 12; ++s) {
        const Vector3 a = path_[s], b = path_[s + 1];
        const Vector3 ab{b.x - a.x, 0, b.z - a.z};
        const float len2 = ab.x * ab.x + ab.z * ab.z;
        float t = len2 > 1e-6f ? FlatDot(at - a, ab) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const Vector3 p = a + (b - a) * t;
        const float d = Flat(p, at);
        if (d < best - 0.01f) {
            best = d;
            bestSeg = s;
            bestAlong = t * std::sqrt(len2);
        }
    }
    segment_ = bestSeg;
    along_ = bestAlong;
    offPath_ = path_.size() >= 2 ? best : 0.0f;
}

float Driver::remaining() const {
    float left = -along_;
    for (size_t s = segment_; s + 1 < path_.size(); ++s) left += Flat(path_[s], path_[s + 1]);
    return std::max(left, 0.0f);
}

Vector3 Driver::LookAhead(float distance) const {
    float left = distance + along_;
    for (size_t s = segment_; s + 1 < path_.size(); ++s) {
        const float len = Flat(path_[s], path_[s + 1]);
        if (left <= len && len > 1e-4f) return path_[s] + (path_[s + 1] - path_[s]) * (left / len);
        left -= len;
    }
    if (path_.size() < 2) return path_.empty() ? Vector3{} : path_.back();
    // Past the end: carry on the way the last segment points.
    const Vector3 dir = FlatDir(path_.back() - path_[path_.size() - 2]);
    return path_.back() + dir * std::max(left, 0.0f);
}

float Driver::SpeedFor(const std::vector<Vector3>& path, size_t from, const Vector3& at, const DriveStyle& style) {
    return SpeedFor(path, {}, from, at, style);
}

float Driver::SpeedFor(const std::vector<Vector3>& path, const std::vector<float>& limitsKmh, size_t from,
                       const Vector3& at, const DriveStyle& style) {
    // The top speed on the leg that ends at point i.
    const bool byLimits = style.roadLimitScale > 0 && limitsKmh.size() == path.size();
    const auto legSpeed = [&](size_t i) {
        if (!byLimits || i >= path.size()) return style.maxSpeed;
        return std::max(style.maxSpeed, limitsKmh[i] / 3.6f * style.roadLimitScale);
    };
    float allowed = legSpeed(from + 1);
    float s = 0;
    // Each segment's direction serves the turns at both its ends, and its length the corner
    // spans at both ends and the distance run: each is worked out once.
    FlatSegment in = from + 1 < path.size() ? Segment(path[from], path[from + 1]) : FlatSegment{};
    for (size_t i = from + 1; i < path.size() && s < 260.0f; ++i) {
        s += i == from + 1 ? Flat(at, path[i]) : in.length;
        // A slower leg starts here: be down to its speed on arrival.
        float v = legSpeed(i + 1);
        if (i + 1 < path.size()) {
            // Corner speed from the turn at this point over the shorter of its two segments.
            const FlatSegment out = Segment(path[i], path[i + 1]);
            const float cosA = std::clamp(FlatDot(in.dir, out.dir), -1.0f, 1.0f);
            const float inLength = in.length;
            in = out;
            // Nearly straight on (well under the 0.02 rad that counts as a turn): no arc cosine.
            const float angle = cosA > 0.99985f ? 0.0f : std::acos(cosA);
            if (angle > 0.02f) {
                const float span = std::max(std::min({inLength, out.length, style.cornerSpan}), 4.0f);
                const float radius = span / angle;
                v = std::min(v, std::sqrt(style.cornerGrip * radius));
            }
        } else if (!style.keepEndSpeed) {
            v = style.endSpeed;
        }
        allowed = std::min(allowed, std::sqrt(v * v + 2.0f * style.braking * s));
    }
    return std::max(allowed, 0.0f);
}

DriveCommand Driver::Step(const CarView& car, const DriveStyle& style, float dt) {
    DriveCommand cmd;
    if (path_.size() < 2) {
        cmd.throttle = car.speed > 0.5f ? -1.0f : 0.0f;
        return cmd;
    }
    Advance(car.position);

    // Getting unstuck: back off with the wheels turned the other way, then try again.
    if (reverseLeft_ > 0) {
        reverseLeft_ -= dt;
        cmd.throttle = -1;
        cmd.steer = -lastSteer_;
        if (reverseLeft_ <= 0) stuckFor_ = 0;
        return cmd;
    }

    const float speed = car.speed;
    const Vector3 fwd = FlatDir(car.forward);
    const Vector3 right{fwd.z, 0, -fwd.x};

    // Turning round: when the way on lies behind a slow car, back round first with the wheels
    // turned away from it (the nose swings towards it), then drive on at full lock. A car that
    // only drives forward needs more room than a street has.
    {
        const Vector3 on = LookAhead(15.0f) - car.position;
        const float behind = std::atan2(FlatDot(on, right), FlatDot(on, fwd));
        const bool roundEnough = std::fabs(behind) < std::min(1.4f, 0.7f * style.turnRoundAngle);
        if (backRoundLeft_ <= 0 && pullRoundLeft_ <= 0 && std::fabs(speed) < style.turnRoundSpeed &&
            std::fabs(behind) > style.turnRoundAngle) {
            backRoundLeft_ = kBackRoundTime;
            backRoundSide_ = behind > 0 ? 1.0f : -1.0f;
            turnBlocked_ = 0;
        }
        if (backRoundLeft_ > 0) {
            backRoundLeft_ -= dt;
            if (roundEnough) backRoundLeft_ = 0;
            turnBlocked_ = speed > -kBlockedSpeed ? turnBlocked_ + dt : 0.0f;
            if (backRoundLeft_ > 0 && turnBlocked_ > kBlockedTime) {
                backRoundLeft_ = 0;
                pullRoundLeft_ = kPullRoundTime;
                turnBlocked_ = 0;
            }
            if (backRoundLeft_ > 0) {
                cmd.throttle = speed < -4.0f ? 0.0f : -1.0f;
                cmd.steer = -backRoundSide_;
                lastSteer_ = cmd.steer;
                stuckFor_ = 0;
                return cmd;
            }
        }
        // Forward at full lock towards the way on: the nose swings the same way as backing round
        // swung it. Once this is blocked too, or over, backing round may start again.
        if (pullRoundLeft_ > 0) {
            pullRoundLeft_ -= dt;
            if (roundEnough) pullRoundLeft_ = 0;
            turnBlocked_ = speed < kBlockedSpeed ? turnBlocked_ + dt : 0.0f;
            if (turnBlocked_ > kBlockedTime) pullRoundLeft_ = 0;
            if (pullRoundLeft_ > 0) {
                cmd.throttle = speed > 4.0f ? 0.0f : 1.0f;
                cmd.steer = backRoundSide_;
                lastSteer_ = cmd.steer;
                stuckFor_ = 0;
                return cmd;
            }
        }
    }

    const float lookDist = std::clamp(5.0f + 0.55f * std::fabs(speed), 6.0f, 32.0f);
    const Vector3 target = LookAhead(lookDist);
    const Vector3 to = target - car.position;
    const float lateral = FlatDot(to, right), longitudinal = FlatDot(to, fwd);
    const float angle = std::atan2(lateral, longitudinal);  // radians, right positive
    float steer = std::clamp(angle * 2.2f, -1.0f, 1.0f);

    float wanted = std::min(SpeedFor(path_, limits_, segment_, car.position, style), style.speedCap);
    // A target behind the car: turn round slowly instead of racing away from it.
    if (std::fabs(angle) > 1.6f) wanted = std::min(wanted, 6.0f);
    else if (std::fabs(angle) > 0.8f) wanted = std::min(wanted, 10.0f);

    if (speed < -0.5f) {
        cmd.throttle = 1;  // rolling backwards: brake, then drive on
    } else if (speed < wanted - 0.6f) {
        cmd.throttle = 1;
    } else if (speed > wanted + 1.2f) {
        cmd.throttle = -1;
    }
    // Nearly stopped at the end of the path: hold the car instead of creeping into reverse.
    if (wanted < 0.5f && speed < 1.0f) cmd.throttle = 0, cmd.handbrake = true;
    cmd.steer = steer;
    lastSteer_ = steer;

    const bool tryingToMove = cmd.throttle > 0 && wanted > 2.0f;
    if (tryingToMove && std::fabs(speed) < style.stuckSpeed)
        stuckFor_ += dt;
    else
        stuckFor_ = std::max(0.0f, stuckFor_ - dt);
    if (stuckFor_ > kStuckTime) {
        reverseLeft_ = kReverseTime + 0.4f * static_cast<float>(recoveries_ % 3);
        ++recoveries_;
        if (std::fabs(lastSteer_) < 0.3f) lastSteer_ = (recoveries_ % 2) ? 0.8f : -0.8f;
    }
    return cmd;
}

}  // namespace rc::autopilot
