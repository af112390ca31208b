#include "game/autopilot/RoadNetwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

namespace rc::autopilot {

int RoadNetwork::Nearest(const Vector3& p, const Vector3* heading) const {
    int best = -1;
    float bestCost = std::numeric_limits<float>::max();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Vector3& n = nodes[i].position;
        float cost = Flat(n, p);
        if (heading && cost > 4.0f) {
            const float ahead = (n.x - p.x) * heading->x + (n.z - p.z) * heading->z;
            if (ahead < 0) cost += 40.0f;  // turning round costs about this much road
        }
        if (nodes[i].out.empty()) cost += 1000.0f;  // a node nothing leaves is no start
        if (cost < bestCost) {
            bestCost = cost;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool RoadNetwork::NearJunction(const Vector3& p, float radius) const {
    for (const Node& n : nodes) {
        // Farther along either axis is farther away: no square root for most of the map.
        if (n.out.size() < 3 || std::fabs(n.position.x - p.x) > radius || std::fabs(n.position.z - p.z) > radius ||
            Flat(n.position, p) > radius)
            continue;
        std::vector<int> next;
        for (int li : n.out) next.push_back(lanes[static_cast<size_t>(li)].to);
        std::sort(next.begin(), next.end());
        if (std::unique(next.begin(), next.end()) - next.begin() >= 3) return true;
    }
    return false;
}

Vector3 RoadNetwork::LanePoint(const Lane& lane, bool atEnd) const {
    const Vector3& a = nodes[static_cast<size_t>(lane.from)].position;
    const Vector3& b = nodes[static_cast<size_t>(lane.to)].position;
    Vector3 dir{b.x - a.x, 0, b.z - a.z};
    const float len = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    if (len > 1e-3f) dir = dir * (1.0f / len);
    const Vector3 right{dir.z, 0, -dir.x};
    return (atEnd ? b : a) + right * lane.offset;
}

namespace {

// What turning round at the start of a route is worth in metres of road.
constexpr float kTurnRoundCost = 90.0f;

}  // namespace

std::vector<Vector3> RoadNetwork::Route(const Vector3& from, const Vector3& heading, const Vector3& to,
                                        std::vector<float>* limitsKmh) const {
    if (limitsKmh) *limitsKmh = {0, 0};
    const float direct = Flat(from, to);
    const int start = Nearest(from, &heading);
    const int goal = Nearest(to);
    if (start < 0 || goal < 0 || start == goal) return {from, to};
    // Going by road only pays when the roads are nearer than the target itself.
    if (Flat(nodes[static_cast<size_t>(start)].position, from) > direct ||
        Flat(nodes[static_cast<size_t>(goal)].position, to) > direct)
        return {from, to};

    // A* by length with the straight-line distance as the estimate.
    const size_t n = nodes.size();
    std::vector<float> cost(n, std::numeric_limits<float>::max());
    std::vector<int> via(n, -1);  // lane that reached the node
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    cost[static_cast<size_t>(start)] = 0;
    const Vector3& goalPos = nodes[static_cast<size_t>(goal)].position;
    open.push({Flat(nodes[static_cast<size_t>(start)].position, goalPos), start});
    while (!open.empty()) {
        const auto [f, u] = open.top();
        open.pop();
        if (u == goal) break;
        const size_t uu = static_cast<size_t>(u);
        if (f - Flat(nodes[uu].position, goalPos) > cost[uu] + 1e-3f) continue;  // stale entry
        for (int li : nodes[uu].out) {
            const Lane& lane = lanes[static_cast<size_t>(li)];
            const size_t v = static_cast<size_t>(lane.to);
            float c = cost[uu] + std::max(lane.length, 0.1f);
            if (u == start) {
                // Turning round on the spot takes the width of the street and then some; going
                // on round a block is often no slower.
                const Vector3& a = nodes[uu].position;
                const Vector3& b = nodes[v].position;
                if ((b.x - a.x) * heading.x + (b.z - a.z) * heading.z < 0) c += kTurnRoundCost;
            }
            if (c < cost[v]) {
                cost[v] = c;
                via[v] = li;
                open.push({c + Flat(nodes[v].position, goalPos), lane.to});
            }
        }
    }
    if (via[static_cast<size_t>(goal)] < 0) return {from, to};

    std::vector<int> chain;
    for (int at = goal; at != start;) {
        const int li = via[static_cast<size_t>(at)];
        chain.push_back(li);
        at = lanes[static_cast<size_t>(li)].from;
    }
    std::reverse(chain.begin(), chain.end());

    std::vector<Vector3> out{from};
    std::vector<float> limits{0};
    for (size_t i = 0; i < chain.size(); ++i) {
        const Lane& lane = lanes[static_cast<size_t>(chain[i])];
        const Vector3 a = LanePoint(lane, false);
        // At a node between two lanes, the middle of their two lane points rounds the corner.
        if (i == 0) {
            out.push_back(a);
            // Getting onto the road goes at the road's pace once the car is already on it.
            limits.push_back(Flat(from, a) < 15.0f ? lane.speedLimit : 0.0f);
        } else {
            out.back() = (out.back() + a) * 0.5f;
        }
        out.push_back(LanePoint(lane, true));
        limits.push_back(lane.speedLimit);
    }
    // Skip the first lane points when the car is already past them.
    while (out.size() > 3) {
        const Vector3 d1 = out[1] - from, seg = out[2] - out[1];
        if (d1.x * seg.x + d1.z * seg.z >= 0 || Flat(out[1], from) > 25.0f) break;
        out.erase(out.begin() + 1);
        limits.erase(limits.begin() + 1);
    }
    out.push_back(to);
    limits.push_back(0);  // leaving the road for the target
    if (limitsKmh) *limitsKmh = std::move(limits);
    return out;
}

}  // namespace rc::autopilot
