// Where the game's scene components join the world's volumes, once their modules are wired in.
#pragma once

#include "engine/core/GameObject.h"

namespace rc::world {

// A water volume "Water" (a trigger on the water layer) and the harmless "WaterExcept" volumes
// among its children (bridges, the gallery). Adds the drowning and spray components.
void AttachWaterTop(GameObject& water);
void AttachWaterExcept(GameObject& except);
// A world-edge trigger pushing the car back along (X, Z) with `force`.
void AttachRepousseLimite(GameObject& limit, int X, int Z, float force);
// The watcher that shows `warning` while the car is outside the play area.
void AttachManageLimit(GameObject& watcher, GameObject& warning);

}  // namespace rc::world
