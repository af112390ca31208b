/*
 * Empty bodies for four world-building steps: calling them adds nothing.
 */
#include "world/WorldBuild.h"
namespace rc::world {
void BuildPlaces(const WorldMap&, GameObject*) {}
void BuildWater(const WorldMap&, GameObject*) {}
void BuildLimits(GameObject*) {}
void BuildScenery(const WorldMap&, GameObject*) {}
}  // namespace rc::world
