// The road network traffic drives on: nodes, directed lanes between them with speed limits, junctions where lanes meet.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace rc {

// Plain data the world fills in once. A junction is a node where roads from three or more other
// nodes meet: there cars yield to each other (see JunctionControl).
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
    bool IsJunction(int node) const { return neighbours_[static_cast<size_t>(node)].size() >= 3; }

    Vector3 PointOn(int lane, float distance) const;
    Vector3 Direction(int lane) const { return headings_[static_cast<size_t>(lane)].dir; }
    // How steeply a level heading climbs driven on the lane: the lane's rise per metre of level
    // run times the heading's share along the lane's level direction (0 on a vertical lane).
    float Climb(int lane, const Vector3& levelHeading) const;
    // Like PointOn, but carries on along the lane's line beyond either end.
    Vector3 PointAlong(int lane, float distance) const;
    // Where a car turning from lane `in` into lane `out` meets the line of the lane out: distances
    // along `in` and along `out` of the crossing of the two lanes' lines. With offset lanes a turn
    // to the near side starts before the node and one across the road after it. A straight way on
    // (or a way back) gives the end of `in` and the start of `out`.
    void Corner(int in, int out, float& alongIn, float& alongOut) const;
    // Distance along `lane` of the point nearest to p (clamped to the lane).
    float Project(int lane, const Vector3& p) const;
    // The same along the lane's line carried on beyond its end (not before its start): how far a
    // car has come towards a turn that meets the next lane past the node.
    float ProjectBeyond(int lane, const Vector3& p) const;
    // The lane passing nearest to p (horizontally), -1 when there is none.
    int NearestLane(const Vector3& p) const;
    // The lane to take after `lane`: one leaving its end node chosen by `pick` (0..1), turning
    // back the way it came only at a dead end.
    int NextLane(int lane, float pick) const;

private:
    std::vector<Vector3> nodes_;
    std::vector<Lane> lanes_;
    std::vector<std::vector<int>> out_;
    std::vector<std::vector<int>> neighbours_;  // distinct nodes joined to each node by a lane
    // Per lane, worked out once when it is added (the nodes never move): its unit direction, the
    // level unit vector to its right, and its level direction and rise per metre of run, which
    // PointOn, Direction and Climb would otherwise work out afresh at every call.
    struct Heading {
        Vector3 dir;
        Vector3 right;
        bool hasRun = false;  // not vertical: level and grade mean something
        Vector3 level;
        float grade = 0;
    };
    static Heading HeadingOf(const Vector3& dir);
    std::vector<Heading> headings_;
};

}  // namespace rc
