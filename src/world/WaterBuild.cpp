/*
 * Builds the lake and river as flat translucent meshes with trigger boxes beneath them, and the
 * pushers along the world's edge. BuildWater makes the lake first, then the river's volumes, and
 * only then the bridges, because each bridge hangs its exception volume under a water volume that
 * must already exist. BuildLimits works on its own but looks up the main camera. The boxes get
 * their behaviour from the Attach functions of WorldHooks.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/Physics.h"
#include "engine/render/Flare.h"
#include "world/MeshBuilder.h"
#include "world/WorldBuild.h"
#include "world/WorldHooks.h"
#include "world/WorldMap.h"

namespace rc::world {

namespace {

constexpr float kRiverSurfaceHalf = 20.0f;
const Color kWaterColor{0.18f, 0.40f, 0.55f, 0.72f};

// Centre and rotation are in world space, whatever the parent. The box is a trigger, so it reports
// the car without blocking it.
GameObject* Volume(const char* name, GameObject* parent, const Vector3& center, const Vector3& size,
                   const Quaternion& rot) {
    GameObject* v = GameObject::Create(name, parent);
    v->setLayer(kLayerWater);
    v->transform().setPosition(center);
    v->transform().setRotation(rot);
    auto* box = v->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    return v;
}

// The alpha in kWaterColor shows only with blending on, and both sides are drawn so the surface is
// visible from below. `go` must already have a MeshRenderer.
void TranslucentWater(GameObject* go) {
    Material& m = go->GetComponent<MeshRenderer>()->material;
    m.blendMode = BlendMode::AlphaBlend;
    m.doubleSided = true;
}

}  // namespace

void BuildWater(const WorldMap& map, GameObject* root) {
    GameObject* waterRoot = GameObject::Create("WaterBodies", root);
    const float y = kWaterLevel;
    // The lake: a fan reaching under its shores.
    {
        MeshBuilder lake;
        const Vector2 c = map.lakeCenter();
        const int seg = 120;
        auto& m = *lake.mesh;
        m.vertices.push_back({c.x, y, c.y});
        // Vertex 0 is the centre. The rim runs to k = seg inclusive, repeating the first point at
        // the full turn, so the triangles close the ring without wrapping an index.
        for (int k = 0; k <= seg; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(seg);
            const float r = map.LakeRadius(a) + 12.0f;
            m.vertices.push_back({c.x + r * std::cos(a), y, c.y + r * std::sin(a)});
        }
        m.normals.assign(m.vertices.size(), Vector3::up());
        m.colors.assign(m.vertices.size(), kWaterColor);
        for (uint32_t k = 1; k <= static_cast<uint32_t>(seg); ++k)
            m.triangles.insert(m.triangles.end(), {0u, k + 1, k});
        GameObject* surface = MeshObject("Lake", waterRoot, lake.mesh, kLayerWater);
        TranslucentWater(surface);
        float rmax = 0;
        for (int k = 0; k < 72; ++k) rmax = std::max(rmax, map.LakeRadius(6.2831853f * static_cast<float>(k) / 72.0f));
        // The box covers the square around the largest radius. Centred 4.8 down and 10 high, it
        // runs from 9.8 below the water level to 0.2 above, the same top as the river's boxes.
        GameObject* vol =
            Volume("Water", surface, {c.x, y - 4.8f, c.y}, {2 * rmax, 10.0f, 2 * rmax}, Quaternion::identity());
        AttachWaterTop(*vol);
    }
    // The river: a ribbon from the lake's outlet to the edge of the world, with one volume a stretch.
    const std::vector<Vector2>& line = map.riverLine();
    size_t first = 0;
    // Skips the points well inside the lake, so the ribbon starts at most 4 inside the shore or
    // beyond it. LakeRadius gets angles from -pi to pi here and 0 to 2 pi above, so it must accept
    // both.
    while (first + 1 < line.size()) {
        const Vector2 d = line[first] - map.lakeCenter();
        if (d.magnitude() > map.LakeRadius(std::atan2(d.y, d.x)) - 4.0f) break;
        ++first;
    }
    MeshBuilder river;
    std::vector<GameObject*> volumes;
    GameObject* riverObj = GameObject::Create("River", waterRoot);
    const size_t stretch = 20;
    for (size_t i = first; i + 1 < line.size(); ++i) {
        const Vector2 a = line[i], b = line[i + 1];
        const Vector2 dir = (b - a).normalized();
        // The sideways half width: for a river running along +z this is (20, 0, 0).
        const Vector3 r{dir.y * kRiverSurfaceHalf, 0, -dir.x * kRiverSurfaceHalf};
        const Vector3 pa{a.x, y, a.y}, pb{b.x, y, b.y};
        river.Quad(pa - r, pa + r, pb - r, pb + r, kWaterColor);
        if ((i - first) % stretch == 0) {
            // One box spans up to 20 segments along their chord: 45 segments give boxes starting
            // at 0, 20 and 40, the last covering 5. The extra 6 in length makes neighbours overlap
            // instead of leaving gaps.
            const size_t j = std::min(line.size() - 1, i + stretch);
            const Vector2 e = line[j];
            const Vector2 mid = (a + e) * 0.5f;
            const Vector2 along = e - a;
            const float len = along.magnitude() + 6.0f;
            const Quaternion rot = Quaternion::LookRotation(Vector3{along.x, 0, along.y}.normalized());
            GameObject* vol =
                Volume("Water", riverObj, {mid.x, y - 3.3f, mid.y}, {2 * kRiverSurfaceHalf, 7.0f, len}, rot);
            AttachWaterTop(*vol);
            volumes.push_back(vol);
        }
    }
    GameObject* riverSurface = MeshObject("River surface", riverObj, river.mesh, kLayerWater);
    TranslucentWater(riverSurface);

    // Bridges over water are safe: a harmless volume inside the water volume under each deck.
    GameObject* lakeVolume =
        waterRoot->transform().Find("Lake/Water") ? waterRoot->transform().Find("Lake/Water")->gameObject() : nullptr;
    for (const Road& road : map.roads()) {
        const size_t n = road.samples.size();
        for (size_t i = 0; i < n;) {
            if (!road.samples[i].bridge || !map.IsWater(road.samples[i].position.x, road.samples[i].position.z)) {
                ++i;
                continue;
            }
            // The run begins at the first bridge sample over water and goes on to the end of the
            // deck, even over land, so one crossing gets one volume.
            size_t j = i;
            while (j + 1 < n && road.samples[j + 1].bridge) ++j;
            const Vector3 a = road.samples[i].position, b = road.samples[j].position;
            const Vector3 mid = (a + b) * 0.5f;
            const float len = (b - a).magnitude() + 20.0f;
            const Quaternion rot = Quaternion::LookRotation(road.samples[(i + j) / 2].direction);
            // The water volume this bridge stands in: the lake's, or the nearest stretch of river.
            GameObject* parent = lakeVolume;
            const Vector2 d = Vector2{mid.x, mid.z} - map.lakeCenter();
            // More than 10 outside the shore, the river box with the nearest centre takes over.
            // With no river boxes the lake's volume stays the parent, and with neither the bridge
            // is skipped.
            if (d.magnitude() > map.LakeRadius(std::atan2(d.y, d.x)) + 10.0f || !parent) {
                float best = 1e30f;
                for (GameObject* v : volumes) {
                    const float dd = Vector3::Distance(v->transform().position(), mid);
                    if (dd < best) {
                        best = dd;
                        parent = v;
                    }
                }
            }
            if (parent) {
                // Reaches from 3 below the water to 3 above the deck: a deck 10 up gives centre 5
                // and height 16. The 6 is a floor for decks below the water level.
                GameObject* ex =
                    Volume("WaterExcept", parent, {mid.x, (mid.y + kWaterLevel) * 0.5f, mid.z},
                           {road.halfWidth * 2 + 8.0f, std::max(6.0f, mid.y - kWaterLevel + 6.0f), len}, rot);
                AttachWaterExcept(*ex);
            }
            i = j + 1;
        }
    }
}

void BuildLimits(GameObject* root) {
    GameObject* limits = GameObject::Create("WorldLimits", root);
    // Pushers along the four edges of the square, each pushing back towards the middle.
    const float edge = kWorldHalf - 50.0f, thick = 100.0f, span = kWorldSize + 2 * thick;
    struct Side {
        Vector3 center, size;
        int X, Z;
    };
    // Each box fills the outer 100 of the world, from 200 below zero to 600 above. The spans run
    // past the corners, so two pushers overlap there and drive the car in on both axes.
    const Side sides[] = {{{edge, 200, 0}, {thick, 800, span}, -1, 0},
                          {{-edge, 200, 0}, {thick, 800, span}, 1, 0},
                          {{0, 200, edge}, {span, 800, thick}, 0, -1},
                          {{0, 200, -edge}, {span, 800, thick}, 0, 1}};
    for (const Side& s : sides) {
        GameObject* v = Volume("RepousseLimite", limits, s.center, s.size, Quaternion::identity());
        AttachRepousseLimite(*v, s.X, s.Z, 12.0f);
    }
    // The warning shown while the car is outside the play area: a red glow ahead of the camera.
    GameObject* watcher = GameObject::Create("ManageLimit", limits);
    // The camera must exist before this call, as the glow is its child and so stays 8 ahead of the
    // view. It starts hidden, and ManageLimit keeps a pointer to it.
    GameObject* warning = GameObject::Create("LimitWarning", GameObject::Find("Main Camera"));
    warning->transform().setLocalPosition({0, 1.5f, 8});
    auto* flare = warning->AddComponent<Flare>();
    flare->color = {1.0f, 0.15f, 0.1f, 1};
    flare->size = 2.5f;
    warning->SetActive(false);
    AttachManageLimit(*watcher, *warning);
}

}  // namespace rc::world
