// The traffic lanes of the town streets and main roads as a plain directed graph.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace rc::world {

// A point where lanes meet: a town crossing, a junction, or a stop every few metres along a road.
struct LaneNode {
    Vector3 position;           // on the road's centre line, on its surface
    std::vector<int> outgoing;  // lanes that start here
    std::vector<int> incoming;  // lanes that end here
    bool junction = false;      // a crossing or a junction of roads (three or more neighbours)
};

// One lane between two neighbouring nodes, driven from `from` to `to` on the right-hand side.
// Its centre line is the segment between the two nodes moved `laneOffset` metres to the right
// of the direction of travel (a car heading along +z has +x to its right).
struct Lane {
    int from = 0, to = 0;
    float speedLimit = 50.0f;  // km/h
    float laneOffset = 3.0f;   // metres right of the road's centre line
    float length = 0.0f;       // metres between the nodes
    std::string road;          // the road it belongs to (WorldMap road name)
};

// Built once from the world's roads. Off-road tracks are not part of it. A car arriving at a node
// by lane L may go on by any lane in that node's `outgoing` list; turning back onto the lane that
// leads to L's `from` is only needed at dead ends (the graph's road ends).
class LaneGraph {
public:
    static const LaneGraph& Get();

    std::vector<LaneNode> nodes;
    std::vector<Lane> lanes;

    // The node nearest to a point (horizontally); -1 when the graph is empty.
    int NearestNode(const Vector3& p) const;
    // Nodes reachable from `start` along lanes (start included).
    std::vector<bool> Reachable(int start) const;

    LaneGraph();
};

}  // namespace rc::world
