// The builders that turn the generated world into scene objects, one part of the world each.
#pragma once

#include "engine/core/GameObject.h"
#include "game/core/Layers.h"

namespace rc::world {

class WorldMap;

// The scenery's layers and tags are the game's (quality culling, camera obstructions), by short names.
inline constexpr int kLayerSmall = Layers::SmallScenery;
inline constexpr int kLayerMedium = Layers::MediumScenery;
inline constexpr int kLayerLarge = Layers::LargeScenery;
// Trigger volumes of water and of the world's edge.
inline constexpr int kLayerWater = Layers::Water;
// Tag of every drivable road surface collider (ribbons, crossings, bridge decks, pads excluded).
inline constexpr const char* kRoadTag = "Road";
inline constexpr const char* kDistanceTag = Layers::DistanceObjectTag;
inline constexpr const char* kDistanceMiniTag = Layers::DistanceObjectMiniTag;

// Chunks of the height field for drawing, and one height-field collider "Terrain".
void BuildTerrain(const WorldMap& map, GameObject* root);
// Road ribbons with their colliders, town crossings and sidewalks, bridges, the gallery, ramps.
void BuildRoads(const WorldMap& map, GameObject* root);
// The street blocks, the downtown places, street lights and parking signs.
void BuildTown(const WorldMap& map, GameObject* root);
// The places outside the town: factory, island house, second home, boss's house, helipad, car parks.
void BuildPlaces(const WorldMap& map, GameObject* root);
// Lake and river surfaces with their water volumes; world-edge volumes and the limit warning.
void BuildWater(const WorldMap& map, GameObject* root);
void BuildLimits(GameObject* root);
// Trees and rocks, tagged for distance show/hide.
void BuildScenery(const WorldMap& map, GameObject* root);
// Moving scenery: wind turbines, a mill wheel, swinging signs, road furniture the car knocks over.
void BuildSceneryEffects(const WorldMap& map, GameObject* scenery);

}  // namespace rc::world
