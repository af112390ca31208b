/*
 * Decides where the buildings stand and tests points against them. MakePlan sets down the named
 * downtown places first, then tries four random buildings a block and drops those too close to a
 * footprint already taken. The out-of-town list hangs its entries on the map's pads instead. Both
 * lists are built on their first call and kept, and InsideBuilding scans the two. A Vector2 here
 * holds world z in its y.
 */
#include "world/TownPlan.h"

#include <algorithm>
#include <cmath>

#include "world/WorldMap.h"

namespace rc::world {

namespace {

struct Footprint {
    float minX, maxX, minZ, maxZ;
    // Footprints exactly `gap` apart still count as clear; both axes must be closer than that to
    // overlap.
    bool Overlaps(const Footprint& o, float gap) const {
        return minX < o.maxX + gap && o.minX < maxX + gap && minZ < o.maxZ + gap && o.minZ < maxZ + gap;
    }
};

Footprint Of(const BuildingSpec& b) {
    return {b.center.x - b.size.x * 0.5f, b.center.x + b.size.x * 0.5f, b.center.z - b.size.z * 0.5f,
            b.center.z + b.size.z * 0.5f};
}

BuildingSpec Special(const char* name, Vector2 c, Vector3 size, Color color, Color roof) {
    return {name, {c.x, kTownHeight, c.y}, size, color, roof};
}

std::vector<BuildingSpec> MakePlan() {
    // The names serve as keys: WorldLayout turns entries other than Building and RoofPark into
    // places, and finds RoofPark by name to set its ramp.
    std::vector<BuildingSpec> plan;
    // The downtown places around the central crossing.
    plan.push_back(
        Special("Office", BlockCenter(2, 2), {44, 92, 44}, {0.42f, 0.55f, 0.68f, 1}, {0.35f, 0.38f, 0.42f, 1}));
    plan.push_back(Special("PoliceStation", BlockCenter(3, 2) + Vector2{0, 8}, {72, 14, 46}, {0.86f, 0.87f, 0.90f, 1},
                           {0.20f, 0.30f, 0.62f, 1}));
    plan.push_back(Special("Coffee", BlockCenter(2, 3) + Vector2{25, -25}, {30, 6, 24}, {0.80f, 0.62f, 0.42f, 1},
                           {0.45f, 0.28f, 0.18f, 1}));
    plan.push_back(Special("Shop", BlockCenter(3, 3) + Vector2{-25, -25}, {36, 7, 30}, {0.78f, 0.24f, 0.20f, 1},
                           {0.90f, 0.90f, 0.88f, 1}));
    // The low car park whose roof a ramp climbs to.
    const Vector2 rp = BlockCenter(kRoofParkBlockI, kRoofParkBlockJ);
    plan.push_back(
        Special("RoofPark", rp + Vector2{5, 25}, {80, 8, 42}, {0.62f, 0.60f, 0.56f, 1}, {0.40f, 0.40f, 0.40f, 1}));

    // The named places claim their ground first, so random lots give way to them. Office reaches
    // 22 from its block's centre and the lots' inner faces lie 5 to 21 out, so that block gets no
    // ordinary building.
    std::vector<Footprint> taken;
    for (const BuildingSpec& b : plan) taken.push_back(Of(b));

    WorldRandom rng(0x70e1u);
    const Color walls[] = {{0.82f, 0.78f, 0.70f, 1}, {0.70f, 0.66f, 0.60f, 1}, {0.62f, 0.42f, 0.34f, 1},
                           {0.86f, 0.84f, 0.80f, 1}, {0.55f, 0.60f, 0.66f, 1}, {0.76f, 0.70f, 0.52f, 1},
                           {0.50f, 0.52f, 0.55f, 1}, {0.68f, 0.50f, 0.40f, 1}};
    const Color roofs[] = {
        {0.32f, 0.30f, 0.30f, 1}, {0.55f, 0.25f, 0.20f, 1}, {0.40f, 0.40f, 0.42f, 1}, {0.25f, 0.27f, 0.30f, 1}};
    const int blocks = kTownLines - 1;
    for (int i = 0; i < blocks; ++i)
        for (int j = 0; j < blocks; ++j) {
            if ((i == kParkBlockI && j == kParkBlockJ) || (i == kHelipadBlockI && j == kHelipadBlockJ)) continue;
            const Vector2 c = BlockCenter(i, j);
            // Taller towards the middle of town, houses at its edge.
            const float ring =
                std::max(std::fabs(static_cast<float>(i) - 2.5f), std::fabs(static_cast<float>(j) - 2.5f));
            // The axis further from the middle decides: block (2, 3) has ring 0.5, (1, 3) has 1.5
            // and (0, 3) has 2.5.
            const float hMin = ring < 1 ? 22.0f : ring < 2 ? 12.0f : 6.0f;
            const float hMax = ring < 1 ? 70.0f : ring < 2 ? 32.0f : 14.0f;
            for (int lx = 0; lx < 2; ++lx)
                for (int lz = 0; lz < 2; ++lz) {
                    // The shift below puts the outer faces 45 from the block's centre: a 24 wide
                    // building moves out by 8 to span 21 to 45, a 40 wide one spans 5 to 45. The
                    // alley is thus at least 10 wide.
                    const Vector2 lot = c + Vector2{lx ? 25.0f : -25.0f, lz ? 25.0f : -25.0f};
                    BuildingSpec b;
                    b.name = "Building";
                    // Size and colours are drawn before the overlap test, so a dropped lot uses
                    // the same draws as a kept one and later buildings don't change.
                    b.size = {rng.Range(24.0f, 40.0f), rng.Range(hMin, hMax), rng.Range(24.0f, 40.0f)};
                    // Keep to the street side of the lot so the block's middle stays an alley.
                    b.center = {lot.x + (lx ? 1.0f : -1.0f) * (40.0f - b.size.x) * 0.5f, kTownHeight,
                                lot.y + (lz ? 1.0f : -1.0f) * (40.0f - b.size.z) * 0.5f};
                    b.color = walls[rng.Range(0, 8)];
                    b.roof = roofs[rng.Range(0, 4)];
                    const Footprint f = Of(b);
                    if (std::any_of(taken.begin(), taken.end(),
                                    [&](const Footprint& t) { return t.Overlaps(f, 3.0f); }))
                        continue;
                    taken.push_back(f);
                    plan.push_back(b);
                }
        }
    return plan;
}

// Without a pad the entry stays in the list, with a blank centre and size.
BuildingSpec Outside(const char* name, const Pad* pad, Vector2 offset, Vector3 size, Color color, Color roof) {
    if (!pad) return {name, {}, {}, color, roof};
    return {name, {pad->center.x + offset.x, pad->height, pad->center.y + offset.y}, size, color, roof};
}

}  // namespace

Vector2 BlockCenter(int i, int j) {
    const float o = kCityCenter.x - kTownSpacing * (kTownLines / 2),
                oz = kCityCenter.z - kTownSpacing * (kTownLines / 2);
    return {o + kTownSpacing * (static_cast<float>(i) + 0.5f), oz + kTownSpacing * (static_cast<float>(j) + 0.5f)};
}

const std::vector<BuildingSpec>& TownPlan() {
    static const std::vector<BuildingSpec> plan = MakePlan();
    return plan;
}

const std::vector<BuildingSpec>& OutOfTownBuildings() {
    // The pads are read once, on the first call. WorldMap::Get() must be able to finish without
    // calling this function, since re-entering a static's initialisation is undefined.
    static const std::vector<BuildingSpec> list = [] {
        const WorldMap& map = WorldMap::Get();
        std::vector<BuildingSpec> b;
        b.push_back(Outside("Factory", map.FindPad("Factory"), {30, 35}, {70, 18, 44}, {0.55f, 0.45f, 0.38f, 1},
                            {0.35f, 0.36f, 0.38f, 1}));
        b.push_back(Outside("FactoryChimney", map.FindPad("Factory"), {58, 62}, {6, 40, 6}, {0.50f, 0.30f, 0.25f, 1},
                            {0.2f, 0.2f, 0.2f, 1}));
        b.push_back(Outside("BossHouse", map.FindPad("BossHouse"), {8, 10}, {26, 9, 18}, {0.93f, 0.92f, 0.86f, 1},
                            {0.60f, 0.28f, 0.20f, 1}));
        b.push_back(Outside("IslandHouse", map.FindPad("IslandHouse"), {-6, 8}, {14, 6, 11}, {0.72f, 0.58f, 0.40f, 1},
                            {0.40f, 0.25f, 0.18f, 1}));
        b.push_back(Outside("SecondHome", map.FindPad("SecondHome"), {0, 12}, {18, 7, 13}, {0.78f, 0.80f, 0.74f, 1},
                            {0.30f, 0.32f, 0.36f, 1}));
        return b;
    }();
    return list;
}

// center.y is the building's base, so height is tested from there up while x and z use half sizes.
// The margin widens every side, below the ground too: Office with margin 1 reaches 23 out.
bool InsideBuilding(const Vector3& p, float margin) {
    auto inside = [&](const BuildingSpec& b) {
        return std::fabs(p.x - b.center.x) < b.size.x * 0.5f + margin &&
               std::fabs(p.z - b.center.z) < b.size.z * 0.5f + margin && p.y >= b.center.y - margin &&
               p.y <= b.center.y + b.size.y + margin;
    };
    return std::any_of(TownPlan().begin(), TownPlan().end(), inside) ||
           std::any_of(OutOfTownBuildings().begin(), OutOfTownBuildings().end(), inside);
}

}  // namespace rc::world
