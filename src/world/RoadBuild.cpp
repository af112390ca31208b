#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/physics/Physics.h"
#include "world/MeshBuilder.h"
#include "world/WorldBuild.h"
#include "world/WorldMap.h"

namespace rc::world {

namespace {

constexpr size_t kChunkSamples = 80;  // ~240 units of road a drawing and collision chunk

const Color kAsphalt{0.23f, 0.23f, 0.25f, 1};
const Color kAsphaltLight{0.30f, 0.30f, 0.31f, 1};
const Color kPaint{0.92f, 0.92f, 0.88f, 1};
const Color kYellow{0.95f, 0.78f, 0.20f, 1};
const Color kDirt{0.50f, 0.40f, 0.27f, 1};
const Color kSidewalk{0.62f, 0.61f, 0.58f, 1};
const Color kConcrete{0.66f, 0.65f, 0.62f, 1};

// One lengthwise strip of a road's cross-section, from `lo` to `hi` (right of the centre line).
struct Strip {
    float lo, hi;
    Color color;
    Color dash;      // alternate colour every few units; same as color for a solid strip
    float lift = 0;  // sidewalks stand above the carriageway
};

std::vector<Strip> CrossSection(const Road& road) {
    const float w = road.halfWidth;
    std::vector<Strip> s;
    auto carriage = [&](float lo, float hi) { s.push_back({lo, hi, kAsphalt, kAsphalt}); };
    switch (road.kind) {
        case RoadKind::Dirt:
            s.push_back({-w, -w * 0.3f, kDirt, kDirt});
            s.push_back({-w * 0.3f, w * 0.3f, Shade(kDirt, 1.08f), Shade(kDirt, 1.08f)});
            s.push_back({w * 0.3f, w, kDirt, kDirt});
            break;
        case RoadKind::Highway:
            s.push_back({-w, -w + 0.4f, kPaint, kPaint});
            carriage(-w + 0.4f, -w * 0.5f - 0.15f);
            s.push_back({-w * 0.5f - 0.15f, -w * 0.5f + 0.15f, kPaint, kAsphalt});
            carriage(-w * 0.5f + 0.15f, -0.3f);
            s.push_back({-0.3f, 0.3f, kYellow, kYellow});
            carriage(0.3f, w * 0.5f - 0.15f);
            s.push_back({w * 0.5f - 0.15f, w * 0.5f + 0.15f, kPaint, kAsphalt});
            carriage(w * 0.5f + 0.15f, w - 0.4f);
            s.push_back({w - 0.4f, w, kPaint, kPaint});
            break;
        case RoadKind::Street:
            carriage(-w, -0.12f);
            s.push_back({-0.12f, 0.12f, kPaint, kAsphalt});
            carriage(0.12f, w);
            s.push_back({-w - kSidewalkWidth, -w, kSidewalk, kSidewalk, 0.15f});
            s.push_back({w, w + kSidewalkWidth, kSidewalk, kSidewalk, 0.15f});
            break;
        default:
            s.push_back({-w, -w + 0.3f, kPaint, kPaint});
            carriage(-w + 0.3f, -0.12f);
            s.push_back({-0.12f, 0.12f, road.kind == RoadKind::Mountain ? kYellow : kPaint, kAsphalt});
            carriage(0.12f, w - 0.3f);
            s.push_back({w - 0.3f, w, kPaint, kPaint});
            break;
    }
    return s;
}

Vector3 Right(const RoadSample& s) { return {s.direction.z, 0, -s.direction.x}; }

// Road chunks are drawn simpler from these distances on: straight runs as single quads with the
// markings laid over them, then without the markings (thinner than a pixel by then).
constexpr float kRoadLodNear = 120.0f;
constexpr float kRoadLodFar = 500.0f;
// How far above the carriageway the simple chunks' markings lie: within the depth buffer's reach
// up to the farther distance, and not so high that it shows.
constexpr float kMarkingLift = 0.04f;

bool Dashed(const RoadSample& a) { return static_cast<int>(a.s / 4.5f) % 2 == 1; }

float DistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const float len2 = Vector3::Dot(ab, ab);
    const float t = len2 > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0.0f;
    return (p - (a + ab * t)).magnitude();
}

// The samples of [from, to] where the road bends, from and to included: between two neighbours of
// the list it runs straight and level to within a centimetre, so one quad a strip draws it.
std::vector<size_t> Bends(const Road& road, size_t from, size_t to) {
    std::vector<size_t> cuts{from};
    size_t start = from;
    for (size_t end = from + 2; end <= to; ++end) {
        const RoadSample& a = road.samples[start];
        const RoadSample& b = road.samples[end];
        bool straight = Vector3::Dot(a.direction, b.direction) > 0.99995f;
        for (size_t k = start + 1; k < end && straight; ++k)
            straight = DistanceToSegment(road.samples[k].position, a.position, b.position) < 0.01f &&
                       Vector3::Dot(a.direction, road.samples[k].direction) > 0.99995f;
        if (!straight) {
            cuts.push_back(end - 1);
            start = end - 1;
        }
    }
    cuts.push_back(to);
    return cuts;
}

// A distant chunk of samples [from, to]: every strip in one colour over the straight runs (all
// strips cut at the same samples, so no edge ends partway along another), dashed strips in their
// gap colour with the marks laid over it when `markings`.
MeshPtr SimpleChunk(const Road& road, const std::vector<Strip>& strips, size_t from, size_t to, bool markings) {
    MeshBuilder m;
    const std::vector<size_t> cuts = Bends(road, from, to);
    for (const Strip& st : strips) {
        const Vector3 up{0, st.lift, 0};
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            const RoadSample& a = road.samples[cuts[c]];
            const RoadSample& b = road.samples[cuts[c + 1]];
            m.Quad(a.position + Right(a) * st.lo + up, a.position + Right(a) * st.hi + up,
                   b.position + Right(b) * st.lo + up, b.position + Right(b) * st.hi + up, st.dash);
            if (st.lift > 0) {
                const float edge = st.lo < 0 ? st.hi : st.lo;
                const Vector3 ea = a.position + Right(a) * edge, eb = b.position + Right(b) * edge;
                if (st.lo < 0)
                    m.Quad(ea, eb, ea + up, eb + up, Shade(kSidewalk, 0.85f), Right(a));
                else
                    m.Quad(eb, ea, eb + up, ea + up, Shade(kSidewalk, 0.85f), -Right(a));
            }
        }
        if (!markings || st.dash == st.color) continue;
        const Vector3 lift{0, st.lift + kMarkingLift, 0};
        for (size_t i = from; i < to; ++i) {
            if (Dashed(road.samples[i])) continue;
            const RoadSample& a = road.samples[i];
            const RoadSample& b = road.samples[i + 1];
            m.Quad(a.position + Right(a) * st.lo + lift, a.position + Right(a) * st.hi + lift,
                   b.position + Right(b) * st.lo + lift, b.position + Right(b) * st.hi + lift, st.color);
        }
    }
    return m.mesh;
}

// A drivable surface: one collider ribbon for the chunk's samples [from, to].
// The carriageway's two ends reach a metre further, so a car standing on an end has road under
// it. A raised strip (a sidewalk) stops where it is drawn: a street ends at the edge of the one
// it meets, and a sidewalk reaching on would stand as an unseen kerb in that street's lane.
void AddSurface(MeshBuilder& col, const Road& road, size_t from, size_t to, float lo, float hi, float lift,
                const std::vector<bool>* dropped = nullptr) {
    const bool pastEnds = lift <= 0;
    for (size_t i = from; i < to; ++i) {
        RoadSample a = road.samples[i];
        RoadSample b = road.samples[i + 1];
        if (pastEnds && i == 0) a.position = a.position - a.direction;
        if (pastEnds && i + 2 == road.samples.size()) b.position = b.position + b.direction;
        const Vector3 up{0, dropped && (*dropped)[i] ? 0.0f : lift, 0};
        col.Quad(a.position + Right(a) * lo + up, a.position + Right(a) * hi + up, b.position + Right(b) * lo + up,
                 b.position + Right(b) * hi + up, Color::white());
    }
}

// A slope along a road from its edge (signed: negative left of the centre line) `width` metres
// outwards, from `top` down to `bottom` relative to the road, over the segments `keep` accepts
// (segment i joins samples i and i + 1).
struct Slope {
    float edge, width, top, bottom;
    Color colour;
    bool pastEnds = true;  // the collider reaches a metre past the road's ends, as its surface does
};

template <class Keep>
void AddSlope(MeshBuilder& m, const Road& road, size_t from, size_t to, const Slope& s, bool collider, Keep keep) {
    const bool left = s.edge < 0;
    const float foot = s.edge + (left ? -s.width : s.width);
    const Vector3 top{0, s.top, 0}, bottom{0, s.bottom, 0};
    for (size_t i = from; i < to; ++i) {
        if (!keep(i)) continue;
        RoadSample a = road.samples[i];
        RoadSample b = road.samples[i + 1];
        const bool pastEnds = collider && s.pastEnds;
        if (pastEnds && i == 0) a.position = a.position - a.direction;
        if (pastEnds && i + 2 == road.samples.size()) b.position = b.position + b.direction;
        const Vector3 ea = a.position + Right(a) * s.edge + top, eb = b.position + Right(b) * s.edge + top;
        const Vector3 fa = a.position + Right(a) * foot + bottom, fb = b.position + Right(b) * foot + bottom;
        if (left)
            m.Quad(fa, ea, fb, eb, s.colour);
        else
            m.Quad(ea, fa, eb, fb, s.colour);
    }
}

// A raised sidewalk's outer edge slopes down into the ground beside it, so a car that left the
// street can drive back up instead of meeting a wall as tall as its wheels.
constexpr float kKerbSlope = 1.4f;  // metres out from the edge to where the slope meets the ground

// A strip dropped to the road's level (see BuildRoads) is drawn this far under it.
constexpr float kDroppedKerbSink = 0.04f;

// Where a strip is dropped to the road's level (`dropped`, see BuildRoads) its slope starts there.
void AddKerbSlope(MeshBuilder& m, const Road& road, size_t from, size_t to, const Strip& st,
                  const std::vector<bool>& dropped, bool collider) {
    // A slope down from a raised strip stops with the strip (see AddSurface).
    Slope s{st.lo < 0 ? st.lo : st.hi, kKerbSlope, st.lift, -(kRoadClearance + 0.05f), Shade(kSidewalk, 0.8f), false};
    AddSlope(m, road, from, to, s, collider, [&](size_t i) { return !dropped[i]; });
    s.top = collider ? 0.0f : -kDroppedKerbSink;
    AddSlope(m, road, from, to, s, collider, [&](size_t i) { return dropped[i]; });
}

// Where the ground beside a road lies below its edge (the ground is kept a little under every road,
// lies lower still on an embankment, and was cut to a lower road's level at a junction), the edge
// continues as a slope down into it, so a car that slipped off climbs back instead of standing
// against a step as tall as its wheels.
constexpr float kShoulderWidth = 4.0f, kShoulderDrop = 1.8f;
constexpr Color kShoulder{0.4f, 0.46f, 0.27f, 1};

void AddShoulders(MeshBuilder& m, const WorldMap& map, const Road& road, size_t from, size_t to, bool collider) {
    for (const float side : {-1.0f, 1.0f}) {
        const Slope s{side * road.halfWidth, kShoulderWidth, 0, -kShoulderDrop, kShoulder};
        const auto below = [&](const RoadSample& r) {
            const Vector3 p = r.position + Right(r) * (s.edge + side);
            return map.TerrainHeight(p.x, p.z) < r.position.y - 0.2f;
        };
        AddSlope(m, road, from, to, s, collider, [&](size_t i) {
            const RoadSample& a = road.samples[i];
            const RoadSample& b = road.samples[i + 1];
            return !(a.bridge || b.bridge || a.tunnel || b.tunnel) && (below(a) || below(b));
        });
    }
}

// Deck edges, railings and piers along a run of bridge samples.
void BuildBridge(const WorldMap& map, const Road& road, size_t from, size_t to, GameObject* parent, int index) {
    MeshBuilder deck, rail;
    const float w = road.halfWidth + 0.3f;
    for (size_t i = std::max<size_t>(from, 1) - 1; i < std::min(to + 1, road.samples.size() - 1); ++i) {
        const RoadSample& a = road.samples[i];
        const RoadSample& b = road.samples[i + 1];
        const Vector3 ra = Right(a), rb = Right(b);
        const Vector3 down{0, -1.6f, 0}, up{0, 1.1f, 0};
        // Outer faces of the deck slab, its underside, then the parapets.
        deck.Quad(a.position + ra * w + down, b.position + rb * w + down, a.position + ra * w, b.position + rb * w,
                  kConcrete, ra);
        deck.Quad(b.position - rb * w + down, a.position - ra * w + down, b.position - rb * w, a.position - ra * w,
                  kConcrete, -ra);
        deck.Quad(b.position - rb * w + down, b.position + rb * w + down, a.position - ra * w + down,
                  a.position + ra * w + down, Shade(kConcrete, 0.8f), Vector3::down());
        rail.Quad(a.position + ra * w, b.position + rb * w, a.position + ra * w + up, b.position + rb * w + up,
                  kConcrete, -ra);
        rail.Quad(b.position - rb * w, a.position - ra * w, b.position - rb * w + up, a.position - ra * w + up,
                  kConcrete, ra);
    }
    const std::string name = "Bridge " + road.name + " " + std::to_string(index);
    GameObject* bridge = MeshObject(name, parent, deck.mesh, kLayerLarge);
    GameObject* railing = MeshObject(name + " railing", bridge, rail.mesh, kLayerLarge);
    railing->GetComponent<MeshRenderer>()->material.doubleSided = true;
    railing->AddComponent<MeshCollider>()->sharedMesh = rail.mesh;
    MeshBuilder piers;
    for (size_t i = from; i <= to; i += 8) {
        const RoadSample& s = road.samples[i];
        const float ground = map.TerrainHeight(s.position.x, s.position.z) - 1.0f;
        const float top = s.position.y - 1.6f;
        if (top - ground < 1.0f) continue;
        piers.Box({s.position.x, (top + ground) * 0.5f, s.position.z}, {2.2f, top - ground, 2.2f},
                  Shade(kConcrete, 0.9f), kConcrete);
    }
    if (!piers.empty()) {
        GameObject* p = MeshObject(name + " piers", bridge, piers.mesh, kLayerLarge);
        p->AddComponent<MeshCollider>()->sharedMesh = piers.mesh;
    }
}

// The covered gallery: walls and a roof over the road, and an earth mound that closes the cutting.
void BuildGallery(const WorldMap& map, const Road& road, size_t from, size_t to, GameObject* parent) {
    MeshBuilder walls, roof, mound;
    const float w = road.halfWidth + 1.2f, high = 7.5f, reach = w + 9.0f;
    const Color inner{0.30f, 0.29f, 0.28f, 1};
    for (size_t i = from; i < to; ++i) {
        const RoadSample& a = road.samples[i];
        const RoadSample& b = road.samples[i + 1];
        const Vector3 ra = Right(a), rb = Right(b), up{0, high, 0}, roofUp{0, high + 0.8f, 0};
        walls.Quad(b.position + rb * w, a.position + ra * w, b.position + rb * w + up, a.position + ra * w + up, inner,
                   -ra);
        walls.Quad(a.position - ra * w, b.position - rb * w, a.position - ra * w + up, b.position - rb * w + up, inner,
                   ra);
        roof.Quad(b.position - rb * w + up, b.position + rb * w + up, a.position - ra * w + up,
                  a.position + ra * w + up, Shade(inner, 0.7f), Vector3::down());
        // The mound: from the roof's edge down to the ground at the top of the cutting.
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 ea = a.position + ra * (side * w) + roofUp, eb = b.position + rb * (side * w) + roofUp;
            Vector3 ga = a.position + ra * (side * reach), gb = b.position + rb * (side * reach);
            ga.y = map.TerrainHeight(ga.x, ga.z) - 0.3f;
            gb.y = map.TerrainHeight(gb.x, gb.z) - 0.3f;
            const Color earth{0.50f, 0.48f, 0.45f, 1};
            if (side > 0)
                mound.Quad(ea, ga, eb, gb, earth);
            else
                mound.Quad(ga, ea, gb, eb, earth);
        }
        const Vector3 ta = a.position + roofUp, tb = b.position + roofUp;
        mound.Quad(ta - ra * w, ta + ra * w, tb - rb * w, tb + rb * w, {0.55f, 0.53f, 0.50f, 1});
    }
    GameObject* g = MeshObject("Tunnel", parent, walls.mesh, kLayerLarge);
    g->GetComponent<MeshRenderer>()->material.lit = false;
    g->AddComponent<MeshCollider>()->sharedMesh = walls.mesh;
    GameObject* r = MeshObject("Tunnel roof", g, roof.mesh, kLayerLarge);
    r->GetComponent<MeshRenderer>()->material.lit = false;
    r->AddComponent<MeshCollider>()->sharedMesh = roof.mesh;
    GameObject* m = MeshObject("Tunnel mound", g, mound.mesh, kLayerLarge);
    m->GetComponent<MeshRenderer>()->material.doubleSided = true;
    // Portal frames at both mouths.
    MeshBuilder portal;
    for (size_t i : {from, to}) {
        const RoadSample& s = road.samples[i];
        const Vector3 r0 = Right(s);
        const float yaw = std::atan2(s.direction.x, s.direction.z);
        (void)yaw;
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 c = s.position + r0 * (side * (w + 0.6f)) + Vector3{0, high * 0.5f, 0};
            portal.Box(c, {1.2f, high + 1.0f, 1.2f}, kConcrete, kConcrete);
        }
    }
    MeshObject("Tunnel portals", g, portal.mesh, kLayerLarge);
}

// Per segment of a raised strip: whether it is dropped to the road's level because another road's
// carriageway runs over it (the highway meets the town wider than its streets), as a dropped kerb
// at a driveway. Raised, it would stand in that road's lanes.
std::vector<bool> DroppedSegments(const WorldMap& map, const Road& road, const Strip& st) {
    std::vector<bool> dropped(road.samples.size(), false);
    for (size_t i = 0; i + 1 < road.samples.size(); ++i) {
        const RoadSample& a = road.samples[i];
        for (const float t : {0.0f, 1.0f})
            for (const float f : {0.05f, 0.5f, 0.95f}) {
                const Vector3 q = Vector3::Lerp(a.position, road.samples[i + 1].position, t) +
                                  Right(a) * Mathf::Lerp(st.lo, st.hi, f);
                if (map.OnOtherCarriageway(q.x, q.z, &road)) dropped[i] = true;
            }
    }
    return dropped;
}

}  // namespace

void BuildRoads(const WorldMap& map, GameObject* root) {
    // Headless the pieces keep their colliders and objects but have nothing to draw.
    const bool drawn = !Application::isBatchMode;
    GameObject* roads = GameObject::Create("Roads", root);
    int bridges = 0;
    for (const Road& road : map.roads()) {
        const std::vector<Strip> strips = CrossSection(road);
        const size_t n = road.samples.size();
        std::vector<std::vector<bool>> dropped(strips.size());
        for (size_t k = 0; k < strips.size(); ++k)
            if (strips[k].lift > 0) dropped[k] = DroppedSegments(map, road, strips[k]);
        const auto isDropped = [&](size_t k, size_t i) { return !dropped[k].empty() && dropped[k][i]; };
        for (size_t from = 0, c = 0; from + 1 < n; from += kChunkSamples, ++c) {
            const size_t to = std::min(n - 1, from + kChunkSamples);
            MeshBuilder vis, col;
            // The collider: a quad a segment for the carriageway, each raised strip and its kerb
            // slope, and at most one a side for the shoulders.
            size_t raised = 0;
            for (const Strip& st : strips) raised += st.lift > 0 ? 1 : 0;
            col.Reserve((to - from) * (1 + 2 * raised + (road.kind != RoadKind::Street ? 2 : 0)));
            bool anyDropped = false;
            for (size_t k = 0; k < strips.size(); ++k) {
                const Strip& st = strips[k];
                for (size_t i = from; i < to; ++i) anyDropped = anyDropped || isDropped(k, i);
                if (!drawn) continue;
                for (size_t i = from; i < to; ++i) {
                    const RoadSample& a = road.samples[i];
                    const RoadSample& b = road.samples[i + 1];
                    // A dropped strip is drawn a little under the road level, so that the road running
                    // over it shows there instead of both flickering through each other.
                    const Vector3 up{0, isDropped(k, i) ? -kDroppedKerbSink : st.lift, 0};
                    const bool dash = Dashed(a);
                    vis.Quad(a.position + Right(a) * st.lo + up, a.position + Right(a) * st.hi + up,
                             b.position + Right(b) * st.lo + up, b.position + Right(b) * st.hi + up,
                             dash ? st.dash : st.color);
                }
                if (st.lift > 0) {
                    // The kerb's face, so a raised sidewalk does not float.
                    for (size_t i = from; i < to; ++i) {
                        if (isDropped(k, i)) continue;
                        const RoadSample& a = road.samples[i];
                        const RoadSample& b = road.samples[i + 1];
                        const float edge = st.lo < 0 ? st.hi : st.lo;
                        const Vector3 up{0, st.lift, 0};
                        const Vector3 ea = a.position + Right(a) * edge, eb = b.position + Right(b) * edge;
                        if (st.lo < 0)
                            vis.Quad(ea, eb, ea + up, eb + up, Shade(kSidewalk, 0.85f), Right(a));
                        else
                            vis.Quad(eb, ea, eb + up, ea + up, Shade(kSidewalk, 0.85f), -Right(a));
                    }
                    AddKerbSlope(vis, road, from, to, st, dropped[k], false);
                }
            }
            // Streets' sidewalks end in their own kerb slopes.
            if (road.kind != RoadKind::Street) {
                if (drawn) AddShoulders(vis, map, road, from, to, false);
                AddShoulders(col, map, road, from, to, true);
            }
            AddSurface(col, road, from, to, -road.halfWidth, road.halfWidth, 0);
            for (size_t k = 0; k < strips.size(); ++k)
                if (strips[k].lift > 0) {
                    AddSurface(col, road, from, to, strips[k].lo, strips[k].hi, strips[k].lift, &dropped[k]);
                    AddKerbSlope(col, road, from, to, strips[k], dropped[k], true);
                }
            GameObject* chunk = MeshObject("Road " + road.name + " " + std::to_string(c), roads, vis.mesh);
            // Only where they save something: a winding road has no straight runs to merge.
            auto* filter = chunk->GetComponent<MeshFilter>();
            size_t fewest = vis.mesh->triangles.size();
            for (const auto& [distance, markings] : {std::pair{kRoadLodNear, true}, std::pair{kRoadLodFar, false}}) {
                // The simple chunks draw whole strips raised: a chunk with a dropped kerb keeps its detail.
                if (!drawn || anyDropped) break;
                MeshPtr simple = SimpleChunk(road, strips, from, to, markings);
                if (simple->triangles.size() >= fewest) continue;
                fewest = simple->triangles.size();
                filter->lods.push_back({distance, std::move(simple)});
            }
            GameObject* surface = GameObject::Create("Road " + road.name + " " + std::to_string(c) + " surface", chunk);
            surface->setTag(kRoadTag);
            surface->AddComponent<MeshCollider>()->sharedMesh = col.mesh;
        }
        // Bridges and the gallery, run by run.
        for (size_t i = 0; i < n;) {
            if (!road.samples[i].bridge) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j + 1 < n && road.samples[j + 1].bridge) ++j;
            if (j > i) BuildBridge(map, road, i, j, roads, bridges++);
            i = j + 1;
        }
        if (&road == map.tunnelRoad()) {
            size_t a = n, b = 0;
            for (size_t i = 0; i < n; ++i)
                if (road.samples[i].tunnel) {
                    a = std::min(a, i);
                    b = std::max(b, i);
                }
            if (a < b) BuildGallery(map, road, a, b, roads);
        }
    }

    // Town crossings: paved squares between the street pieces, with their collider.
    MeshBuilder cross;
    const float o = kCityCenter.x - kTownSpacing * (kTownLines / 2),
                oz = kCityCenter.z - kTownSpacing * (kTownLines / 2);
    const float w = kStreetHalfWidth;
    for (int i = 0; i < kTownLines; ++i)
        for (int j = 0; j < kTownLines; ++j) {
            const Vector3 c{o + kTownSpacing * static_cast<float>(i), kTownHeight,
                            oz + kTownSpacing * static_cast<float>(j)};
            cross.Quad(c + Vector3{-w, 0, -w}, c + Vector3{w, 0, -w}, c + Vector3{-w, 0, w}, c + Vector3{w, 0, w},
                       Shade(kAsphaltLight, 0.85f));
        }
    GameObject* crossings = MeshObject("Road Crossings", roads, cross.mesh);
    crossings->setTag(kRoadTag);
    crossings->AddComponent<MeshCollider>()->sharedMesh = cross.mesh;
}

}  // namespace rc::world
