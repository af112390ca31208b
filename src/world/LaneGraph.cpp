#include "world/LaneGraph.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "world/WorldMap.h"

namespace rc::world {

namespace {

float Flat(const Vector3& a, const Vector3& b) { return Vector2::Distance({a.x, a.z}, {b.x, b.z}); }

}  // namespace

const LaneGraph& LaneGraph::Get() {
    static const LaneGraph graph;
    return graph;
}

LaneGraph::LaneGraph() {
    const WorldMap& map = WorldMap::Get();
    // The nodes binned in a coarse grid over the world, so that the nearest one within a few
    // metres is looked for in the cells around a point only: any node closer than the radius lies
    // in them (with a metre to spare), and the pick is the one a walk over every node in order
    // would make, the nearest, the first on a tie.
    constexpr int kCells = 64;
    constexpr float kCellSize = kWorldSize / kCells;
    std::vector<std::vector<int>> cells(kCells * kCells);
    auto cellOf = [](float v) { return std::clamp(static_cast<int>((v + kWorldHalf) / kCellSize), 0, kCells - 1); };
    auto addNode = [&](const Vector3& p) {
        nodes.push_back({p, {}, {}, false});
        const int id = static_cast<int>(nodes.size()) - 1;
        cells[static_cast<size_t>(cellOf(p.z) * kCells + cellOf(p.x))].push_back(id);
        return id;
    };
    auto nearest = [&](const Vector3& p, float radius) {
        int best = -1;
        float bd = radius;
        const int x0 = cellOf(p.x - radius - 1), x1 = cellOf(p.x + radius + 1);
        const int z0 = cellOf(p.z - radius - 1), z1 = cellOf(p.z + radius + 1);
        for (int cz = z0; cz <= z1; ++cz)
            for (int cx = x0; cx <= x1; ++cx)
                for (const int i : cells[static_cast<size_t>(cz * kCells + cx)])
                    if (const float d = Flat(nodes[static_cast<size_t>(i)].position, p);
                        d < bd || (d == bd && best >= 0 && i < best)) {
                        bd = d;
                        best = i;
                    }
        return best;
    };

    // The town crossings first: every street piece ends at one.
    const float o = kCityCenter.x - kTownSpacing * (kTownLines / 2),
                oz = kCityCenter.z - kTownSpacing * (kTownLines / 2);
    for (int i = 0; i < kTownLines; ++i)
        for (int j = 0; j < kTownLines; ++j) {
            const int n = addNode(
                {o + kTownSpacing * static_cast<float>(i), kTownHeight, oz + kTownSpacing * static_cast<float>(j)});
            nodes[static_cast<size_t>(n)].junction = true;
        }

    // Road ends that meet another road part-way along it (T junctions): a stop on that road.
    std::vector<const Road*> roads;
    for (const Road& r : map.roads())
        if (r.traffic) roads.push_back(&r);
    std::map<const Road*, std::vector<float>> extraStops;
    // How far each road end reaches for the stop it meets: a wide road's centre line can lie
    // farther from the end than the end's own road is wide.
    std::map<const RoadSample*, float> endReach;
    for (const Road* r : roads)
        for (const RoadSample* end : {&r->samples.front(), &r->samples.back()}) {
            if (nearest(end->position, kStreetHalfWidth + 2.0f) >= 0) continue;
            for (const Road* other : roads) {
                if (other == r) continue;
                float bestS = -1, bd = other->halfWidth + 3.0f;
                for (const RoadSample& s : other->samples)
                    if (const float d = Flat(s.position, end->position); d < bd) {
                        bd = d;
                        bestS = s.s;
                    }
                if (bestS >= 0) {
                    extraStops[other].push_back(bestS);
                    endReach[end] = std::max(endReach[end], bd + 1.0f);
                }
            }
        }

    for (const Road* r : roads) {
        const float spacing = r->kind == RoadKind::Mountain ? 9.0f : 24.0f;
        const float len = r->length();
        std::vector<float> stops;
        const int count = std::max(1, static_cast<int>(std::round(len / spacing)));
        for (int k = 0; k <= count; ++k) stops.push_back(len * static_cast<float>(k) / static_cast<float>(count));
        for (float s : extraStops[r]) stops.push_back(s);
        std::sort(stops.begin(), stops.end());
        std::vector<int> ids;
        for (size_t k = 0; k < stops.size(); ++k) {
            const Vector3 p = r->At(stops[k]).position;
            const bool end = k == 0 || k + 1 == stops.size();
            float reach = 2.0f;
            if (end) {
                const auto it = endReach.find(k == 0 ? &r->samples.front() : &r->samples.back());
                reach =
                    std::max({kStreetHalfWidth + 2.0f, r->halfWidth + 3.0f, it != endReach.end() ? it->second : 0.0f});
            }
            // Ends join the crossing or junction they touch; stops close together are one stop.
            int id = nearest(p, reach);
            if (id < 0) id = addNode(p);
            if (!ids.empty() && ids.back() == id) continue;
            ids.push_back(id);
        }
        const int lanesEachWay = r->kind == RoadKind::Highway ? 2 : 1;
        for (size_t k = 0; k + 1 < ids.size(); ++k) {
            const int a = ids[k], b = ids[k + 1];
            const float length = Flat(nodes[static_cast<size_t>(a)].position, nodes[static_cast<size_t>(b)].position);
            for (int l = 0; l < lanesEachWay; ++l) {
                const float offset = r->halfWidth * (lanesEachWay == 1 ? 0.5f : (l == 0 ? 0.25f : 0.75f));
                for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
                    lanes.push_back({from, to, r->speedLimit, offset, length, r->name});
                    nodes[static_cast<size_t>(from)].outgoing.push_back(static_cast<int>(lanes.size()) - 1);
                    nodes[static_cast<size_t>(to)].incoming.push_back(static_cast<int>(lanes.size()) - 1);
                }
            }
        }
    }
    for (LaneNode& n : nodes) {
        std::vector<int> next;
        for (int l : n.outgoing) next.push_back(lanes[static_cast<size_t>(l)].to);
        std::sort(next.begin(), next.end());
        next.erase(std::unique(next.begin(), next.end()), next.end());
        if (next.size() >= 3) n.junction = true;
    }
}

int LaneGraph::NearestNode(const Vector3& p) const {
    int best = -1;
    float bd = 1e30f;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (const float d = Flat(nodes[i].position, p); d < bd) {
            bd = d;
            best = static_cast<int>(i);
        }
    return best;
}

std::vector<bool> LaneGraph::Reachable(int start) const {
    std::vector<bool> seen(nodes.size(), false);
    if (start < 0 || static_cast<size_t>(start) >= nodes.size()) return seen;
    std::vector<int> stack{start};
    seen[static_cast<size_t>(start)] = true;
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        for (int l : nodes[static_cast<size_t>(n)].outgoing) {
            const int to = lanes[static_cast<size_t>(l)].to;
            if (!seen[static_cast<size_t>(to)]) {
                seen[static_cast<size_t>(to)] = true;
                stack.push_back(to);
            }
        }
    }
    return seen;
}

}  // namespace rc::world
