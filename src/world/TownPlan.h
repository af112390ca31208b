// The town's buildings as plain data: every block's houses and towers and the downtown places.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace rc::world {

struct BuildingSpec {
    std::string name;  // "Building" for ordinary ones; the place's name for the downtown places
    Vector3 center;    // middle of the footprint, on the ground
    Vector3 size;
    Color color, roof;
};

// The street grid's blocks: kTownLines - 1 a side; block (i, j) lies between lines i, i+1 in x and
// j, j+1 in z. Some blocks hold no ordinary buildings.
Vector2 BlockCenter(int i, int j);
inline constexpr int kParkBlockI = 1, kParkBlockJ = 4;
inline constexpr int kHelipadBlockI = 5, kHelipadBlockJ = 5;
inline constexpr int kRoofParkBlockI = 4, kRoofParkBlockJ = 1;

// Generated once from the fixed seed; the same list every run.
const std::vector<BuildingSpec>& TownPlan();
// Whether a point lies inside any building (town or out-of-town place), `margin` included.
bool InsideBuilding(const Vector3& p, float margin = 0.0f);
// The buildings outside the town (factory, houses, hangar), in the same form.
const std::vector<BuildingSpec>& OutOfTownBuildings();

}  // namespace rc::world
