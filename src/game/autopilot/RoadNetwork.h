// The road network as the autopilot plans on it: lane points and the lanes between them.
#pragma once

#include <cmath>

#include <vector>

#include "engine/core/Math.h"

namespace rc::autopilot {

// A directed graph of lanes; the world fills it from its own road data.
struct RoadNetwork {
    struct Node {
        Vector3 position;       // on the road's centre line
        std::vector<int> out;   // lanes leaving here
    };
    struct Lane {
        int from = 0, to = 0;
        float length = 0;
        float offset = 3;       // metres right of the centre line, the side cars drive on
        float speedLimit = 50;  // km/h
    };
    std::vector<Node> nodes;
    std::vector<Lane> lanes;

    bool empty() const { return nodes.empty(); }
    // The node nearest to `p`; with a heading, nodes behind the car count as farther away, so a
    // route starts the way the car already points. -1 when the network is empty.
    int Nearest(const Vector3& p, const Vector3* heading = nullptr) const;
    // Points along the right-hand lanes from the node nearest `from` to the node nearest `to`
    // (shortest by length), starting with `from` and ending with `to`. Just the two points when
    // there is no route or the target is closer than the road.
    // With `limitsKmh`, it is filled alongside: the posted limit of the lane each point is
    // reached by (0 where the way is not a lane's, e.g. a straight line to the target).
    std::vector<Vector3> Route(const Vector3& from, const Vector3& heading, const Vector3& to,
                               std::vector<float>* limitsKmh = nullptr) const;
    // Whether a node where three or more roads meet lies within `radius` of `p`.
    bool NearJunction(const Vector3& p, float radius) const;
    // The right-hand lane point of `lane` at its start or end.
    Vector3 LanePoint(const Lane& lane, bool atEnd) const;
};

// Horizontal distance.
inline float Flat(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
// The horizontal part of v as a unit vector (zero for a vertical or zero v), and the dot product
// of the horizontal parts: the autopilot steers on the map, heights aside.
inline Vector3 FlatDir(const Vector3& v) { return Vector3{v.x, 0, v.z}.normalized(); }
inline float FlatDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.z * b.z; }

}  // namespace rc::autopilot
