// Templates of the player's cars, "car/Car1" upwards.
#pragma once

namespace rc::world {

// Number of cars the garage offers; "car/Car" + 1..kCarCount are registered.
inline constexpr int kCarCount = 8;

void RegisterCars();

}  // namespace rc::world
