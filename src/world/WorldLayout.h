// Where things stand in the world: mission markers with their car poses, bonus stars, named places.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace rc::world {

struct Pose {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
};

// One story mission's marker. `reSpawn` and `spawnStart` stand on the marker's road, 0.6 above
// its surface, facing along it: the car is put at `reSpawn` when respawning at this marker and at
// `spawnStart` when the mission starts.
struct MissionPlacement {
    int id = 0;
    std::string road;  // the road the marker stands on
    float s = 0;       // along that road
    Vector3 marker;    // on the road surface
    Pose reSpawn;
    Pose spawnStart;
};

// One bonus star, 1.2 above the surface of its hiding place.
struct StarPlacement {
    int id = 0;
    std::string hint;  // where it hides, for people reading the table
    Vector3 position;
};

// A named place: a point on the ground (a building's door, a car park, the ends of a stretch).
struct Place {
    std::string name;
    Vector3 position;
};

// The low building whose flat roof is reached by a ramp from the street.
struct RoofPark {
    Vector3 center;  // of the building's footprint, on the ground
    Vector3 size;
    Vector3 rampBottom, rampTop;  // centre line of the ramp's top surface
    float rampWidth = 12.0f;
};

// A jump on an off-road track: a ramp rising to `height` over `length`, facing along the track.
struct Jump {
    std::string road;
    float s = 0;
    Vector3 lip;      // top edge centre
    Vector3 forward;  // unit, along the track
    float length = 14.0f, height = 2.6f, width = 7.0f;
};

class WorldLayout {
public:
    static const WorldLayout& Get();

    std::array<MissionPlacement, 20> missions;  // missions[i].id == i + 1
    std::array<StarPlacement, 20> stars;        // stars[i].id == i + 1
    std::vector<Place> places;
    std::vector<Jump> jumps;
    RoofPark roofPark;
    // The car's saved position before any save exists: on the highway south of the play area.
    Pose defaultPose;

    const MissionPlacement& Mission(int id) const { return missions.at(static_cast<size_t>(id - 1)); }
    // Null for an unknown name. Names: "Coffee", "Shop", "Office", "PoliceStation", "BossHouse",
    // "Factory", "IslandHouse", "SecondHome", "Helipad", "HighwayStraightStart",
    // "HighwayStraightEnd", "MountainPass", "Summit", "Lake", "IslandBridge", "Tunnel".
    const Place* FindPlace(std::string_view name) const;

    // How the minimap picture ("img/minimap") lies over the world: texture u grows towards -x and
    // v towards -z (the picture is the world seen from above, turned half a turn), so these are
    // the map's calibration factors.
    static constexpr float Xmap = -1.0f, Ymap = -1.0f, xMiss = 1.0f, yMiss = 1.0f;
    // Texture coordinates (origin bottom-left) of a world point on the minimap picture.
    static Vector2 WorldToMapUV(float x, float z) { return {0.5f - x / 3400.0f, 0.5f - z / 3400.0f}; }

    WorldLayout();
};

}  // namespace rc::world
