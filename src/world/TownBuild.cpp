/*
 * Raises the town from its plan: buildings, name signs, the roof car park's ramp, street lights
 * and parking signs, all under one "Town" object. Each building gets its own object and collider,
 * while its visible walls, roof and windows gather in a mesh shared by its street block. Those
 * meshes become objects only after the loop over the plan has filled them. The street furniture
 * then follows the roads of kind Street, with one pole mesh and one parking mesh shared by all
 * copies.
 */
#include <cmath>
#include <map>
#include <utility>
#include <string>

#include "engine/core/Application.h"
#include "engine/physics/Physics.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "world/MeshBuilder.h"
#include "world/TownPlan.h"
#include "world/WorldBuild.h"
#include "world/WorldLayout.h"
#include "world/WorldMap.h"

namespace rc::world {

namespace {

// Copies `src` into `dst`, moved by `offset`.
void Append(MeshBuilder& dst, const Mesh& src, const Vector3& offset) {
    Mesh& m = *dst.mesh;
    // Taken before anything is added, since the source's indices count from its own first vertex.
    // With 24 vertices already present, source index 3 becomes 27.
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (size_t i = 0; i < src.vertices.size(); ++i) {
        m.vertices.push_back(src.vertices[i] + offset);
        // A source without normals or colours gets up and white, so every vertex added brings one
        // entry to each of the three arrays.
        m.normals.push_back(i < src.normals.size() ? src.normals[i] : Vector3::up());
        m.colors.push_back(i < src.colors.size() ? src.colors[i] : Color::white());
    }
    for (uint32_t t : src.triangles) m.triangles.push_back(base + t);
}

// One building: an object with its box collider, the size of the building, where the game and its
// missions find it; its walls and roof slab go into `look`, the mesh of its street block, when
// there is one (headless nothing is drawn).
GameObject* Building(const BuildingSpec& b, GameObject* parent, MeshBuilder* look) {
    GameObject* go = GameObject::Create(b.name, parent);
    go->setLayer(kLayerLarge);
    // The plan's centre lies at the building's foot, so the box is lifted by half its height: 12
    // high on ground at 5, it is centred at 11 and spans 5 to 17.
    go->transform().setPosition(b.center + Vector3{0, b.size.y * 0.5f, 0});
    go->transform().setLocalScale(b.size);
    go->AddComponent<BoxCollider>();
    if (!look) return go;
    Append(*look, *Primitives::Box(b.size, b.color), b.center + Vector3{0, b.size.y * 0.5f, 0});
    // The slab is 0.6 thick and centred 0.3 above the walls, so its underside rests on their top.
    // It overhangs by one percent of the width on each side and is drawn only; the collider is not
    // enlarged for it.
    Append(*look, *Primitives::Box({b.size.x * 1.02f, 0.6f, b.size.z * 1.02f}, b.roof), b.center + Vector3{0, b.size.y + 0.3f, 0});
    return go;
}

// Window rows on a tall building's faces, added to its block's mesh.
void Windows(const BuildingSpec& b, MeshBuilder& m) {
    const Color glass{0.25f, 0.33f, 0.42f, 1};
    const float floorH = 3.5f;
    // One storey fewer than fit, which leaves bare wall under the roof. A height of 20 gives 5
    // whole storeys and so 4 rows, the last from 11.7 to 13.5 above the foot. Below 7 there are no
    // rows.
    const int floors = static_cast<int>(b.size.y / floorH) - 1;
    for (int f = 0; f < floors; ++f) {
        const float y0 = b.center.y + 1.2f + static_cast<float>(f) * floorH, y1 = y0 + 1.8f;
        // The glass stands 0.05 proud of the wall so the two surfaces do not flicker through each
        // other.
        const float hx = b.size.x * 0.5f + 0.05f, hz = b.size.z * 0.5f + 0.05f;
        // Strips stop 1.45 short of the wall's corners, so a face must be wider than 2.9 to have
        // room for one.
        const float mx = hx - 1.5f, mz = hz - 1.5f;
        const Vector3 c = b.center;
        // Corners go bottom pair, then top pair, each from left to right as seen from outside.
        // That is why the opposite face starts from the other end; swapping the ends would turn
        // the quad inward.
        m.Quad({c.x - mx, y0, c.z - hz}, {c.x + mx, y0, c.z - hz}, {c.x - mx, y1, c.z - hz}, {c.x + mx, y1, c.z - hz},
               glass, Vector3::back());
        m.Quad({c.x + mx, y0, c.z + hz}, {c.x - mx, y0, c.z + hz}, {c.x + mx, y1, c.z + hz}, {c.x - mx, y1, c.z + hz},
               glass, Vector3::forward());
        m.Quad({c.x - hx, y0, c.z + mz}, {c.x - hx, y0, c.z - mz}, {c.x - hx, y1, c.z + mz}, {c.x - hx, y1, c.z - mz},
               glass, Vector3::left());
        m.Quad({c.x + hx, y0, c.z - mz}, {c.x + hx, y0, c.z + mz}, {c.x + hx, y1, c.z - mz}, {c.x + hx, y1, c.z + mz},
               glass, Vector3::right());
    }
}

void Sign(GameObject* parent, const std::string& text, const Vector3& at, const Color& color, float size = 0.06f) {
    GameObject* s = GameObject::Create("Sign " + text, parent);
    s->transform().setPosition(at);
    auto* t = s->AddComponent<TextMesh>();
    t->text = text;
    t->color = color;
    t->characterSize = size;
}

}  // namespace

void BuildTown(const WorldMap& map, GameObject* root) {
    (void)map;
    GameObject* town = GameObject::Create("Town", root);
    const MeshPtr unit = Primitives::Box({1, 1, 1});
    // The buildings of a street block are drawn as one mesh: a hundred-odd boxes cost the renderer
    // a draw each, the same few triangles in a dozen draws cost it next to nothing. Headless the
    // blocks are there, so the scene has the same objects, but empty.
    const bool drawn = !Application::isBatchMode;
    std::map<std::pair<int, int>, MeshBuilder> blocks;
    // The corner from which street blocks are counted, half the town's lines back from the city
    // centre on both axes.
    const float ox = kCityCenter.x - kTownSpacing * (kTownLines / 2), oz = kCityCenter.z - kTownSpacing * (kTownLines / 2);
    for (const BuildingSpec& b : TownPlan()) {
        // Floor, not a plain cast, keeps blocks apart on both sides of the origin: -0.4 and 0.4
        // would both truncate to 0, but floor to -1 and 0.
        const std::pair<int, int> block{static_cast<int>(std::floor((b.center.x - ox) / kTownSpacing)),
                                        static_cast<int>(std::floor((b.center.z - oz) / kTownSpacing))};
        // The lookup creates the block's entry on first use, even headless, which is what leaves
        // an empty block object to place later.
        MeshBuilder& look = blocks[block];
        Building(b, town, drawn ? &look : nullptr);
        if (drawn && b.size.y > 10) Windows(b, look);
    }
    for (const auto& [block, look] : blocks)
        MeshObject("Town block " + std::to_string(block.first) + "," + std::to_string(block.second), town, look.mesh,
                   kLayerLarge);
    // Names over the downtown places.
    for (const BuildingSpec& b : TownPlan()) {
        // Signs hang on exact plan names, so renaming a building there drops its sign. Heights
        // count from the top of the walls.
        if (b.name == "Coffee") Sign(town, "COFFEE", b.center + Vector3{0, b.size.y + 3, 0}, {1.0f, 0.85f, 0.55f, 1});
        if (b.name == "Shop") Sign(town, "SHOP", b.center + Vector3{0, b.size.y + 3, 0}, {1, 1, 1, 1});
        if (b.name == "PoliceStation")
            Sign(town, "POLICE", b.center + Vector3{0, b.size.y + 3, 0}, {0.6f, 0.75f, 1.0f, 1});
        if (b.name == "Office") Sign(town, "OFFICE", b.center + Vector3{0, b.size.y + 4, 0}, {1, 1, 1, 1}, 0.1f);
    }

    // The ramp up to the car park's roof.
    const RoofPark& rp = WorldLayout::Get().roofPark;
    {
        // The two ends must differ, as the direction is divided by the distance between them.
        const Vector3 along = rp.rampTop - rp.rampBottom;
        const float len = along.magnitude();
        GameObject* ramp = GameObject::Create("RoofRamp", town);
        ramp->setLayer(kLayerLarge);
        const Vector3 dir = along / len;
        const Quaternion rot = Quaternion::LookRotation(dir);
        ramp->transform().setRotation(rot);
        // The midpoint is lowered by half the slab's thickness of 1 along the ramp's own up, not
        // the world's, so the driving surface passes through both end points.
        ramp->transform().setPosition((rp.rampBottom + rp.rampTop) * 0.5f - rot * Vector3{0, 0.5f, 0});
        ramp->transform().setLocalScale({rp.rampWidth, 1.0f, len});
        ramp->AddComponent<MeshFilter>()->mesh = unit;
        ramp->AddComponent<MeshRenderer>()->material.color = {0.55f, 0.55f, 0.52f, 1};
        ramp->AddComponent<BoxCollider>();
    }

    // Street lights along the streets, parking signs on some corners.
    MeshPtr pole = std::make_shared<Mesh>();
    {
        MeshBuilder m;
        // The mast is centred at half its height and so stands on the origin. The arm and lamp
        // reach out along +z, which the placing code later turns towards the road.
        m.Box({0, 3.5f, 0}, {0.25f, 7, 0.25f}, {0.25f, 0.26f, 0.28f, 1}, {0.25f, 0.26f, 0.28f, 1});
        m.Box({0, 7.0f, 0.9f}, {0.2f, 0.2f, 2.0f}, {0.25f, 0.26f, 0.28f, 1}, {0.25f, 0.26f, 0.28f, 1});
        m.Box({0, 6.85f, 1.7f}, {0.6f, 0.25f, 0.9f}, {1.0f, 0.93f, 0.70f, 1}, {0.3f, 0.3f, 0.3f, 1});
        pole = m.mesh;
    }
    MeshPtr parking;
    {
        MeshBuilder m;
        m.Box({0, 1.4f, 0}, {0.12f, 2.8f, 0.12f}, {0.6f, 0.6f, 0.62f, 1}, {0.6f, 0.6f, 0.62f, 1});
        m.Box({0, 3.0f, 0}, {1.1f, 1.1f, 0.08f}, {0.10f, 0.30f, 0.75f, 1}, {0.10f, 0.30f, 0.75f, 1});
        parking = m.mesh;
    }
    GameObject* props = GameObject::Create("StreetProps", town);
    int count = 0;
    for (const Road& road : WorldMap::Get().roads()) {
        if (road.kind != RoadKind::Street) continue;
        // Distance from the street's centre line to the props, 0.8 inside the outer edge of the
        // sidewalk.
        const float off = road.halfWidth + kSidewalkWidth - 0.8f;
        const RoadSample mid = road.At(road.length() * 0.5f);
        // The street's direction turned a quarter on the ground: heading +z gives +x. Taken at the
        // midpoint, it serves both lights as well as the sign.
        const Vector3 right{mid.direction.z, 0, -mid.direction.x};
        for (float side : {-1.0f, 1.0f}) {
            // The lights are staggered: on a street 100 long, the left one stands at 30 and the
            // right one at 70.
            const RoadSample at = road.At(road.length() * (side < 0 ? 0.3f : 0.7f));
            GameObject* light = GameObject::Create("StreetLight", props);
            light->setLayer(kLayerSmall);
            light->setTag(kDistanceMiniTag);
            light->transform().setPosition(at.position + right * (side * off) + Vector3{0, 0.15f, 0});
            // The left light faces right and the right one left, so both arms hang over the road.
            light->transform().setRotation(Quaternion::LookRotation(right * -side));
            light->AddComponent<MeshFilter>()->mesh = pole;
            light->AddComponent<MeshRenderer>();
            auto* box = light->AddComponent<BoxCollider>();
            // The collider covers the mast alone, from the ground up to 7; the arm and lamp have
            // none.
            box->size = {0.3f, 7, 0.3f};
            box->center = {0, 3.5f, 0};
        }
        // Counts streets, not lights, as other roads were skipped above: 12 streets give signs on
        // the 5th and 10th.
        if (++count % 5 == 0) {
            GameObject* sign = GameObject::Create("ParkingSign", props);
            sign->setLayer(kLayerSmall);
            sign->setTag(kDistanceMiniTag);
            sign->transform().setPosition(mid.position + right * off + Vector3{0, 0.15f, 0});
            sign->transform().setRotation(Quaternion::LookRotation(mid.direction));
            sign->AddComponent<MeshFilter>()->mesh = parking;
            sign->AddComponent<MeshRenderer>();
            GameObject* letter = GameObject::Create("P", sign);
            // The plate's face is at -0.04, so the letter sits 0.06 in front of it, on the side
            // seen when travelling along the street's direction.
            letter->transform().setLocalPosition({0, 3.0f, -0.1f});
            auto* t = letter->AddComponent<TextMesh>();
            t->text = "P";
            t->characterSize = 0.018f;
            // The letter stays fixed to its plate instead of turning to the camera.
            t->billboard = false;
            t->outlineWidth = 0;
        }
    }
}

}  // namespace rc::world
