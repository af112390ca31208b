/*
 * Gathers the world's registrations into one call and copies its lane graph into the form the
 * autopilot plans on.
 */
#include "world/World.h"

#include "world/LaneGraph.h"

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "world/Cars.h"
#include "world/GarageScene.h"
#include "world/Minimap.h"
#include "world/missions/MissionTemplates.h"
#include "world/Scenes.h"
#include "world/Services.h"
#include "world/Skin.h"

namespace rc {

void RegisterWorld() {
    world::RegisterSkin();
    world::RegisterServices();
    world::RegisterCars();
    world::RegisterCarModels();
    world::RegisterMissionTemplates();
    world::RegisterScenes();
    world::RegisterMinimap();
}

}  // namespace rc

namespace rc {

autopilot::RoadNetwork AutopilotRoads() {
    const world::LaneGraph& g = world::LaneGraph::Get();
    autopilot::RoadNetwork net;
    net.nodes.reserve(g.nodes.size());
    // Both loops keep the graph's order, so an index into its nodes or lanes means the same entry
    // in the copy. The fields are filled by position and must follow RoadNetwork's declaration
    // order.
    for (const world::LaneNode& n : g.nodes) net.nodes.push_back({n.position, n.outgoing});
    net.lanes.reserve(g.lanes.size());
    for (const world::Lane& l : g.lanes) net.lanes.push_back({l.from, l.to, l.length, l.laneOffset, l.speedLimit});
    return net;
}

}  // namespace rc
