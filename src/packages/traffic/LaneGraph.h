// The road network traffic drives on: nodes, directed lanes between them with speed limits, junctions where lanes meet.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace rc {

// Plain data the world fills in once. A junction is any node with more than one lane leaving it.
class LaneGraph {
public:
    struct Lane {
        int from = 0;
        int to = 0;
        float speedLimit = 50;  // km/h
        float length = 0;
        float offset = 0;  // m right of the nodes' line: both directions share nodes, not tarmac
    };

    int AddNode(const Vector3& p);
    // A lane from node a to node b; returns its index.
    int AddLane(int a, int b, float speedLimitKmh, float offset = 0);
    // Lanes both ways between a and b.
    void AddRoad(int a, int b, float speedLimitKmh);

    const std::vector<Vector3>& nodes() const { return nodes_; }
    const std::vector<Lane>& lanes() const { return lanes_; }
    const Lane& lane(int i) const { return lanes_[static_cast<size_t>(i)]; }
    // Lanes leaving `node`.
    const std::vector<int>& Outgoing(int node) const { return out_[static_cast<size_t>(node)]; }
    bool empty() const { return lanes_.empty(); }

    Vector3 PointOn(int lane, float distance) const;
    Vector3 Direction(int lane) const;
    // Distance along `lane` of the point nearest to p (clamped to the lane).
    float Project(int lane, const Vector3& p) const;
    // The lane passing nearest to p (horizontally), -1 when there is none.
    int NearestLane(const Vector3& p) const;
    // The lane to take after `lane`: one leaving its end node chosen by `pick` (0..1), turning
    // back the way it came only at a dead end.
    int NextLane(int lane, float pick) const;

private:
    std::vector<Vector3> nodes_;
    std::vector<Lane> lanes_;
    std::vector<std::vector<int>> out_;
};

}  // namespace rc
