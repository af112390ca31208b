// The open world loaded headless: named objects, drivable placements, the lane graph, the town's
// extent, the terrain collider, water and limit volumes, and the minimap picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Texture2D.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/missions/MapGui.h"
#include "world/LaneGraph.h"
#include "world/World.h"
#include "world/WorldBuild.h"
#include "world/WorldLayout.h"
#include "world/WorldMap.h"

namespace rc::world {
namespace {

// One world for the whole suite: it takes a fraction of a second to build.
class FreeFlight : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runtime_ = new Runtime();
        physics_ = new PhysicsWorld(runtime_);
        RegisterWorld();
        ASSERT_TRUE(SceneManager::LoadSceneNow("FreeFlight"));
        runtime_->Frame(1.0f / 30.0f);
        physics_->SyncTransforms();
    }
    static void TearDownTestSuite() {
        delete physics_;
        delete runtime_;
        physics_ = nullptr;
        runtime_ = nullptr;
        Physics::Reset();
    }

    static int CountNamed(std::string_view name) {
        return static_cast<int>(std::count_if(runtime_->objects().begin(), runtime_->objects().end(),
                                              [&](GameObject* o) { return o->name() == name; }));
    }
    // What a ray straight down from 3 units above `p` hits first (triggers ignored).
    static RaycastHit Down(const Vector3& p, bool* hit) {
        RaycastHit h;
        // The player's car (layer 8) may be standing on the very spot: look through it.
        *hit = Physics::Raycast(p + Vector3{0, 3, 0}, Vector3::down(), h, 60.0f, Physics::AllLayers & ~(1 << 8),
                                QueryTriggerInteraction::Ignore);
        return h;
    }
    static bool OnRoad(const Vector3& p) {
        bool hit = false;
        const RaycastHit h = Down(p, &hit);
        return hit && h.collider->gameObject()->CompareTag(kRoadTag);
    }

    static inline Runtime* runtime_ = nullptr;
    static inline PhysicsWorld* physics_ = nullptr;
};

TEST_F(FreeFlight, NamedObjectsExistOnce) {
    for (const char* name : {"Main Camera", "CityCenter", "TrafficSpawner", "TrafficCarsContainer", "AllControl",
                             "Missions", "Terrain", "Sun", "ManageLimit", "LimitWarning", "Roads", "Town"})
        EXPECT_EQ(CountNamed(name), 1) << name;
    GameObject* cam = GameObject::Find("Main Camera");
    ASSERT_NE(cam, nullptr);
    EXPECT_NE(cam->GetComponent<Camera>(), nullptr);
    EXPECT_TRUE(cam->CompareTag("MainCamera"));
    EXPECT_EQ(GameObject::Find("CityCenter")->transform().position(), kCityCenter);
}

TEST_F(FreeFlight, MarkerPosesStandOnTheirRoadsAboveTheTerrain) {
    const WorldMap& map = WorldMap::Get();
    for (const MissionPlacement& m : WorldLayout::Get().missions) {
        SCOPED_TRACE("mission " + std::to_string(m.id));
        EXPECT_TRUE(OnRoad(m.marker + Vector3{0, 0.5f, 0}));
        for (const Pose* pose : {&m.reSpawn, &m.spawnStart}) {
            EXPECT_TRUE(OnRoad(pose->position));
            EXPECT_GT(pose->position.y, map.TerrainHeight(pose->position.x, pose->position.z) + 0.3f);
            // Facing along the road, not across it.
            const RoadHit hit = map.NearestRoad(pose->position.x, pose->position.z);
            const Vector3 fwd = pose->rotation * Vector3::forward();
            EXPECT_GT(std::fabs(Vector3::Dot(fwd, hit.road->At(hit.s).direction)), 0.95f);
        }
        EXPECT_LE(std::fabs(m.reSpawn.position.x), kPlayHalf);
        EXPECT_LE(std::fabs(m.reSpawn.position.z), kPlayHalf);
    }
}

TEST_F(FreeFlight, CloseMarkerPairsForTheMinimapOffsets) {
    // Markers 5, 8 and 18 each stand near another marker; the map moves their icons apart.
    const auto& missions = WorldLayout::Get().missions;
    for (int id : {5, 8, 18}) {
        const Vector3 p = WorldLayout::Get().Mission(id).marker;
        float nearest = 1e30f;
        for (const MissionPlacement& m : missions)
            if (m.id != id) nearest = std::min(nearest, std::fabs(m.marker.x - p.x) + std::fabs(m.marker.z - p.z));
        EXPECT_LT(nearest, 150.0f) << id;
    }
}

TEST_F(FreeFlight, DefaultPositionIsOnARoad) {
    const Pose& p = WorldLayout::Get().defaultPose;
    EXPECT_EQ(p.position, (Vector3{-1113, 41, -1456}));
    bool hit = false;
    const RaycastHit h = Down(p.position, &hit);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(h.collider->gameObject()->CompareTag(kRoadTag));
    // The car rests close above the road surface, not high in the air or under it.
    EXPECT_NEAR(h.point.y, 40.5f, 0.3f);
}

TEST_F(FreeFlight, BonusStarsAreReachable) {
    const WorldMap& map = WorldMap::Get();
    // Building boxes as the scene has them (axis-aligned, scaled unit boxes).
    struct Box {
        Vector3 min, max;
    };
    std::vector<Box> buildings;
    for (GameObject* o : runtime_->objects())
        if (auto* b = o->GetComponent<BoxCollider>(); b && o->layer() == kLayerLarge && o->name() != "RoofRamp") {
            const Vector3 half = Vector3::Scale(o->transform().lossyScale(), b->size) * 0.5f;
            buildings.push_back({o->transform().position() - half, o->transform().position() + half});
        }
    ASSERT_GT(buildings.size(), 100u);
    for (const StarPlacement& s : WorldLayout::Get().stars) {
        SCOPED_TRACE("star " + std::to_string(s.id) + " " + s.hint);
        const Vector3 p = s.position;
        EXPECT_LE(std::fabs(p.x), kPlayHalf);
        EXPECT_LE(std::fabs(p.z), kPlayHalf);
        const float ground = map.TerrainHeight(p.x, p.z);
        EXPECT_GT(p.y, ground + 0.5f);
        // Low enough to drive through: over ground, a road, a roof or a jump.
        bool hit = false;
        const RaycastHit below = Down(p, &hit);
        ASSERT_TRUE(hit);
        EXPECT_LT(p.y - below.point.y, 6.5f);
        EXPECT_FALSE(map.IsWater(p.x, p.z) && below.collider->kind() == Collider::Kind::Terrain);
        for (const Box& b : buildings)
            EXPECT_FALSE(p.x > b.min.x && p.x < b.max.x && p.y > b.min.y && p.y < b.max.y && p.z > b.min.z &&
                         p.z < b.max.z);
    }
}

TEST_F(FreeFlight, LaneGraphIsConnectedBothWays) {
    const LaneGraph& g = LaneGraph::Get();
    ASSERT_GT(g.nodes.size(), 100u);
    const std::vector<bool> forward = g.Reachable(0);
    EXPECT_TRUE(std::all_of(forward.begin(), forward.end(), [](bool b) { return b; }));
    // Reached backwards too, so every node reaches node 0 and through it every other node.
    std::vector<bool> back(g.nodes.size(), false);
    std::vector<int> stack{0};
    back[0] = true;
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        for (int l : g.nodes[static_cast<size_t>(n)].incoming)
            if (int from = g.lanes[static_cast<size_t>(l)].from; !back[static_cast<size_t>(from)]) {
                back[static_cast<size_t>(from)] = true;
                stack.push_back(from);
            }
    }
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](bool b) { return b; }));
}

TEST_F(FreeFlight, LanesRunOnRoads) {
    const LaneGraph& g = LaneGraph::Get();
    int junctions = 0;
    for (const LaneNode& n : g.nodes) {
        EXPECT_TRUE(OnRoad(n.position + Vector3{0, 0.5f, 0})) << n.position.x << ", " << n.position.z;
        junctions += n.junction;
    }
    EXPECT_GE(junctions, kTownLines * kTownLines);
    for (const Lane& l : g.lanes) {
        ASSERT_NE(l.from, l.to);
        EXPECT_GT(l.speedLimit, 0.0f);
        // The lane's middle, moved to its side of the road, is still on the road.
        const Vector3 a = g.nodes[static_cast<size_t>(l.from)].position,
                      b = g.nodes[static_cast<size_t>(l.to)].position;
        const Vector3 dir = (b - a).normalized();
        const Vector3 mid = (a + b) * 0.5f + Vector3{dir.z, 0, -dir.x} * l.laneOffset;
        EXPECT_TRUE(OnRoad(mid + Vector3{0, 0.5f, 0})) << l.road;
    }
}

TEST_F(FreeFlight, TownFitsTheDiamondAroundCityCenter) {
    const Vector3 c = GameObject::Find("CityCenter")->transform().position();
    GameObject* town = GameObject::Find("Town");
    int checked = 0;
    for (Transform* t : town->transform().children()) {
        GameObject* o = t->gameObject();
        if (!o->GetComponent<BoxCollider>()) continue;
        const Vector3 p = o->transform().position(), half = o->transform().lossyScale() * 0.5f;
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                const float x = p.x + sx * half.x, z = p.z + sz * half.z;
                EXPECT_LE(std::fabs(x - c.x) + std::fabs(z - c.z), 860.0f) << o->name();
            }
        ++checked;
    }
    EXPECT_GT(checked, 100);
    for (const Road& r : WorldMap::Get().roads()) {
        if (r.kind != RoadKind::Street) continue;
        for (const RoadSample& s : r.samples)
            EXPECT_LE(std::fabs(s.position.x - c.x) + std::fabs(s.position.z - c.z), 860.0f - r.halfWidth) << r.name;
    }
}

TEST_F(FreeFlight, TerrainColliderMatchesTheHeightsTheWorldUses) {
    // Same heights and the same split of each cell, or cars would float or sink off the roads.
    const WorldMap& map = WorldMap::Get();
    WorldRandom rng(99);
    int checked = 0;
    for (int i = 0; i < 400; ++i) {
        const float x = rng.Range(-1600.0f, 1600.0f), z = rng.Range(-1600.0f, 1600.0f);
        RaycastHit h;
        if (!Physics::Raycast({x, 1000, z}, Vector3::down(), h, 2000.0f, Physics::AllLayers,
                              QueryTriggerInteraction::Ignore))
            continue;
        if (h.collider->kind() != Collider::Kind::Terrain) continue;
        EXPECT_NEAR(h.point.y, map.TerrainHeight(x, z), 0.05f) << x << ", " << z;
        ++checked;
    }
    EXPECT_GT(checked, 300);
}

// The height of a terrain chunk's grid (its first (cells + 1)² vertices, row by row; edge skirts
// follow) at a point inside it, split along the same diagonal as the collider.
float GridHeight(const Mesh& m, float x, float z) {
    int r = 1;  // the first row is the run of vertices level with the first in z
    while (static_cast<size_t>(r) < m.vertices.size() && m.vertices[static_cast<size_t>(r)].z == m.vertices[0].z) ++r;
    const Vector3 lo = m.vertices.front(), hi = m.vertices[static_cast<size_t>(r * r - 1)];
    const float step = (hi.x - lo.x) / static_cast<float>(r - 1);
    const float u = (x - lo.x) / step, v = (z - lo.z) / step;
    const int i = std::clamp(static_cast<int>(u), 0, r - 2), j = std::clamp(static_cast<int>(v), 0, r - 2);
    const float fx = u - static_cast<float>(i), fz = v - static_cast<float>(j);
    auto h = [&](int a, int b) { return m.vertices[static_cast<size_t>(b * r + a)].y; };
    const float a = h(i, j), b = h(i + 1, j), c = h(i, j + 1), d = h(i + 1, j + 1);
    return fx + fz <= 1 ? a + (b - a) * fx + (c - a) * fz : d + (c - d) * (1 - fx) + (b - d) * (1 - fz);
}

TEST_F(FreeFlight, DistantGroundCostsLessAndNeverBuriesTheRoads) {
    GameObject* chunks = GameObject::Find("TerrainChunks");
    ASSERT_NE(chunks, nullptr);
    int checked = 0;
    for (Transform* t : chunks->transform().children()) {
        const MeshFilter* f = t->gameObject()->GetComponent<MeshFilter>();
        ASSERT_TRUE(f && f->mesh);
        ASSERT_EQ(f->lods.size(), 3u) << t->gameObject()->name();
        Vector3 lo, hi;
        f->mesh->Bounds(lo, hi);
        size_t previous = f->mesh->triangles.size();
        for (const MeshLod& lod : f->lods) {
            EXPECT_LT(lod.mesh->triangles.size(), previous) << t->gameObject()->name();
            previous = lod.mesh->triangles.size();
        }
        for (const Road& road : WorldMap::Get().roads())
            for (const RoadSample& s : road.samples) {
                const Vector3 p = s.position;
                if (s.bridge || s.tunnel || p.x < lo.x || p.x > hi.x || p.z < lo.z || p.z > hi.z) continue;
                for (const MeshLod& lod : f->lods)
                    EXPECT_LE(GridHeight(*lod.mesh, p.x, p.z), p.y + 0.02f) << road.name << " at " << s.s;
                ++checked;
            }
    }
    EXPECT_GT(checked, 1000);
}

TEST_F(FreeFlight, DistantRoadChunksKeepToTheFullChunksSurface) {
    GameObject* roads = GameObject::Find("Roads");
    ASSERT_NE(roads, nullptr);
    int chunks = 0;
    for (Transform* t : roads->transform().children()) {
        const MeshFilter* f = t->gameObject()->GetComponent<MeshFilter>();
        if (!f || f->lods.empty()) continue;
        ++chunks;
        const Mesh& full = *f->mesh;
        for (const MeshLod& lod : f->lods) {
            // Every corner is one of the full chunk's, or a marking's a few centimetres above one.
            for (const Vector3& v : lod.mesh->vertices) {
                float nearest = 1e9f;
                for (const Vector3& w : full.vertices) nearest = std::min(nearest, (v - w).magnitude());
                ASSERT_LT(nearest, 0.05f) << t->gameObject()->name();
            }
        }
    }
    EXPECT_GT(chunks, 50);
}

TEST_F(FreeFlight, WaterAndLimitVolumesAreTriggers) {
    std::map<std::string, int> counts;
    for (GameObject* o : runtime_->objects()) {
        if (o->name() != "Water" && o->name() != "WaterExcept" && o->name() != "RepousseLimite") continue;
        ++counts[o->name()];
        auto* box = o->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr) << o->name();
        EXPECT_TRUE(box->isTrigger);
        EXPECT_EQ(o->layer(), kLayerWater);
        if (o->name() == "WaterExcept") {
            ASSERT_NE(o->transform().parent(), nullptr);
            EXPECT_EQ(o->transform().parent()->gameObject()->name(), "Water");
        }
    }
    EXPECT_GT(counts["Water"], 10);
    EXPECT_GE(counts["WaterExcept"], 2);  // the highway's river bridge and the island bridge
    EXPECT_EQ(counts["RepousseLimite"], 4);
    EXPECT_FALSE(GameObject::Find("LimitWarning"));  // hidden until the car leaves the play area
}

TEST_F(FreeFlight, SceneryIsTaggedForDistanceShowHide) {
    // Counted hidden ones too: the refresh pass hides whatever is out of range.
    size_t big = 0, mini = 0;
    for (const GameObject* obj : Runtime::Current()->objects()) {
        big += obj->CompareTag(kDistanceTag);
        mini += obj->CompareTag(kDistanceMiniTag);
    }
    EXPECT_GT(big, 300u);
    EXPECT_GT(mini, 300u);
}

TEST_F(FreeFlight, MinimapPictureLiesOverTheWorld) {
    const auto tex = Resources::LoadAsset<Texture2D>("img/minimap");
    ASSERT_NE(tex, nullptr);
    ASSERT_EQ(tex->width(), tex->height());
    auto at = [&](float x, float z) {
        const Vector2 uv = WorldLayout::WorldToMapUV(x, z);
        return tex->GetPixel(static_cast<int>(uv.x * static_cast<float>(tex->width())),
                             static_cast<int>((1.0f - uv.y) * static_cast<float>(tex->height())));
    };
    // The minimap reads the picture the way it was drawn.
    for (const Vector2 p : {Vector2{0, 0}, Vector2{-1113, -1456}, Vector2{1200, 300}, Vector2{-1700, 1700}}) {
        EXPECT_EQ(MapGui::MapUV(p.x, p.y).x, WorldLayout::WorldToMapUV(p.x, p.y).x);
        EXPECT_EQ(MapGui::MapUV(p.x, p.y).y, WorldLayout::WorldToMapUV(p.x, p.y).y);
    }
    const Vector2 lake = WorldMap::Get().lakeCenter();
    const Color water = at(lake.x, lake.y - 150);
    EXPECT_GT(water.b, water.r + 0.2f);
    // The long straight is drawn where it runs, not mirrored onto the grass north of town.
    const Color straight = at(0, -900), mirrored = at(0, 900);
    EXPECT_GT(straight.r, 0.8f);
    EXPECT_LT(mirrored.r, 0.7f);
}

// Across every road from its middle out into the ground beside it: no step a wheel cannot climb,
// so a car that left the road drives back onto it (street sidewalks slope into the grass; roads
// above the ground beside them end in sloped shoulders).
TEST_F(FreeFlight, RoadsCanBeClimbedBackOntoFromBesideThem) {
    int walls = 0, walks = 0;
    for (const Road& r : WorldMap::Get().roads()) {
        for (float at = 0.05f; at < 1.0f; at += 0.1f) {
            const RoadSample s = r.At(r.length() * at);
            if (s.bridge || s.tunnel) continue;
            for (const float side : {-1.0f, 1.0f}) {
                const Vector3 out = Vector3{s.direction.z, 0, -s.direction.x} * side;
                float last = s.position.y;
                ++walks;
                for (float d = 0.25f; d <= r.halfWidth + 12.0f; d += 0.25f) {
                    bool hit = false;
                    const RaycastHit h = Down(s.position + out * d + Vector3{0, 2, 0}, &hit);
                    if (!hit) break;
                    if (std::fabs(h.point.y - last) > 0.3f) {
                        ADD_FAILURE() << r.name << " at " << at << ": a " << h.point.y - last << " m step " << d
                                      << " m out, on " << h.collider->gameObject()->name();
                        ++walls;
                        break;
                    }
                    last = h.point.y;
                }
            }
        }
    }
    EXPECT_GT(walks, 200);
    EXPECT_EQ(walls, 0);
}

// Where two streets meet, each one's sidewalks stop at the edge of the other's carriageway, and
// where a wider road meets the town the sidewalks it runs over are dropped; where roads meet
// outside the town they meet level. A surface standing up in a lane is a kerb in the way of
// anyone turning (and where it was not drawn, an unseen one).
TEST_F(FreeFlight, CarriagewaysAreFreeOfKerbs) {
    int raised = 0, probes = 0;
    for (const Road& r : WorldMap::Get().roads()) {
        const bool street = r.kind == RoadKind::Street;
        for (float at = 1.0f; at < r.length() - 1.0f; at += 2.0f) {
            const RoadSample s = r.At(at);
            if (s.tunnel) continue;
            const Vector3 right{s.direction.z, 0, -s.direction.x};
            for (float side = -r.halfWidth + 0.4f; side <= r.halfWidth - 0.4f; side += 0.5f) {
                bool hit = false;
                const RaycastHit h = Down(s.position + right * side + Vector3{0, 1, 0}, &hit);
                ++probes;
                if (!hit) continue;
                // Off the streets a road's own surface may lie above its middle line on the inside
                // of a climbing bend; another road's may not.
                const std::string& on = h.collider->gameObject()->name();
                const bool other = on.rfind("Road ", 0) == 0 && on.rfind("Road " + r.name + " ", 0) != 0;
                const bool kerb = street ? h.point.y - s.position.y > 0.05f : other && h.point.y - s.position.y > 0.1f;
                if (kerb && ++raised <= 10)
                    ADD_FAILURE() << r.name << " at " << at << " m, " << side
                                  << " m from the middle: " << h.point.y - s.position.y << " m up, on " << on;
            }
        }
    }
    EXPECT_GT(probes, 10000);
    EXPECT_EQ(raised, 0);
}

}  // namespace
}  // namespace rc::world
