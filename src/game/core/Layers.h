// Render layers and tags the world puts its content on, so that the quality levels can cull each kind.
#pragma once

namespace rc::Layers {

// Water surfaces and their trigger volumes.
inline constexpr int Water = 4;
// The player's car; world triggers react only to it.
inline constexpr int Player = 8;
// Solid obstructions for the chase camera besides layers 14 and 15.
inline constexpr int CameraObstacle = 9;
// AI race cars.
inline constexpr int AIRaceCar = 11;
// Scenery by size, each culled at its own distance per quality level: street props, rocks and
// signs; medium objects; buildings, bridges and other large structures.
inline constexpr int SmallScenery = 13;
inline constexpr int MediumScenery = 14;
inline constexpr int LargeScenery = 15;
// A chasing AI car while it passes through traffic.
inline constexpr int ChaserInTraffic = 16;
// Trees: culled at the level's tree distance, which reaches much farther than the medium scenery.
inline constexpr int Trees = 17;
// Grass and ground detail: culled at the level's grass distance, not drawn at all when it is 0.
inline constexpr int Detail = 18;

// Tags that mark scenery for the distance show/hide passes, for content that tags instead of
// adding the marker components.
inline constexpr const char* DistanceObjectTag = "DistanceObject";
inline constexpr const char* DistanceObjectMiniTag = "DistanceObjectMini";
inline constexpr const char* DistanceObjectMissionTag = "DistanceObjectMission";

}  // namespace rc::Layers
