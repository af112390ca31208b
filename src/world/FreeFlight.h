// The open world scene "FreeFlight": terrain, roads, town, water, places, scenery, sky and camera.
#pragma once

namespace rc::world {

// Fills the active scene with the world and its scene-wide lighting, fog and sky. Objects the game
// finds by name are created here once each: "Main Camera", "CityCenter", "AllControl",
// "TrafficSpawner", "TrafficCarsContainer", and the world's own ("Terrain", "Roads", "Town", ...).
void BuildFreeFlightWorld();

}  // namespace rc::world
