/*
 * Assembles the open world in the active scene: layer names, lighting and fog, the camera at the
 * start pose, the traffic anchors, then the landscape under one "World" root. The map and layout
 * are shared singletons that this code only reads; the builders called at the end receive the map
 * and the root and do the actual construction.
 */
#include "world/FreeFlight.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "world/WorldBuild.h"
#include "world/WorldLayout.h"
#include "world/WorldMap.h"

namespace rc::world {

namespace {

// Reset comes first because the assignments after it would otherwise be wiped. Linear fog runs
// from 350 to 1500, so something 925 away is half fogged.
void SkyAndSun() {
    RenderSettings::Reset();
    RenderSettings::ambientLight = {0.42f, 0.44f, 0.50f, 1};
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogColor = {0.72f, 0.80f, 0.88f, 1};
    RenderSettings::fogStartDistance = 350;
    RenderSettings::fogEndDistance = 1500;
    RenderSettings::skyTopColor = {0.24f, 0.45f, 0.80f, 1};
    RenderSettings::skyHorizonColor = {0.74f, 0.83f, 0.92f, 1};
    RenderSettings::skyGroundColor = {0.45f, 0.47f, 0.45f, 1};
    GameObject* sun = GameObject::Create("Sun");
    sun->transform().setRotation(Quaternion::Euler(48, -35, 0));
    auto* light = sun->AddComponent<Light>();
    light->intensity = 1.05f;
}

// The literal 8 has to equal kPlayerLayer in DrivingRig.cpp, which puts the spray sensors on that
// layer.
void NameLayers() {
    LayerMask::SetLayerName(kLayerWater, "Water");
    LayerMask::SetLayerName(8, "Player");
    LayerMask::SetLayerName(kLayerSmall, "SmallObjects");
    LayerMask::SetLayerName(kLayerMedium, "MediumObjects");
    LayerMask::SetLayerName(kLayerLarge, "LargeObjects");
}

}  // namespace

void BuildFreeFlightWorld() {
    const WorldMap& map = WorldMap::Get();
    const WorldLayout& layout = WorldLayout::Get();
    NameLayers();
    SkyAndSun();

    // The camera starts behind the saved start position, looking along its road.
    GameObject* cam = GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    const Pose start = layout.defaultPose;
    const Vector3 fwd = start.rotation * Vector3::forward();
    // Nine back and four up, aimed 20 ahead of the start: on a level road that is a drop of 4 over
    // 29, a downward tilt of about 8 degrees.
    cam->transform().setPosition(start.position - fwd * 9.0f + Vector3{0, 4, 0});
    cam->transform().LookAt(start.position + fwd * 20.0f);
    auto* camera = cam->AddComponent<Camera>();
    // Equal to fogEndDistance, so geometry is fully fogged by the time the far plane cuts it off.
    // Move the two together.
    camera->farClipPlane = 1500;
    camera->nearClipPlane = 0.5f;

    GameObject* center = GameObject::Create("CityCenter");
    center->transform().setPosition(kCityCenter);
    // The traffic system's spawner and the parent of its cars; the package's components join the
    // spawner when it is wired in (its lanes come from LaneGraph::Get()).
    GameObject::Create("TrafficSpawner")->transform().setPosition(kCityCenter);
    GameObject::Create("TrafficCarsContainer");

    // Every builder gets this root as its parent object; the camera, sun and traffic objects stay
    // outside it.
    GameObject* root = GameObject::Create("World");
    BuildTerrain(map, root);
    BuildRoads(map, root);
    BuildTown(map, root);
    BuildPlaces(map, root);
    BuildWater(map, root);
    BuildLimits(root);
    BuildScenery(map, root);
}

}  // namespace rc::world
