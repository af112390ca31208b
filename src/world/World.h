// The game's content: the three scenes and every object template and shared asset, built in code.
#pragma once

#include "game/autopilot/RoadNetwork.h"

namespace rc {

// Registers the scenes "Menu", "Garage", "FreeFlight" and every template and asset by resource
// path. Safe to call more than once (tests do); later calls replace the earlier entries.
void RegisterWorld();

// The world's traffic lanes as the autopilot plans routes on them.
autopilot::RoadNetwork AutopilotRoads();

}  // namespace rc
