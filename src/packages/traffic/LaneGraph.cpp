/*
 * Stores a directed road graph in parallel arrays and answers the geometric questions of driving
 * on it. AddNode and AddLane keep the arrays in step, by node for `out_` and `neighbours_` and by
 * lane for `headings_`, so indices must come from those calls. Queries take a lane and a distance
 * from its start: PointOn and PointAlong turn these into a position, Project goes the other way,
 * and NearestLane combines the two.
 */
#include "packages/traffic/LaneGraph.h"

#include <algorithm>
#include <cmath>

namespace rc {

int LaneGraph::AddNode(const Vector3& p) {
    nodes_.push_back(p);
    out_.emplace_back();
    neighbours_.emplace_back();
    return static_cast<int>(nodes_.size()) - 1;
}

// Both nodes must already exist. The length is measured between the nodes, and the sideways offset
// does not change it.
int LaneGraph::AddLane(int a, int b, float speedLimitKmh, float offset) {
    Lane l;
    l.from = a;
    l.to = b;
    l.speedLimit = speedLimitKmh;
    l.offset = offset;
    l.length = Vector3::Distance(nodes_[static_cast<size_t>(a)], nodes_[static_cast<size_t>(b)]);
    lanes_.push_back(l);
    headings_.push_back(HeadingOf((nodes_[static_cast<size_t>(b)] - nodes_[static_cast<size_t>(a)]).normalized()));
    const int i = static_cast<int>(lanes_.size()) - 1;
    out_[static_cast<size_t>(a)].push_back(i);
    auto join = [this](int n, int other) {
        std::vector<int>& v = neighbours_[static_cast<size_t>(n)];
        // Each neighbour counts once, so the second lane of a two-way road does not make a node
        // look like a junction.
        if (n != other && std::find(v.begin(), v.end(), other) == v.end()) v.push_back(other);
    };
    join(a, b);
    join(b, a);
    return i;
}

// Expects a unit direction. One rising 3 over a run of 4 is (0, 0.6, 0.8): run 0.8, level (0, 0,
// 1), grade 0.75.
LaneGraph::Heading LaneGraph::HeadingOf(const Vector3& dir) {
    Heading h;
    h.dir = dir;
    h.right = Vector3::Cross(Vector3::up(), dir).normalized();
    const Vector3 flat(dir.x, 0, dir.z);
    const float run = flat.magnitude();
    h.hasRun = run > 1e-3f;
    if (h.hasRun) {
        h.level = flat / run;
        h.grade = dir.y / run;
    }
    return h;
}

float LaneGraph::Climb(int lane, const Vector3& levelHeading) const {
    const Heading& h = headings_[static_cast<size_t>(lane)];
    // On a lane of grade 0.75, heading along it gives 0.75, against it -0.75 and straight across
    // it 0.
    return h.grade * (h.hasRun ? Vector3::Dot(levelHeading, h.level) : 0.0f);
}

void LaneGraph::AddRoad(int a, int b, float speedLimitKmh) {
    AddLane(a, b, speedLimitKmh);
    AddLane(b, a, speedLimitKmh);
}

Vector3 LaneGraph::PointOn(int lane, float distance) const {
    const Lane& l = this->lane(lane);
    const Vector3& a = nodes_[static_cast<size_t>(l.from)];
    const Vector3& b = nodes_[static_cast<size_t>(l.to)];
    const Vector3 centre = l.length > 0 ? Vector3::Lerp(a, b, distance / l.length) : a;
    if (l.offset == 0) return centre;
    // Right of the direction of travel, level: a car heading along +z has +x on its right.
    return centre + headings_[static_cast<size_t>(lane)].right * l.offset;
}

Vector3 LaneGraph::PointAlong(int lane, float distance) const {
    const Lane& l = this->lane(lane);
    if (distance >= 0 && distance <= l.length) return PointOn(lane, distance);
    const Vector3 dir = Direction(lane);
    const Vector3 start = nodes_[static_cast<size_t>(l.from)] + headings_[static_cast<size_t>(lane)].right * l.offset;
    // The direction has unit length, so a distance of -2 lies 2 m before the start.
    return start + dir * distance;
}

void LaneGraph::Corner(int in, int out, float& alongIn, float& alongOut) const {
    alongIn = lane(in).length;
    alongOut = 0;
    const Vector3 d1 = Direction(in), d2 = Direction(out);
    const float cross = d1.x * d2.z - d1.z * d2.x;
    // Nearly straight on or nearly straight back there is no useful crossing, and dividing by a
    // tiny `cross` would blow up; the end of `in` and start of `out` stand.
    if (std::fabs(cross) < 0.2f || Vector3::Dot(d1, d2) < -0.9f) return;
    const Vector3 p1 = PointAlong(in, 0), p2 = PointAlong(out, 0);
    const float ex = p2.x - p1.x, ez = p2.z - p1.z;
    // Lines this close to parallel would put the crossing far away: keep it near the node.
    constexpr float kReach = 8.0f;
    // Solves p1 + d1 * s = p2 + d2 * t on the level plane. With a 20 m lane along +z turning into
    // one along +x, both offset 2, p1 is (2, 0) and p2 is (0, 18) in x and z, so `alongIn` is 18
    // and `alongOut` is 2.
    alongIn = Mathf::Clamp((ex * d2.z - ez * d2.x) / cross, alongIn - kReach, alongIn + kReach);
    alongOut = Mathf::Clamp((ex * d1.z - ez * d1.x) / cross, -kReach, kReach);
}

float LaneGraph::Project(int lane, const Vector3& p) const {
    const Lane& l = this->lane(lane);
    const Vector3& a = nodes_[static_cast<size_t>(l.from)];
    // Measured from the node without the offset, which is square to the direction and so adds
    // nothing to the product.
    return Mathf::Clamp(Vector3::Dot(p - a, Direction(lane)), 0.0f, l.length);
}

float LaneGraph::ProjectBeyond(int lane, const Vector3& p) const {
    const Lane& l = this->lane(lane);
    return std::max(0.0f, Vector3::Dot(p - nodes_[static_cast<size_t>(l.from)], Direction(lane)));
}

int LaneGraph::NearestLane(const Vector3& p) const {
    int best = -1;
    float bestD = INFINITY;
    for (int i = 0; i < static_cast<int>(lanes_.size()); ++i) {
        Vector3 d = PointOn(i, Project(i, p)) - p;
        // Height is ignored, so a lane on a bridge and one right below it tie; the strict
        // comparison then keeps the lower index.
        d.y = 0;
        if (d.sqrMagnitude() < bestD) {
            bestD = d.sqrMagnitude();
            best = i;
        }
    }
    return best;
}

int LaneGraph::NextLane(int lane, float pick) const {
    const Lane& l = this->lane(lane);
    const std::vector<int>& out = Outgoing(l.to);
    if (out.empty()) return -1;
    // Count the ways on that do not lead straight back.
    int ways = 0;
    for (int o : out) ways += this->lane(o).to != l.from ? 1 : 0;
    if (ways == 0) return out.front();
    // With three ways, a pick of 0.5 gives 1, the second way. A pick of 1 would give 3, one past
    // the last, hence the cap at 2.
    int k = std::min(static_cast<int>(Mathf::Clamp01(pick) * static_cast<float>(ways)), ways - 1);
    for (int o : out) {
        if (this->lane(o).to == l.from) continue;
        if (k-- == 0) return o;
    }
    return out.front();
}

}  // namespace rc
