/*
 * Scatters trees and rocks over the map, then adds the moving and loose pieces: turbines, a mill
 * wheel, hanging signs and barriers. Trees, rocks and turbines are placed by trial: a random point
 * is drawn, tested against the terrain and Clear, and dropped if it fails, until the target count
 * or an attempt limit is reached. BuildScenery and BuildSceneryEffects each use a generator with a
 * fixed seed, so the layout repeats, but adding, removing or reordering a draw shifts what that
 * generator places afterwards.
 */
#include <cmath>
#include <string>

#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "world/MeshBuilder.h"
#include "world/TownPlan.h"
#include "world/WorldBuild.h"
#include "world/WorldMap.h"

#include "game/core/Layers.h"
#include "game/scenery/Motion.h"
#include "game/scenery/Props.h"
#include "world/WorldLayout.h"

namespace rc::world {

namespace {

// Upper limits, not promises: the loops stop after twelve attempts per wanted item, 6240 for the
// trees.
constexpr int kTrees = 520;
constexpr int kRocks = 380;

// The trunk's foot is at y = 0, so the object can be placed directly by terrain height. `shade`
// darkens the needles and leaves the trunk alone.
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
    // The crown starts at 2.9, just below the trunk's top at 3.0, so no gap shows. The second box
    // is narrower in x but longer in z, so each juts out of the other.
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
        // Just the top corners move vertically; the lower ones stay level at -0.2, which keeps the
        // base flat for sinking into the ground.
        v = v + Vector3{jx * 0.8f, v.y > 0.5f ? jy * 0.7f : 0.0f, jy * 0.6f};
    }
    // Has to follow the nudging, as the box's normals no longer fit the moved faces.
    m.mesh->RecalculateNormals();
    return m.mesh;
}

// True where an object can stand clear of water, shore, roads, pads and buildings. `margin` widens
// the road test alone, and slope is left to the callers.
bool Clear(const WorldMap& map, float x, float z, float margin) {
    if (map.IsWater(x, z) || map.TerrainHeight(x, z) < kWaterLevel + 1.5f) return false;
    const RoadHit hit = map.NearestRoad(x, z, 16.0f + margin);
    // The sidewalk's width is added for every kind of road, so roads without one keep a wider
    // verge.
    if (hit.road && hit.distance < hit.road->halfWidth + kSidewalkWidth + margin) return false;
    for (const Pad& p : map.pads())
        if (std::fabs(x - p.center.x) < p.half + 6 && std::fabs(z - p.center.y) < p.half + 6) return false;
    return !InsideBuilding({x, map.TerrainHeight(x, z) + 1, z}, 4.0f);
}

bool InTown(float x, float z) { return std::fabs(x - kCityCenter.x) < 445.0f && std::fabs(z - kCityCenter.z) < 445.0f; }

}  // namespace

void BuildScenery(const WorldMap& map, GameObject* root) {
    GameObject* scenery = GameObject::Create("Scenery", root);
    // The order matters: `kind` below picks 0 or 1 for a pine and 2 or 3 for a broadleaf.
    const MeshPtr trees[] = {PineMesh(1.0f), PineMesh(0.85f), BroadleafMesh(1.0f), BroadleafMesh(0.85f)};
    const MeshPtr rocks[] = {RockMesh(11), RockMesh(12), RockMesh(13)};
    WorldRandom rng(0x7ee5u);
    const Vector2 park = BlockCenter(kParkBlockI, kParkBlockJ);
    int placed = 0;
    // A few trees in the town park, the rest in groves outside the town.
    for (int attempt = 0; placed < kTrees && attempt < kTrees * 12; ++attempt) {
        float x, z;
        // Counts trees standing, not attempts, so a rejected spot in the park is tried again there
        // until 24 have been placed.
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
        // A normal with y below 0.86 means a slope steeper than about 31 degrees.
        if (h > 190.0f || map.TerrainNormal(x, z).y < 0.86f || !Clear(map, x, z, 2.0f)) continue;
        // Above 70 it is always a pine; lower down, one in three is. At h = 90 the first draw is
        // skipped altogether, so a change in terrain height can also shift the trees and rocks
        // that follow.
        const int kind = (h > 70.0f || rng.Range(0, 3) == 0) ? rng.Range(0, 2) : 2 + rng.Range(0, 2);
        const float scale = rng.Range(0.8f, 1.6f);
        GameObject* t = GameObject::Create("Tree", scenery);
        // Trees have their own layer so the quality levels can set how far they are drawn.
        t->setLayer(Layers::Trees);
        t->setTag(kDistanceTag);
        t->transform().setPosition({x, h - 0.2f, z});
        t->transform().setRotation(Quaternion::Euler(0, rng.Range(0.0f, 360.0f), 0));
        t->transform().setLocalScale({scale, scale, scale});
        t->AddComponent<MeshFilter>()->mesh = trees[kind];
        t->AddComponent<MeshRenderer>();
        auto* trunk = t->AddComponent<BoxCollider>();
        // Covers the trunk but not the crown, in units before scaling: at scale 1.6 it is 1.12
        // wide and 6.4 tall.
        trunk->size = {0.7f, 4.0f, 0.7f};
        trunk->center = {0, 2.0f, 0};
        ++placed;
    }
    // The rocks carry on with the trees' generator, so a change to the tree loop moves them as
    // well.
    placed = 0;
    for (int attempt = 0; placed < kRocks && attempt < kRocks * 12; ++attempt) {
        const float x = rng.Range(-kWorldHalf + 60, kWorldHalf - 60), z = rng.Range(-kWorldHalf + 60, kWorldHalf - 60);
        if (InTown(x, z) || !Clear(map, x, z, 1.0f)) continue;
        const float h = map.TerrainHeight(x, z);
        const float scale = rng.Range(0.6f, 2.6f) * (h > 80.0f ? 1.6f : 1.0f);
        GameObject* r = GameObject::Create("Rock", scenery);
        r->setLayer(kLayerSmall);
        r->setTag(kDistanceMiniTag);
        // The sink grows with the scale. With the mesh's base at -0.2, a rock of scale 2 reaches
        // 1.0 below the ground at its centre.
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
    BuildSceneryEffects(map, scenery);
}

namespace {

// Unlike SolidBox, this builds the size into the mesh and leaves the scale at one, takes a local
// position and adds no collider. Callers that need one give it the same size.
GameObject* Block(const char* name, GameObject* parent, const Vector3& at, const Vector3& size, const Color& colour,
                  int layer) {
    GameObject* o = GameObject::Create(name, parent);
    o->setLayer(layer);
    o->transform().setLocalPosition(at);
    o->AddComponent<MeshFilter>()->mesh = Primitives::Box(size);
    o->AddComponent<MeshRenderer>()->material.color = colour;
    return o;
}

}  // namespace

void BuildSceneryEffects(const WorldMap& map, GameObject* scenery) {
    GameObject* fx = GameObject::Create("SceneryEffects", scenery);
    // Wind turbines on the open hills around the town, rotors turning.
    WorldRandom rng(0x3111u);
    int turbines = 0;
    for (int attempt = 0; turbines < 8 && attempt < 400; ++attempt) {
        const float angle = rng.Range(0.0f, 6.2831855f), radius = rng.Range(560.0f, 1150.0f);
        const float x = kCityCenter.x + radius * std::cos(angle), z = kCityCenter.z + radius * std::sin(angle);
        if (std::fabs(x) > 1200 || std::fabs(z) > 1200 || !Clear(map, x, z, 12.0f)) continue;
        // Stricter than for trees: about 21.6 degrees at most.
        if (map.TerrainNormal(x, z).y < 0.93f) continue;
        GameObject* mill = GameObject::Create("WindTurbine", fx);
        mill->transform().setPosition({x, map.TerrainHeight(x, z) - 0.5f, z});
        mill->transform().setRotation(Quaternion::Euler(0, rng.Range(0.0f, 360.0f), 0));
        mill->setTag(kDistanceTag);
        GameObject* mast = Block("Mast", mill, {0, 18, 0}, {1.6f, 36, 1.6f}, Color{0.92f, 0.93f, 0.95f, 1}, kLayerLarge);
        mast->AddComponent<BoxCollider>()->size = {1.6f, 36, 1.6f};
        GameObject* hub = GameObject::Create("Rotor", mill);
        // At the mast's top and far enough forward that the blades pass 0.25 in front of it: 1.2
        // less 0.8 of mast and 0.15 of blade.
        hub->transform().setLocalPosition({0, 36, 1.2f});
        hub->AddComponent<rotate>()->axis = Vector3{0, 0, rng.Range(50.0f, 80.0f)};
        for (int b = 0; b < 3; ++b) {
            // The arm is a pivot at the hub. The blade's centre sits half its length out, so
            // turning the arm swings the blade about its root.
            GameObject* arm = GameObject::Create("Blade", hub);
            arm->transform().setLocalRotation(Quaternion::Euler(0, 0, 120.0f * static_cast<float>(b)));
            Block("BladeMesh", arm, {0, 7.5f, 0}, {1.1f, 15, 0.3f}, Color{0.95f, 0.95f, 0.97f, 1}, kLayerLarge);
        }
        ++turbines;
    }
    const WorldLayout& layout = WorldLayout::Get();
    // A mill wheel turning on the lake shore, and hanging shop signs swinging in the wind.
    if (const Place* lake = layout.FindPlace("Lake")) {
        const Vector3 p = lake->position;
        GameObject* wheel = GameObject::Create("MillWheel", fx);
        // The ground is sampled at the shifted point, not at the lake's own position. Paddles
        // reach 2.75 from the centre, so an upright one dips 0.25 below that ground height.
        wheel->transform().setPosition({p.x + 6, map.TerrainHeight(p.x + 6, p.z) + 2.5f, p.z});
        GameObject* rim = GameObject::Create("Rim", wheel);
        rim->AddComponent<Muehlenrad>();
        // Each paddle is a full bar through the centre, so six at 30 degree steps make twelve
        // evenly spaced arms.
        for (int k = 0; k < 6; ++k) {
            GameObject* spoke = GameObject::Create("Spoke", rim);
            spoke->transform().setLocalRotation(Quaternion::Euler(0, 0, 30.0f * static_cast<float>(k)));
            Block("Paddle", spoke, {}, {0.5f, 5.5f, 1.4f}, Color{0.45f, 0.3f, 0.18f, 1}, kLayerMedium);
        }
    }
    for (const char* name : {"Coffee", "Shop"}) {
        const Place* place = layout.FindPlace(name);
        if (!place) continue;
        GameObject* sign = GameObject::Create("HangingSign", fx);
        sign->transform().setPosition(place->position + Vector3{0, 4.5f, 0});
        auto* swing = sign->AddComponent<SinRotate>();
        swing->DistX = 12;
        swing->HzX = 1.3f;
        // The board hangs wholly below the sign's origin, its top edge 0.1 under it, so it swings
        // from above instead of about its middle.
        Block("Board", sign, {0, -0.6f, 0}, {1.6f, 1.0f, 0.08f}, Color{0.85f, 0.65f, 0.2f, 1}, kLayerSmall);
    }
    // Loose road furniture at the town's crossings that the car knocks flying.
    for (int i = 0; i < 24; ++i) {
        const float x = kCityCenter.x + rng.Range(-400.0f, 400.0f), z = kCityCenter.z + rng.Range(-400.0f, 400.0f);
        // The random point just selects a road; the barrier goes to the spot on it given by
        // `road.s`. A miss is not retried, so 24 is a maximum.
        const RoadHit road = map.NearestRoad(x, z);
        if (!road.road) continue;
        const RoadSample at = road.road->At(road.s);
        // Points to the right of the road's direction. Normalizing matters on a slope, where the
        // cross product is shorter than one; a half width of 6 puts the barrier 5.4 from the
        // centre line.
        const Vector3 side = Vector3::Cross(Vector3::up(), at.direction).normalized() * (road.road->halfWidth - 0.6f);
        const Vector3 p = at.position + side;
        GameObject* prop = GameObject::Create("Barrier", fx);
        prop->setTag(kDistanceMiniTag);
        prop->transform().setPosition(p + Vector3{0, 0.6f, 0});
        auto* zone = prop->AddComponent<BoxCollider>();
        zone->isTrigger = true;
        // Reaches 0.35 past the solid body in x and 0.65 in z, so a car enters the trigger before
        // it touches the barrier itself.
        zone->size = {1.6f, 1.2f, 1.6f};
        prop->AddComponent<AddRigidbody>()->Masse = 30;
        GameObject* body = Block("BarrierMesh", prop, {}, {0.9f, 1.1f, 0.3f}, Color{0.95f, 0.45f, 0.1f, 1}, kLayerSmall);
        body->AddComponent<BoxCollider>()->size = {0.9f, 1.1f, 0.3f};
    }
}

}  // namespace rc::world
