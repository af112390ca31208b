/*
 * Builds the landmarks that stand apart from terrain and roads: out-of-town buildings, the factory
 * yard, the helipad, the off-road jumps and the summit sign. BuildPlaces works through them in
 * turn under one parent object, taking positions from the map, the town plan and the layout. Solid
 * pieces go through SolidBox or RampObject, which stretch a unit cube through the transform, while
 * the roofs and the helipad letter are meshes whose vertices already hold world coordinates.
 */
#include <cmath>
#include <string>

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

// `center` is the middle of the box, so callers add half the height to stand it on the ground. The
// size lives in the object's scale, which anything parented to it would inherit.
GameObject* SolidBox(const std::string& name, GameObject* parent, const Vector3& center, const Vector3& size,
                     const Color& color, int layer = kLayerLarge) {
    static const MeshPtr unit = Primitives::Box({1, 1, 1});
    GameObject* go = GameObject::Create(name, parent);
    go->setLayer(layer);
    go->transform().setPosition(center);
    go->transform().setLocalScale(size);
    go->AddComponent<MeshFilter>()->mesh = unit;
    go->AddComponent<MeshRenderer>()->material.color = color;
    go->AddComponent<BoxCollider>();
    return go;
}

}  // namespace

// `bottom` and `top` lie on the driving surface and must differ, since their difference is divided
// by its length.
GameObject* RampObject(const std::string& name, GameObject* parent, const Vector3& bottom, const Vector3& top,
                       float width, const Color& color, int layer) {
    static const MeshPtr unit = Primitives::Box({1, 1, 1});
    const Vector3 along = top - bottom;
    const float len = along.magnitude();
    const Quaternion rot = Quaternion::LookRotation(along / len);
    GameObject* ramp = GameObject::Create(name, parent);
    ramp->setLayer(layer);
    ramp->transform().setRotation(rot);
    // The cube is one unit thick, so its centre moves half a unit along the ramp's own down
    // direction. That puts the upper face, not the middle, through both end points.
    ramp->transform().setPosition((bottom + top) * 0.5f - rot * Vector3{0, 0.5f, 0});
    ramp->transform().setLocalScale({width, 1.0f, len});
    ramp->AddComponent<MeshFilter>()->mesh = unit;
    ramp->AddComponent<MeshRenderer>()->material.color = color;
    ramp->AddComponent<BoxCollider>();
    return ramp;
}

void BuildPlaces(const WorldMap& map, GameObject* root) {
    GameObject* places = GameObject::Create("Places", root);
    const MeshPtr unit = Primitives::Box({1, 1, 1});
    for (const BuildingSpec& b : OutOfTownBuildings()) {
        GameObject* go = SolidBox(b.name, places, b.center + Vector3{0, b.size.y * 0.5f, 0}, b.size, b.color);
        // Pitched roofs on the houses, flat ones on the factory.
        if (b.name == "BossHouse" || b.name == "IslandHouse" || b.name == "SecondHome") {
            MeshBuilder roof;
            const Vector3 c = b.center + Vector3{0, b.size.y, 0};
            // The eaves reach 0.6 past the walls and the ridge runs along x. A house 10 deep gets
            // hz = 5.6 and a ridge 3.5 above the walls.
            const float hx = b.size.x * 0.5f + 0.6f, hz = b.size.z * 0.5f + 0.6f, h = b.size.z * 0.35f;
            roof.Quad({c.x - hx, c.y, c.z - hz}, {c.x + hx, c.y, c.z - hz}, {c.x - hx, c.y + h, c.z},
                      {c.x + hx, c.y + h, c.z}, b.roof);
            // The first slope turned half round the vertical, which keeps the same winding and so
            // faces outwards too.
            roof.Quad({c.x + hx, c.y, c.z + hz}, {c.x - hx, c.y, c.z + hz}, {c.x + hx, c.y + h, c.z},
                      {c.x - hx, c.y + h, c.z}, b.roof);
            GameObject* r = MeshObject(b.name + " roof", places, roof.mesh, kLayerLarge);
            // The two slopes leave the gable ends open, so their undersides can be seen.
            r->GetComponent<MeshRenderer>()->material.doubleSided = true;
        }
        (void)go;
    }
    // The factory yard: a gate, containers and barrels for the obstacle course to weave through.
    if (const Pad* yard = map.FindPad("Factory")) {
        const Vector3 c{yard->center.x, yard->height, yard->center.y};
        // A fixed seed gives the same yard on each build; an extra draw in the loop would move the
        // containers after it.
        WorldRandom rng(0xfac7u);
        const Color crates[] = {
            {0.70f, 0.30f, 0.20f, 1}, {0.20f, 0.40f, 0.60f, 1}, {0.30f, 0.50f, 0.30f, 1}, {0.75f, 0.60f, 0.20f, 1}};
        for (int k = 0; k < 10; ++k) {
            // 1.3 is half a container's height, which rests it on the pad.
            const Vector3 p = c + Vector3{rng.Range(-70.0f, 0.0f), 1.3f, rng.Range(-70.0f, 20.0f)};
            const bool along = rng.Range(0, 2) == 0;
            SolidBox("Container", places, p, along ? Vector3{12, 2.6f, 2.5f} : Vector3{2.5f, 2.6f, 12}, crates[k % 4],
                     kLayerMedium);
        }
        for (float side : {-1.0f, 1.0f})
            SolidBox("FactoryGate", places, c + Vector3{side * 9.0f, 2.0f, -yard->half + 2}, {1.5f, 4, 1.5f},
                     {0.4f, 0.4f, 0.42f, 1});
    }
    // The helipad: a raised square with its letter, in its town block.
    {
        const Vector2 h = BlockCenter(kHelipadBlockI, kHelipadBlockJ);
        GameObject* pad =
            SolidBox("Helipad", places, {h.x, kTownHeight + 0.15f, h.y}, {34, 0.3f, 34}, {0.45f, 0.47f, 0.48f, 1});
        pad->setTag(kRoadTag);
        MeshBuilder letter;
        const Color white{0.95f, 0.95f, 0.92f, 1};
        // The bars are 0.06 thick, so they span 0.30 to 0.36 above the town and sit exactly on the
        // pad's top.
        const float y = kTownHeight + 0.33f;
        letter.Box({h.x - 5, y, h.y}, {2, 0.06f, 14}, white, white);
        letter.Box({h.x + 5, y, h.y}, {2, 0.06f, 14}, white, white);
        letter.Box({h.x, y, h.y}, {8, 0.06f, 2}, white, white);
        // Attached beside the pad rather than under it, because the pad's scale of 34 by 0.3 by 34
        // would distort the letter.
        MeshObject("Helipad letter", pad->transform().parent()->gameObject(), letter.mesh, kLayerLarge);
        SolidBox("Hangar", places, {h.x + 32, kTownHeight + 6, h.y + 30}, {30, 12, 24}, {0.60f, 0.62f, 0.58f, 1});
    }
    // The off-road jumps.
    for (const Jump& j : WorldLayout::Get().jumps)
        RampObject("Jump", places, j.lip - j.forward * j.length - Vector3{0, j.height, 0}, j.lip, j.width,
                   {0.55f, 0.42f, 0.28f, 1}, kLayerMedium);
    // A sign at the summit car park.
    if (const Place* summit = WorldLayout::Get().FindPlace("Summit")) {
        GameObject* s = GameObject::Create("SummitSign", places);
        s->transform().setPosition(summit->position + Vector3{0, 4, 0});
        auto* t = s->AddComponent<TextMesh>();
        t->text = "SUMMIT";
        t->characterSize = 0.05f;
    }
    (void)unit;
}

}  // namespace rc::world
