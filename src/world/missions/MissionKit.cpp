/*
 * Builds the scene objects and driving routes that missions are made of. Small helpers stack up:
 * an empty object becomes a visible block, a solid block or a trigger, and from these come end
 * markers, gates, beacons and AI cars. Routes are lists of points with level directions, either
 * sampled along one named road or searched over the lane graph and then evenly resampled. A route
 * can then be turned into waypoints for an AI car, measured, or checked for bends. Route functions
 * report failure with an empty route, so callers need to test for that before indexing.
 */
#include "world/missions/MissionKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_set>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Primitives.h"
#include "game/ai/AICarController.h"
#include "game/ai/WaypointsContainer.h"
#include "game/missions/Beacon.h"
#include "game/missions/Clignote.h"
#include "game/missions/EndMission.h"
#include "game/missions/Gyrophare.h"
#include "game/missions/controllers/CheckWarn.h"
#include "game/vehicle/SimpleCarPhysic.h"
#include "world/CarModels.h"
#include "world/LaneGraph.h"
#include "world/WorldMap.h"

namespace rc::world::missions {

// The height is the highest drivable surface, so a point over a bridge lands on the deck and not
// on the ground or water below. The y of a point passed in is ignored.
Vector3 Ground(float x, float z) { return {x, WorldMap::Get().SurfaceHeight(x, z), z}; }
Vector3 Ground(const Vector3& p) { return Ground(p.x, p.z); }

// Drops the vertical part before normalising, so a car on a slope still gives a level unit
// direction. The rotation must not point straight up or down, which would leave nothing to
// normalise.
Vector3 Heading(const Quaternion& q) {
    Vector3 f = q * Vector3::forward();
    f.y = 0;
    return f.normalized();
}

// `at` and `rot` are in world space even under a parent: BeaconRings passes the full ground
// position again for each child ring.
GameObject* Empty(const std::string& name, GameObject* parent, const Vector3& at, const Quaternion& rot) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().SetPositionAndRotation(at, rot);
    return go;
}

// The size is built into the mesh and the transform's scale is left alone, so children attached to
// a block are not stretched.
GameObject* Block(const std::string& name, GameObject* parent, const Vector3& at, const Vector3& size,
                  const Color& colour, const Quaternion& rot) {
    GameObject* go = Empty(name, parent, at, rot);
    go->AddComponent<MeshFilter>()->mesh = Primitives::Box(size);
    go->AddComponent<MeshRenderer>()->material.color = colour;
    return go;
}

// The collider gets the same size as the mesh, so what is seen and what is hit agree.
GameObject* SolidBlock(const std::string& name, GameObject* parent, const Vector3& at, const Vector3& size,
                       const Color& colour, const Quaternion& rot) {
    GameObject* go = Block(name, parent, at, size, colour, rot);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
}

// A trigger box detects overlaps without stopping anything, so cars drive through it. It has no
// mesh; callers that want something visible add one.
GameObject* Sensor(const std::string& name, GameObject* parent, const Vector3& at, const Vector3& size,
                   const Quaternion& rot) {
    GameObject* go = Empty(name, parent, at, rot);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    return go;
}

// The trigger is 5 high with its centre 2.5 above `ground`, so it reaches from the road up to 5.
// The returned component lets the mission finish setting it up.
EndMission* EndMarker(GameObject* parent, const Vector3& ground, bool warning, float size) {
    GameObject* go = Sensor("EndMission", parent, ground + Vector3{0, 2.5f, 0}, {size, 5, size});
    // A flat pad drawn on the road, the part that blinks.
    go->AddComponent<MeshFilter>()->mesh = Primitives::Box({size, 0.08f, size});
    auto* r = go->AddComponent<MeshRenderer>();
    r->material.color = Color{1, 0.85f, 0.1f, 0.8f};
    r->material.lit = false;
    go->AddComponent<Clignote>()->isWarning = warning;
    return go->AddComponent<EndMission>();
}

// Hands back two new objects through the reference parameters. The first one's rotation is
// levelled, so the two points must be some horizontal distance apart; the height difference is
// kept only in the positions.
void IntroCamera(GameObject* parent, const Vector3& look, const Vector3& from, GameObject*& pos, GameObject*& lookAt) {
    Vector3 dir = look - from;
    dir.y = 0;
    pos = Empty("CameraFirstPos", parent, from, Quaternion::LookRotation(dir.normalized()));
    lookAt = Empty("CameraFirstLook", parent, look);
}

// `dir` is the way through the gate: the trigger spans `width` across it and is 3 deep along it.
// The posts and the beam are children placed relative to the trigger's centre, 2.5 above the
// ground, so they turn with the gate. The beam's top is at 2.5 + 3.2 + 0.2 = 5.9, level with the
// posts' top at 2.5 + 0.7 + 2.7 = 5.9.
CheckWarn* Gate(const std::string& name, GameObject* parent, const Vector3& ground, const Vector3& dir, float width) {
    const Quaternion rot = Quaternion::LookRotation(dir);
    GameObject* go = Sensor(name, parent, ground + Vector3{0, 2.5f, 0}, {width, 5, 3}, rot);
    go->AddComponent<MeshFilter>()->mesh = Primitives::Box({width, 0.05f, 0.6f});
    go->AddComponent<MeshRenderer>()->material.lit = false;
    // The arch: two posts and a beam, painted with the gate's state.
    GameObject* arch = GameObject::Create("torusgrand", go);
    arch->transform().setLocalPosition({0, 3.2f, 0});
    arch->AddComponent<MeshFilter>()->mesh = Primitives::Box({width, 0.4f, 0.4f});
    arch->AddComponent<MeshRenderer>();
    // Half the width to either side puts the posts at the edges of the trigger.
    for (float side : {-0.5f, 0.5f}) {
        GameObject* post = GameObject::Create("Post", go);
        post->transform().setLocalPosition({side * width, 0.7f, 0});
        post->AddComponent<MeshFilter>()->mesh = Primitives::Box({0.3f, 5.4f, 0.3f});
        post->AddComponent<MeshRenderer>()->material.color = Color{0.9f, 0.9f, 0.9f, 1};
    }
    return go->AddComponent<CheckWarn>();
}

// Links the gates both ways in list order. The first gate's `previousCheck` and the last one's
// `nextCheck` are not touched, so the chain is open and not a ring; an empty list does nothing.
void Chain(const std::vector<CheckWarn*>& gates) {
    for (size_t i = 0; i < gates.size(); ++i) {
        if (i > 0) gates[i]->previousCheck = gates[i - 1];
        if (i + 1 < gates.size()) gates[i]->nextCheck = gates[i + 1];
    }
}

GameObject* BeaconRings(GameObject* parent, const Vector3& ground) {
    GameObject* go = Empty("Beacon", parent, ground);
    auto* beacon = go->AddComponent<Beacon>();
    beacon->minY = 0;
    beacon->maxY = 12;
    beacon->Speed = 4;
    // The rings start at 0, 4 and 8, which spaces them evenly over the beacon's range of 0 to 12.
    // Changing the number of rings or `maxY` means changing the spacing too.
    for (int i = 0; i < 3; ++i) {
        GameObject* ring = Block("Ring", go, ground + Vector3{0, 4.0f * static_cast<float>(i), 0}, {6, 0.3f, 6},
                                 Color{1, 0.8f, 0.1f, 0.6f});
        ring->GetComponent<MeshRenderer>()->material.lit = false;
        ring->AddComponent<BeaconRing>();
    }
    return go;
}

// ---- AI cars --------------------------------------------------------------------------------

AICarController* AiCar(const std::string& name, GameObject* parent, const Vector3& ground, const Vector3& dir,
                       const AiCarLook& look) {
    // The root starts 0.6 above the ground. With wheels mounted at -0.1 and a radius of 0.35,
    // their lowest points begin 0.15 above the road, and the body box, from -0.25 to 0.95 around
    // the root, begins 0.35 above it.
    GameObject* root = Empty(name, parent, ground + Vector3{0, 0.6f, 0}, Quaternion::LookRotation(dir));
    root->setLayer(kAiLayer);
    auto* body = root->AddComponent<Rigidbody>();
    body->mass = 1200;
    body->angularDrag = 0.5f;
    body->setCenterOfMass({0, -0.1f, 0});
    auto* shape = root->AddComponent<BoxCollider>();
    shape->size = {1.8f, 1.2f, 4.0f};
    shape->center = {0, 0.35f, 0};
    auto* engine = root->AddComponent<AudioSource>();
    engine->loop = true;
    auto* car = root->AddComponent<SimpleCarPhysic>();
    car->audioSource = engine;
    // The look: the patrol car for the police, the sporty models for racers, a muscle car for the
    // getaway, a sedan for the cars to follow, in the paint the mission chose.
    int model = 2;
    // The police flag wins over the name. Racers are told apart by the last character: Racer1,
    // Racer2 and Racer3 get models 6, 5 and 8, and Racer4 starts again at 6. Other names keep
    // model 2, so renaming a car can change its look.
    if (look.police)
        model = kPoliceModel;
    else if (name.rfind("Racer", 0) == 0)
        model = std::array{6, 5, 8}[static_cast<size_t>(name.back() - '1') % 3];
    else if (name == "Target")
        model = 5;
    // The result is kept because the brake lights and beacons it lists are wired to the car
    // further down.
    const ComputerCarBody drawn = BuildComputerCarBody(model, root, look.paint);
    // The two front mounts come first; the loop relies on that order when it sorts wheels 0 and 1
    // into the front list and the rest into the back list.
    const Vector3 mounts[4] = {{-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create("Wheel" + std::to_string(i), root);
        w->setLayer(kAiLayer);
        w->transform().setLocalPosition(mounts[i]);
        auto* wc = w->AddComponent<WheelCollider>();
        wc->radius = 0.35f;
        (i < 2 ? car->FrontWheels : car->BackWheels).emplace_back(wc);
    }
    for (GameObject* light : drawn.brakeLights) car->brakeLigths.emplace_back(light);
    GameObject* smoke = GameObject::Create("CrashedSmokes", root);
    smoke->transform().setLocalPosition({0, 0.6f, 1.5f});
    auto* emitter = smoke->AddComponent<ParticleEmitter>();
    // The smoke starts switched off and is handed to the controller through `crashedSmokes`.
    emitter->emit = false;
    auto* ai = root->AddComponent<AICarController>();
    ai->crashedSmokes = emitter;
    ai->allCollider.emplace_back(root);
    // `beacons` is null for a body without them, and then the controller's field stays as it was.
    if (Gyrophare* beacons = drawn.beacons) {
        // A police car on the road has its lights going; the controller puts them out when it is done.
        beacons->SetActive(true);
        ai->Gyrophare = beacons->gameObject();
    }
    return ai;
}

// Each point is shifted sideways by `offset`, positive to the right of travel and negative to the
// left.
WaypointsContainer* Waypoints(const std::string& name, GameObject* parent, const Route& route, float offset) {
    GameObject* go = Empty(name, parent, route.empty() ? Vector3{} : route.front().position);
    auto* w = go->AddComponent<WaypointsContainer>();
    for (const RoutePoint& p : route) {
        const Vector3 right = RightOf(p.direction);
        // The height is looked up after the sideways shift, since the surface there can differ
        // from the centre line's. The waypoint then sits 0.5 above it.
        w->AddWaypoint(Ground(p.position + right * offset) + Vector3{0, 0.5f, 0}, right);
    }
    return w;
}

// ---- Routes ---------------------------------------------------------------------------------

float Length(const Route& route) {
    float len = 0;
    // Starting at the second point makes an empty or one-point route 0 long.
    for (size_t i = 1; i < route.size(); ++i) len += Vector3::Distance(route[i - 1].position, route[i].position);
    return len;
}

// Walks the route and puts a point every `step` units, measured across segment joins. With a step
// of 6 and two segments of 10, points fall at 0, 6, 12 and 18, and the end at 20 is added as well.
// `step` must be above zero, or the walk along a segment would not end.
Route Resample(const Route& route, float step) {
    Route out;
    if (route.empty()) return out;
    out.push_back(route.front());
    // How far the walk has gone since the last point it put down. In the example, the first
    // segment leaves 4, so the next point comes 2 into the second.
    float carry = 0;
    for (size_t i = 1; i < route.size(); ++i) {
        const Vector3 a = route[i - 1].position, b = route[i].position;
        const float seg = Vector3::Distance(a, b);
        // Repeated points would divide by a length of zero below, so they are skipped.
        if (seg < 1e-4f) continue;
        Vector3 dir = b - a;
        dir.y = 0;
        dir = dir.normalized();
        float t = step - carry;
        while (t <= seg) {
            out.push_back({Vector3::Lerp(a, b, t / seg), dir});
            t += step;
        }
        carry = seg - (t - step);
    }
    // The true end is added only if it is more than 0.3 of a step away, which avoids a tiny last
    // gap. For a step of 6 the result may thus stop up to 1.8 short.
    if (Vector3::Distance(out.back().position, route.back().position) > step * 0.3f) out.push_back(route.back());
    // Each point's direction towards the next one, the last one keeping the previous.
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        Vector3 d = out[i + 1].position - out[i].position;
        d.y = 0;
        // Points almost on top of each other, seen from above, keep the direction of the segment
        // they came from.
        if (d.magnitude() > 1e-3f) out[i].direction = d.normalized();
    }
    if (out.size() > 1) out.back().direction = out[out.size() - 2].direction;
    return out;
}

namespace {

// The result of a search, indexed by lane. `dist` is the cost to the end of that lane, infinite if
// it was not reached, and `parent` is -1 for the first lane and for unreached ones.
struct LanePlan {
    std::vector<float> dist;
    std::vector<int> parent;  // previous lane
};

// Shortest lane sequences from `first`, never turning straight back except at dead ends;
// lanes in `avoid` (and their reverses) cost four times their length.
LanePlan PlanFrom(int first, const std::unordered_set<long long>& avoid) {
    const LaneGraph& g = LaneGraph::Get();
    LanePlan p;
    p.dist.assign(g.lanes.size(), std::numeric_limits<float>::infinity());
    p.parent.assign(g.lanes.size(), -1);
    using Item = std::pair<float, int>;
    // Dijkstra's algorithm with lanes as the nodes, so that the turn rule can see which lane one
    // arrives by. `std::greater` makes the queue hand out the cheapest entry first.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    // The first lane's own length is not counted, so costs are measured from its end.
    p.dist[static_cast<size_t>(first)] = 0;
    open.push({0, first});
    // Ordering the two node indices gives a lane and its reverse the same key: 3 to 7 and 7 to 3
    // both give 3000016. Indices must stay below 1000003 to keep keys distinct, and RoadLoop must
    // build its keys the same way.
    auto key = [](int a, int b) { return static_cast<long long>(std::min(a, b)) * 1000003LL + std::max(a, b); };
    while (!open.empty()) {
        auto [d, l] = open.top();
        open.pop();
        // The queue has no way to lower an entry, so a cheaper one is pushed beside it; outdated
        // entries are dropped here.
        if (d > p.dist[static_cast<size_t>(l)]) continue;
        const Lane& lane = g.lanes[static_cast<size_t>(l)];
        const LaneNode& node = g.nodes[static_cast<size_t>(lane.to)];
        for (int m : node.outgoing) {
            const Lane& next = g.lanes[static_cast<size_t>(m)];
            // A lane back to where this one began is refused unless it is the only way out of the
            // node.
            if (next.to == lane.from && node.outgoing.size() > 1) continue;
            const float cost = next.length * (avoid.count(key(next.from, next.to)) ? 4.0f : 1.0f);
            if (d + cost < p.dist[static_cast<size_t>(m)]) {
                p.dist[static_cast<size_t>(m)] = d + cost;
                p.parent[static_cast<size_t>(m)] = l;
                open.push({d + cost, m});
            }
        }
    }
    return p;
}

// Follows the parents back from `last` to the -1 of the first lane, then reverses the list. An
// unreached lane would come back alone, so callers check that its cost is finite first.
std::vector<int> Unwind(const LanePlan& p, int last) {
    std::vector<int> lanes;
    for (int l = last; l >= 0; l = p.parent[static_cast<size_t>(l)]) lanes.push_back(l);
    std::reverse(lanes.begin(), lanes.end());
    return lanes;
}

// The outgoing lane of the node nearest `start` that best follows `heading`.
int FirstLane(const Vector3& start, const Vector3& heading) {
    const LaneGraph& g = LaneGraph::Get();
    const int n = g.NearestNode(start);
    if (n < 0) return -1;
    int best = -1;
    // Lower than any dot product of unit vectors, so some outgoing lane is chosen even if all lead
    // against the heading. The result is -1 only when there is no node or no way out of it.
    float bestDot = -2;
    for (int l : g.nodes[static_cast<size_t>(n)].outgoing) {
        const Lane& lane = g.lanes[static_cast<size_t>(l)];
        Vector3 d = g.nodes[static_cast<size_t>(lane.to)].position - g.nodes[static_cast<size_t>(lane.from)].position;
        d.y = 0;
        const float dot = Vector3::Dot(d.normalized(), heading);
        if (dot > bestDot) {
            bestDot = dot;
            best = l;
        }
    }
    return best;
}

// Each lane gives its start node and the last lane also its end, so three lanes give four points
// before resampling to 6 units. The lanes must join end to end.
Route FromLanes(const std::vector<int>& lanes) {
    const LaneGraph& g = LaneGraph::Get();
    Route r;
    for (int l : lanes) {
        const Lane& lane = g.lanes[static_cast<size_t>(l)];
        const Vector3 a = g.nodes[static_cast<size_t>(lane.from)].position;
        Vector3 d = g.nodes[static_cast<size_t>(lane.to)].position - a;
        d.y = 0;
        r.push_back({a, d.normalized()});
    }
    if (!lanes.empty()) {
        const Lane& last = g.lanes[static_cast<size_t>(lanes.back())];
        r.push_back({g.nodes[static_cast<size_t>(last.to)].position, r.back().direction});
    }
    return Resample(r, 6);
}

}  // namespace

// The route runs between the nodes nearest `start` and `goal`, not the exact positions. Several
// lanes can end at the goal's node, so the cheapest to reach is taken.
Route RoadPath(const Vector3& start, const Vector3& heading, const Vector3& goal) {
    const LaneGraph& g = LaneGraph::Get();
    const int first = FirstLane(start, heading);
    const int target = g.NearestNode(goal);
    if (first < 0 || target < 0) return {};
    const LanePlan p = PlanFrom(first, {});
    int best = -1;
    for (size_t l = 0; l < g.lanes.size(); ++l)
        if (g.lanes[l].to == target && (best < 0 || p.dist[l] < p.dist[static_cast<size_t>(best)])) best = static_cast<int>(l);
    if (best < 0 || !std::isfinite(p.dist[static_cast<size_t>(best)])) return {};
    return FromLanes(Unwind(p, best));
}

// Plans a way out to a turning point, then a way home that prefers other roads. `length` is a
// guide: only the way out is held to a range, and the lap is as long as the return makes it.
Route RoadLoop(const Vector3& start, const Vector3& heading, float length) {
    const LaneGraph& g = LaneGraph::Get();
    const int first = FirstLane(start, heading);
    if (first < 0) return {};
    const int home = g.lanes[static_cast<size_t>(first)].from;
    const LanePlan out = PlanFrom(first, {});
    // The turning point: the farthest lane end (in a straight line) within half the lap.
    int via = -1;
    float far = -1;
    for (size_t l = 0; l < g.lanes.size(); ++l) {
        const float d = out.dist[l];
        // For a length of 1000, the turning point must lie 300 to 500 beyond the end of the first
        // lane.
        if (!std::isfinite(d) || d < length * 0.3f || d > length * 0.5f) continue;
        const float straight = Vector3::Distance(g.nodes[static_cast<size_t>(g.lanes[l].to)].position, start);
        if (straight > far) {
            far = straight;
            via = static_cast<int>(l);
        }
    }
    if (via < 0) return {};
    std::vector<int> lanes = Unwind(out, via);
    std::unordered_set<long long> used;
    for (int l : lanes) {
        const Lane& lane = g.lanes[static_cast<size_t>(l)];
        used.insert(static_cast<long long>(std::min(lane.from, lane.to)) * 1000003LL + std::max(lane.from, lane.to));
    }
    // The return starts on the lane that reached the turning point, so the turn rule applies there
    // too. Roads of the way out cost four times as much: 100 units count as 400, so a detour below
    // that wins. These costs are therefore not plain distances.
    const LanePlan back = PlanFrom(via, used);
    int best = -1;
    for (size_t l = 0; l < g.lanes.size(); ++l)
        if (g.lanes[l].to == home && std::isfinite(back.dist[l]) &&
            (best < 0 || back.dist[l] < back.dist[static_cast<size_t>(best)]))
            best = static_cast<int>(l);
    if (best < 0) return {};
    std::vector<int> ret = Unwind(back, best);
    // The return begins with the turning lane, which already ends the way out, so its first entry
    // is left out.
    lanes.insert(lanes.end(), ret.begin() + 1, ret.end());
    Route r = FromLanes(lanes);
    // Resampling may stop a little short of the home node; this closes the lap exactly.
    if (!r.empty()) r.back().position = r.front().position;
    return r;
}

// `sign` is 1 along the road's samples or -1 against them, which also flips the directions. The
// route stops at the road's end: from 100 backwards with a step of 30, it has points at 100, 70,
// 40 and 10. `step` must be above zero.
Route AlongRoad(const std::string& road, float s, float sign, float length, float step) {
    Route r;
    const Road* rd = WorldMap::Get().FindRoad(road);
    if (!rd) return r;
    for (float d = 0; d <= length; d += step) {
        const float at = s + sign * d;
        if (at < 0 || at > rd->length()) break;
        const RoadSample p = rd->At(at);
        r.push_back({p.position, p.direction * sign});
    }
    return r;
}

// Gives the index of the first point at least `distance` along. With points 6 apart, 15 gives
// index 3, at 18. Past the end it gives the last index, and an empty route gives 0, which is not a
// valid index there.
size_t PointAfter(const Route& route, float distance) {
    float run = 0;
    for (size_t i = 1; i < route.size(); ++i) {
        run += Vector3::Distance(route[i - 1].position, route[i].position);
        if (run >= distance) return i;
    }
    return route.empty() ? 0 : route.size() - 1;
}

// Compares each direction ahead with the one at `i` and keeps the largest angle. Bends are not
// added up, so a swerve and its correction count as the swerve alone. `i` must be a valid index
// unless the route is empty.
float TurnAhead(const Route& route, size_t i, float span) {
    if (route.empty()) return 0;
    const Vector3 d0 = route[i].direction;
    float run = 0, worst = 0;
    // The span is tested before each step, so the last point may lie beyond it: with points 6
    // apart and a span of 20, the one at 24 still counts.
    for (size_t j = i + 1; j < route.size() && run < span; ++j) {
        run += Vector3::Distance(route[j - 1].position, route[j].position);
        worst = std::max(worst, Vector3::Angle(d0, route[j].direction));
    }
    return worst;
}

}  // namespace rc::world::missions
