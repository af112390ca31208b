#include <cmath>
#include <string>

#include "engine/physics/Physics.h"
#include "world/MeshBuilder.h"
#include "world/TownPlan.h"
#include "world/WorldBuild.h"
#include "world/WorldMap.h"

namespace rc::world {

namespace {

constexpr int kTrees = 520;
constexpr int kRocks = 380;

MeshPtr PineMesh(float shade) {
    MeshBuilder m;
    m.Box({0, 1.2f, 0}, {0.5f, 2.4f, 0.5f}, {0.38f, 0.26f, 0.16f, 1}, {0.38f, 0.26f, 0.16f, 1});
    const Color green{0.16f * shade, 0.36f * shade, 0.16f * shade, 1};
    m.Cone({0, 1.8f, 0}, 2.6f, 4.5f, 7, green);
    m.Cone({0, 3.8f, 0}, 2.0f, 3.8f, 7, Shade(green, 1.1f));
    m.Cone({0, 5.6f, 0}, 1.3f, 3.2f, 7, Shade(green, 1.2f));
    return m.mesh;
}

MeshPtr BroadleafMesh(float shade) {
    MeshBuilder m;
    m.Box({0, 1.5f, 0}, {0.6f, 3.0f, 0.6f}, {0.40f, 0.28f, 0.18f, 1}, {0.40f, 0.28f, 0.18f, 1});
    const Color leaf{0.30f * shade, 0.50f * shade, 0.20f * shade, 1};
    m.Box({0, 4.6f, 0}, {4.2f, 3.4f, 4.2f}, leaf, Shade(leaf, 1.15f));
    m.Box({0, 5.2f, 0}, {3.0f, 3.4f, 5.0f}, Shade(leaf, 0.92f), Shade(leaf, 1.1f));
    return m.mesh;
}

MeshPtr RockMesh(uint32_t seed) {
    MeshBuilder m;
    const Color grey{0.50f, 0.48f, 0.45f, 1};
    m.Box({0, 0.5f, 0}, {2.0f, 1.4f, 1.6f}, grey, Shade(grey, 1.1f));
    // Nudge each corner by a function of its position, so shared corners stay together.
    for (Vector3& v : m.mesh->vertices) {
        const float jx = ValueNoise(v.x * 3.1f + 0.5f, v.z * 2.7f + v.y, seed) - 0.5f;
        const float jy = ValueNoise(v.z * 3.3f + 1.5f, v.x * 2.1f + v.y, seed + 1) - 0.5f;
        v = v + Vector3{jx * 0.8f, v.y > 0.5f ? jy * 0.7f : 0.0f, jy * 0.6f};
    }
    m.mesh->RecalculateNormals();
    return m.mesh;
}

bool Clear(const WorldMap& map, float x, float z, float margin) {
    if (map.IsWater(x, z) || map.TerrainHeight(x, z) < kWaterLevel + 1.5f) return false;
    const RoadHit hit = map.NearestRoad(x, z, 16.0f + margin);
    if (hit.road && hit.distance < hit.road->halfWidth + kSidewalkWidth + margin) return false;
    for (const Pad& p : map.pads())
        if (std::fabs(x - p.center.x) < p.half + 6 && std::fabs(z - p.center.y) < p.half + 6) return false;
    return !InsideBuilding({x, map.TerrainHeight(x, z) + 1, z}, 4.0f);
}

bool InTown(float x, float z) { return std::fabs(x - kCityCenter.x) < 445.0f && std::fabs(z - kCityCenter.z) < 445.0f; }

}  // namespace

void BuildScenery(const WorldMap& map, GameObject* root) {
    GameObject* scenery = GameObject::Create("Scenery", root);
    const MeshPtr trees[] = {PineMesh(1.0f), PineMesh(0.85f), BroadleafMesh(1.0f), BroadleafMesh(0.85f)};
    const MeshPtr rocks[] = {RockMesh(11), RockMesh(12), RockMesh(13)};
    WorldRandom rng(0x7ee5u);
    const Vector2 park = BlockCenter(kParkBlockI, kParkBlockJ);
    int placed = 0;
    // A few trees in the town park, the rest in groves outside the town.
    for (int attempt = 0; placed < kTrees && attempt < kTrees * 12; ++attempt) {
        float x, z;
        if (placed < 24) {
            x = park.x + rng.Range(-48.0f, 48.0f);
            z = park.y + rng.Range(-48.0f, 48.0f);
        } else {
            // Groves: near an earlier tree half of the time.
            x = rng.Range(-kWorldHalf + 60, kWorldHalf - 60);
            z = rng.Range(-kWorldHalf + 60, kWorldHalf - 60);
            if (InTown(x, z)) continue;
        }
        const float h = map.TerrainHeight(x, z);
        if (h > 190.0f || map.TerrainNormal(x, z).y < 0.86f || !Clear(map, x, z, 2.0f)) continue;
        const int kind = (h > 70.0f || rng.Range(0, 3) == 0) ? rng.Range(0, 2) : 2 + rng.Range(0, 2);
        const float scale = rng.Range(0.8f, 1.6f);
        GameObject* t = GameObject::Create("Tree", scenery);
        t->setLayer(kLayerMedium);
        t->setTag(kDistanceTag);
        t->transform().setPosition({x, h - 0.2f, z});
        t->transform().setRotation(Quaternion::Euler(0, rng.Range(0.0f, 360.0f), 0));
        t->transform().setLocalScale({scale, scale, scale});
        t->AddComponent<MeshFilter>()->mesh = trees[kind];
        t->AddComponent<MeshRenderer>();
        auto* trunk = t->AddComponent<BoxCollider>();
        trunk->size = {0.7f, 4.0f, 0.7f};
        trunk->center = {0, 2.0f, 0};
        ++placed;
    }
    placed = 0;
    for (int attempt = 0; placed < kRocks && attempt < kRocks * 12; ++attempt) {
        const float x = rng.Range(-kWorldHalf + 60, kWorldHalf - 60), z = rng.Range(-kWorldHalf + 60, kWorldHalf - 60);
        if (InTown(x, z) || !Clear(map, x, z, 1.0f)) continue;
        const float h = map.TerrainHeight(x, z);
        const float scale = rng.Range(0.6f, 2.6f) * (h > 80.0f ? 1.6f : 1.0f);
        GameObject* r = GameObject::Create("Rock", scenery);
        r->setLayer(kLayerSmall);
        r->setTag(kDistanceMiniTag);
        r->transform().setPosition({x, h - 0.3f * scale, z});
        r->transform().setRotation(Quaternion::Euler(0, rng.Range(0.0f, 360.0f), 0));
        r->transform().setLocalScale({scale, scale, scale});
        r->AddComponent<MeshFilter>()->mesh = rocks[placed % 3];
        r->AddComponent<MeshRenderer>();
        auto* box = r->AddComponent<BoxCollider>();
        box->size = {1.8f, 1.2f, 1.4f};
        box->center = {0, 0.5f, 0};
        ++placed;
    }
}

}  // namespace rc::world
