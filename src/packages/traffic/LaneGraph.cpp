#include "packages/traffic/LaneGraph.h"

#include <algorithm>
#include <cmath>

namespace rc {

int LaneGraph::AddNode(const Vector3& p) {
    nodes_.push_back(p);
    out_.emplace_back();
    return static_cast<int>(nodes_.size()) - 1;
}

int LaneGraph::AddLane(int a, int b, float speedLimitKmh, float offset) {
    Lane l;
    l.from = a;
    l.to = b;
    l.speedLimit = speedLimitKmh;
    l.offset = offset;
    l.length = Vector3::Distance(nodes_[static_cast<size_t>(a)], nodes_[static_cast<size_t>(b)]);
    lanes_.push_back(l);
    const int i = static_cast<int>(lanes_.size()) - 1;
    out_[static_cast<size_t>(a)].push_back(i);
    return i;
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
    const Vector3 right = Vector3::Cross(Vector3::up(), Direction(lane)).normalized();
    return centre + right * l.offset;
}

Vector3 LaneGraph::Direction(int lane) const {
    const Lane& l = this->lane(lane);
    return (nodes_[static_cast<size_t>(l.to)] - nodes_[static_cast<size_t>(l.from)]).normalized();
}

float LaneGraph::Project(int lane, const Vector3& p) const {
    const Lane& l = this->lane(lane);
    const Vector3& a = nodes_[static_cast<size_t>(l.from)];
    return Mathf::Clamp(Vector3::Dot(p - a, Direction(lane)), 0.0f, l.length);
}

int LaneGraph::NearestLane(const Vector3& p) const {
    int best = -1;
    float bestD = INFINITY;
    for (int i = 0; i < static_cast<int>(lanes_.size()); ++i) {
        Vector3 d = PointOn(i, Project(i, p)) - p;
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
    int k = std::min(static_cast<int>(Mathf::Clamp01(pick) * static_cast<float>(ways)), ways - 1);
    for (int o : out) {
        if (this->lane(o).to == l.from) continue;
        if (k-- == 0) return o;
    }
    return out.front();
}

}  // namespace rc
