// The minimap picture: the whole world square drawn from the generated world, as the asset "img/minimap".
#pragma once

#include <memory>

#include "engine/core/Texture2D.h"

namespace rc::world {

// A `size` x `size` picture of the 3400-unit square: shaded relief, water, the town's buildings
// and the roads. It lies over the world as WorldLayout::WorldToMapUV says.
std::shared_ptr<Texture2D> MakeMinimap(int size = 1024);
// Registers "img/minimap" (made on first load).
void RegisterMinimap();

}  // namespace rc::world
