#include "world/WorldLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "world/TownPlan.h"
#include "world/WorldMap.h"

namespace rc::world {

namespace {

// Each marker is given by a point near its road; the road decides the exact spot and heading.
struct MarkerDef {
    int id;
    const char* road;  // "" for the nearest road of any name
    float x, z;
};

// Town streets are named by their grid line and piece: "StreetEW3_2" runs along the fourth
// east-west line between the third and fourth north-south lines.
const MarkerDef kMarkers[20] = {
    {1, "Highway", 1040, -140},      // the tutorial: down the highway into town from the east
    {2, "StreetEW3_2", 140, 200},    // in front of the coffee place
    {3, "SouthLink", 200, -300},     // cones on the road south of town
    {4, "StreetNS4_4", 320, 380},    // the gang's corner
    {5, "StreetEW5_4", 370, 440},    // round the corner from 4
    {6, "Highway", -850, -900},      // the start of the long straight
    {7, "Highway", 960, -20},        // the hills east of town
    {8, "StreetNS3_3", 200, 260},    // by the shop, near 2
    {9, "StreetNS6_5", 560, 540},    // beside the helipad: the start faces the way the copter flies
    {10, "MountainPass", 230, 712},  // the foot of the hairpins
    {11, "StreetNS2_1", 80, 20},     // south-west downtown
    {12, "BossRoad", 748, -330},     // the boss's house, at the road's end: the start faces town
    {13, "StreetEW0_4", 380, -160},  // the town's southern edge
    {14, "StreetEW4_2", 120, 320},   // across town from the helipad
    {15, "LakeRoad", -410, 760},     // the lake road's northern stretch
    {16, "FactoryRoad", 820, -780},  // the old factory's gate
    {17, "Highway", 1150, -600},     // the highway's bend north
    {18, "StreetEW2_2", 140, 80},    // under the office, near 11
    {19, "LakeRoad", -440, 300},     // the lake shore
    {20, "IslandRoad", -560, 400},   // on the way to the island house
};

constexpr float kCarLift = 0.6f;

Pose PoseOn(const Road& road, float s, float facing) {
    const RoadSample p = road.At(s);
    Vector3 dir = p.direction * facing;
    return {p.position + Vector3{0, kCarLift, 0}, Quaternion::LookRotation(dir)};
}

Vector3 OnSurface(const WorldMap& map, float x, float z) { return {x, map.SurfaceHeight(x, z) + 1.2f, z}; }

}  // namespace

const WorldLayout& WorldLayout::Get() {
    static const WorldLayout layout;
    return layout;
}

const Place* WorldLayout::FindPlace(std::string_view name) const {
    for (const Place& p : places)
        if (p.name == name) return &p;
    return nullptr;
}

WorldLayout::WorldLayout() {
    const WorldMap& map = WorldMap::Get();

    for (const MarkerDef& d : kMarkers) {
        const Road* road = map.FindRoad(d.road);
        if (!road) throw std::logic_error(std::string("marker on an unknown road ") + d.road);
        // The nearest point of that road.
        float bestS = 0, best = 1e30f;
        for (const RoadSample& rs : road->samples) {
            const float dd =
                (rs.position.x - d.x) * (rs.position.x - d.x) + (rs.position.z - d.z) * (rs.position.z - d.z);
            if (dd < best) {
                best = dd;
                bestS = rs.s;
            }
        }
        MissionPlacement& m = missions[static_cast<size_t>(d.id - 1)];
        m.id = d.id;
        m.road = road->name;
        m.s = bestS;
        m.marker = road->At(bestS).position;
        // The respawn point waits a little before the marker, facing it; the mission starts a
        // little past it, facing on. Near a road's end both turn round.
        const float len = road->length();
        const bool roomAhead = bestS + 28.0f < len - 3.0f;
        const bool roomBehind = bestS - 24.0f > 3.0f;
        m.spawnStart = roomAhead ? PoseOn(*road, bestS + 28.0f, 1) : PoseOn(*road, bestS - 28.0f, -1);
        m.reSpawn = roomBehind ? PoseOn(*road, bestS - 24.0f, 1) : PoseOn(*road, bestS + 24.0f, -1);
        // The lake road runs out in the hills just north of the lake race's marker: its grid faces the town.
        if (d.id == 15 && roomBehind) m.spawnStart = PoseOn(*road, bestS - 28.0f, -1);
    }

    // The saved start position: on the highway, heading north into the play area.
    const Road* highway = map.FindRoad("Highway");
    {
        const RoadHit hit = map.NearestRoad(-1113, -1456);
        defaultPose = PoseOn(*hit.road, hit.s, 1);
        defaultPose.position = {-1113, 41, -1456};
    }

    // Places.
    for (const BuildingSpec& b : TownPlan())
        if (b.name != "Building" && b.name != "RoofPark") places.push_back({b.name, b.center});
    for (const BuildingSpec& b : OutOfTownBuildings())
        if (b.name != "FactoryChimney") places.push_back({b.name, b.center});
    const Vector2 heli = BlockCenter(kHelipadBlockI, kHelipadBlockJ);
    places.push_back({"Helipad", {heli.x, kTownHeight, heli.y}});
    {
        // The long straight: where the highway runs due east along z = -900.
        Vector3 first, last;
        bool found = false;
        for (const RoadSample& rs : highway->samples)
            if (std::fabs(rs.position.z + 900.0f) < 0.5f && std::fabs(rs.direction.x) > 0.999f) {
                if (!found) first = rs.position;
                last = rs.position;
                found = true;
            }
        places.push_back({"HighwayStraightStart", first});
        places.push_back({"HighwayStraightEnd", last});
    }
    const Road* pass = map.FindRoad("MountainPass");
    places.push_back({"MountainPass", pass->At(pass->length() * 0.45f).position});
    if (const Pad* summit = map.FindPad("Summit"))
        places.push_back({"Summit", {summit->center.x, summit->height, summit->center.y}});
    places.push_back({"Lake", {map.lakeCenter().x, kWaterLevel, map.lakeCenter().y}});
    const Road* island = map.FindRoad("IslandRoad");
    {
        float a = 1e30f, b = 0;
        for (const RoadSample& rs : island->samples)
            if (rs.bridge) {
                a = std::min(a, rs.s);
                b = std::max(b, rs.s);
            }
        places.push_back({"IslandBridge", island->At(a < b ? (a + b) * 0.5f : island->length() * 0.5f).position});
    }
    places.push_back({"Tunnel", map.tunnelRoad()->At((map.tunnelStart() + map.tunnelEnd()) * 0.5f).position});

    // Jumps on the off-road tracks.
    for (const auto& [name, s] : {std::pair{"DirtNorth", 180.0f},
                                  {"DirtNorth", 430.0f},
                                  {"DirtNorth", 700.0f},
                                  {"DirtSouth", 200.0f},
                                  {"DirtSouth", 520.0f}}) {
        const Road* r = map.FindRoad(name);
        Jump j;
        j.road = name;
        j.s = std::min(s, r->length() - 40.0f);
        const RoadSample lip = r->At(j.s);
        j.forward = lip.direction;
        j.lip = lip.position + Vector3{0, j.height, 0};
        jumps.push_back(j);
    }

    // The roof reached by a ramp.
    for (const BuildingSpec& b : TownPlan())
        if (b.name == "RoofPark") {
            roofPark.center = b.center;
            roofPark.size = b.size;
            const float rampX = b.center.x - b.size.x * 0.5f + 20.0f;
            const float streetEdge = BlockCenter(kRoofParkBlockI, kRoofParkBlockJ).y - kTownSpacing * 0.5f +
                                     kStreetHalfWidth + kSidewalkWidth;
            roofPark.rampBottom = {rampX, kTownHeight, streetEdge + 1.0f};
            roofPark.rampTop = {rampX, kTownHeight + b.size.y, b.center.z - b.size.z * 0.5f + 0.5f};
        }

    // Bonus stars, hidden where exploring pays.
    auto star = [&](int id, const char* hint, Vector3 p) { stars[static_cast<size_t>(id - 1)] = {id, hint, p}; };
    auto padTop = [&](const char* pad, Vector2 off) {
        const Pad* p = map.FindPad(pad);
        return p ? Vector3{p->center.x + off.x, p->height + 1.2f, p->center.y + off.y} : Vector3{};
    };
    star(1, "on the roof of the car park, up its ramp",
         {roofPark.center.x + 15.0f, kTownHeight + roofPark.size.y + 1.2f, roofPark.center.z + 5.0f});
    {
        // On the river bank under the highway's bridge.
        Vector3 p = OnSurface(map, -395, -930);
        for (const RoadSample& rs : highway->samples) {
            if (!rs.bridge || map.RiverDistance(rs.position.x, rs.position.z) < 20.0f) continue;
            const float g = map.TerrainHeight(rs.position.x, rs.position.z);
            if (g < rs.position.y - 5.0f && g > kWaterLevel + 0.3f) {
                p = {rs.position.x, g + 1.2f, rs.position.z};
                break;
            }
        }
        star(2, "on the river bank under the highway bridge", p);
    }
    star(3, "at the summit car park", padTop("Summit", {8, 8}));
    star(4, "at the end of the northern dirt track", padTop("DirtNorthEnd", {0, 0}));
    star(5, "at the end of the southern dirt track", padTop("DirtSouthEnd", {0, 0}));
    star(6, "behind the island house", OnSurface(map, map.islandCenter().x - 12, map.islandCenter().y - 30));
    star(7, "on the helipad", {heli.x + 6, kTownHeight + 0.3f + 1.2f, heli.y + 6});
    star(8, "in a corner of the factory yard", padTop("Factory", {-60, -60}));
    {
        const float a = -1.2f;
        const float r = map.LakeRadius(a) + 14.0f;
        star(9, "on the lake's southern beach",
             OnSurface(map, map.lakeCenter().x + r * std::cos(a), map.lakeCenter().y + r * std::sin(a)));
    }
    star(10, "inside the mountain gallery", places.back().position + Vector3{0, 1.2f, 0});
    star(11, "behind the second home", padTop("SecondHome", {0, 26}));
    star(12, "in the air over a jump", jumps[1].lip + jumps[1].forward * 10.0f + Vector3{0, 3.0f, 0});
    star(13, "on the shoulder at the end of the long straight", OnSurface(map, 930, -915));
    star(14, "on the hill above the boss's house", OnSurface(map, 900, -360));
    {
        const Vector2 park = BlockCenter(kParkBlockI, kParkBlockJ);
        star(15, "in the town park", {park.x + 10, kTownHeight + 1.2f, park.y - 10});
    }
    {
        const Vector2 c = BlockCenter(3, 4);
        star(16, "in the alley in the middle of a block", {c.x, kTownHeight + 1.2f, c.y});
    }
    star(17, "inside the first hairpin", OnSurface(map, 578, 794));
    star(18, "on the river bank north of the highway", OnSurface(map, -566, -350));
    star(19, "by the old road south of the straight", OnSurface(map, -1075, -1200));
    star(20, "on the hill north-west of the lake", OnSurface(map, -900, 900));
}

}  // namespace rc::world
