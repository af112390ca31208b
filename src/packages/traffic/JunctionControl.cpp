#include "packages/traffic/JunctionControl.h"

#include <algorithm>
#include <cmath>

namespace rc {

namespace {

float Cross2(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

// Horizontal distance between segments p0-p1 and q0-q1 (0 when they cross).
float SegmentGap(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1) {
    const float rx = p1.x - p0.x, rz = p1.z - p0.z, sx = q1.x - q0.x, sz = q1.z - q0.z;
    const float d = Cross2(rx, rz, sx, sz);
    if (std::fabs(d) > 1e-6f) {
        const float t = Cross2(q0.x - p0.x, q0.z - p0.z, sx, sz) / d;
        const float u = Cross2(q0.x - p0.x, q0.z - p0.z, rx, rz) / d;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return 0;
    }
    auto pointToSeg = [](const Vector3& p, const Vector3& a, const Vector3& b) {
        const float bx = b.x - a.x, bz = b.z - a.z;
        const float len2 = bx * bx + bz * bz;
        float t = len2 > 0 ? ((p.x - a.x) * bx + (p.z - a.z) * bz) / len2 : 0;
        t = std::clamp(t, 0.0f, 1.0f);
        return std::hypot(p.x - (a.x + bx * t), p.z - (a.z + bz * t));
    };
    return std::min({pointToSeg(p0, q0, q1), pointToSeg(p1, q0, q1), pointToSeg(q0, p0, p1), pointToSeg(q1, p0, p1)});
}

}  // namespace

JunctionControl::JunctionControl(std::shared_ptr<const LaneGraph> graph) : graph_(std::move(graph)) {
    junctions_.resize(graph_ ? graph_->nodes().size() : 0);
}

bool JunctionControl::Compatible(int fromA, int toA, int fromB, int toB) const {
    if (fromA == fromB) return true;  // one behind the other: the follower keeps its gap
    if (toA == toB) return false;     // both into one lane
    const LaneGraph& g = *graph_;
    // The way through is the chord from the end of the lane in to the start of the lane out,
    // reaching a few metres back along both, where the cars still are while it is theirs.
    constexpr float kReach = 4.0f;
    auto chord = [&](int from, int to, Vector3& a0, Vector3& a1, Vector3& b0, Vector3& b1) {
        const float len = g.lane(from).length;
        a0 = g.PointOn(from, std::max(0.0f, len - kReach));
        a1 = g.PointOn(from, len);
        b0 = g.PointOn(to, 0);
        b1 = g.PointOn(to, std::min(kReach, g.lane(to).length));
    };
    Vector3 pa[4], pb[4];
    chord(fromA, toA, pa[0], pa[1], pa[2], pa[3]);
    chord(fromB, toB, pb[0], pb[1], pb[2], pb[3]);
    float gap = INFINITY;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) gap = std::min(gap, SegmentGap(pa[i], pa[i + 1], pb[j], pb[j + 1]));
    return gap >= pathClearance;
}

bool JunctionControl::Request(const void* car, int from, int to, double now) {
    const LaneGraph& g = *graph_;
    const int node = g.lane(from).to;
    if (node < 0 || static_cast<size_t>(node) >= junctions_.size()) return true;
    Junction& j = junctions_[static_cast<size_t>(node)];
    Claim* mine = nullptr;
    Claim* freeSlot = nullptr;
    for (Claim& c : j.claims) {
        if (c.car && c.car != car &&
            (c.grantedAt >= 0 ? now - c.grantedAt > claimTimeout : now - c.seen > waitTimeout))
            c = Claim{};  // stale
        if (c.car == car) mine = &c;
        else if (!c.car && !freeSlot) freeSlot = &c;
    }
    if (mine && (mine->from != from || mine->to != to)) *mine = Claim{};  // changed its mind: queues again
    if (!mine || !mine->car) {
        if (!mine) mine = freeSlot;
        if (!mine) return false;  // the junction's table is full: wait for room
        *mine = Claim{car, from, to, now, -1, nextOrder_++};
    }
    mine->seen = now;
    if (mine->grantedAt >= 0) return true;
    // Go when no granted claim and no earlier waiter is on a crossing path.
    for (const Claim& c : j.claims) {
        if (!c.car || &c == mine) continue;
        if (c.grantedAt < 0 && c.order > mine->order) continue;
        if (!Compatible(from, to, c.from, c.to)) return false;
    }
    mine->grantedAt = now;
    return true;
}

void JunctionControl::Release(int node, const void* car) {
    if (node < 0 || static_cast<size_t>(node) >= junctions_.size()) return;
    for (Claim& c : junctions_[static_cast<size_t>(node)].claims)
        if (c.car == car) c = Claim{};
}

void JunctionControl::ReleaseAll(const void* car) {
    for (Junction& j : junctions_)
        for (Claim& c : j.claims)
            if (c.car == car) c = Claim{};
}

int JunctionControl::Holders(int node) const {
    int n = 0;
    for (const Claim& c : junctions_[static_cast<size_t>(node)].claims) n += c.car && c.grantedAt >= 0 ? 1 : 0;
    return n;
}

}  // namespace rc
