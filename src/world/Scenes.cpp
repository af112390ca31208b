#include "world/Scenes.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/core/Fps.h"
#include "game/core/ManageObject.h"
#include "game/core/ManageQuality.h"
#include "game/core/StartUp.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionFlow.h"
#include "game/missions/StartMission.h"
#include "packages/traffic/LaneGraph.h"
#include "packages/traffic/TrafficSpawner.h"
#include "world/Cars.h"
#include "world/DrivingRig.h"
#include "world/FreeFlight.h"
#include "world/GarageScene.h"
#include "world/LaneGraph.h"
#include "world/MenuScene.h"
#include "world/WorldLayout.h"

namespace rc::world {

namespace {

GameObject* StartUpObject(bool initCAR) {
    GameObject* obj = GameObject::Create("StartUp");
    auto* startUp = obj->AddComponent<StartUp>();
    startUp->initCAR = initCAR;
    return obj;
}

// The twenty story markers and the twenty bonus stars where the layout puts them.
void PlaceMissionsAndStars(const MissionFlowObjects& flow) {
    const WorldLayout& layout = WorldLayout::Get();
    for (const MissionPlacement& m : layout.missions) {
        StartMission* marker = AddMissionMarker(flow.missions, m.id, m.marker, m.spawnStart.rotation);
        if (GameObject* respawn = marker->ReSpawn.get())
            respawn->transform().SetPositionAndRotation(m.reSpawn.position, m.reSpawn.rotation);
        if (GameObject* start = marker->SpawnStart.get())
            start->transform().SetPositionAndRotation(m.spawnStart.position, m.spawnStart.rotation);
        if (m.id == 1)
            if (auto* manager = flow.missions->GetComponent<ManageMission>()) manager->TutorialMission = marker;
    }
    for (const StarPlacement& s : layout.stars) AddBonusStar(flow.mainStars, s.id, s.position);
}

// The world's lanes handed to the traffic package, each lane on its own side of the road.
std::shared_ptr<const rc::LaneGraph> TrafficLanes() {
    static const std::shared_ptr<const rc::LaneGraph> lanes = [] {
        const world::LaneGraph& source = world::LaneGraph::Get();
        auto g = std::make_shared<rc::LaneGraph>();
        for (const LaneNode& n : source.nodes) g->AddNode(n.position);
        for (const Lane& l : source.lanes) g->AddLane(l.from, l.to, l.speedLimit, l.laneOffset);
        return g;
    }();
    return lanes;
}

void AddTraffic() {
    GameObject* spawnerObj = GameObject::Find("TrafficSpawner");
    if (!spawnerObj) spawnerObj = GameObject::Create("TrafficSpawner");
    auto* spawner = spawnerObj->AddComponent<TrafficSpawner>();
    spawner->lanes = TrafficLanes();
    // Traffic wears the low-poly bodies too, a different model and paint from one car to the next.
    spawner->carFactory = [](GameObject* container) { return BuildTrafficCar(container); };
    // As many as the town asks for, the most anywhere: built at the start, none in play.
    spawner->reserve = 15;
}

// The world, then the mission flow (manager, dialogs, HUD, bonus stars, minimap, dashboard) with
// the markers and stars placed, traffic, the chase camera and on-screen controls, the frame-rate
// monitor, and start-up last: it spawns the car once everything the car looks for exists.
void BuildFreeFlight() {
    BuildFreeFlightWorld();
    PlaceMissionsAndStars(BuildMissionFlow());
    AddTraffic();
    BuildDrivingRig();
    // The quality levels and the once-a-second visibility refresh ride on the frame-rate monitor.
    GameObject* fps = GameObject::Create("Fps");
    fps->AddComponent<Fps>();
    fps->AddComponent<ManageQuality>();
    fps->AddComponent<ManageObject>();
    StartUpObject(true);
}

}  // namespace

void RegisterScenes() {
    SceneManager::Register("Menu", BuildMenuScene);
    SceneManager::Register("Garage", BuildGarageScene);
    SceneManager::Register("FreeFlight", BuildFreeFlight);
}

}  // namespace rc::world
