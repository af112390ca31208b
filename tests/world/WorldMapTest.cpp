// The generated world's queries and relief against plain reference walks and formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "world/WorldMap.h"

namespace rc::world {
namespace {

// The nearest road by measuring every segment of every road, first in order winning ties.
RoadHit NearestByWalk(const WorldMap& map, float x, float z, float maxDistance) {
    RoadHit best;
    // Starting from the limit makes it exclusive: a road exactly maxDistance away is no hit, and
    // with no hit the distance stays at maxDistance.
    best.distance = maxDistance;
    const Vector2 p{x, z};
    for (const Road& road : map.roads())
        for (size_t i = 0; i + 1 < road.samples.size(); ++i) {
            const Vector3& a = road.samples[i].position;
            const Vector3& b = road.samples[i + 1].position;
            const Vector2 ab{b.x - a.x, b.z - a.z};
            const float len2 = Vector2::Dot(ab, ab);
            // Projects the point onto the segment and clamps to its ends. From (0,0) to (10,0),
            // point (3,4) gives 30 / 100 = 0.3, so the nearest spot is (3,0) at distance 4.
            // Segments of almost no length use their start, which avoids dividing by zero.
            const float t = len2 > 1e-9f ? Mathf::Clamp01(Vector2::Dot(p - Vector2{a.x, a.z}, ab) / len2) : 0.0f;
            const float d = Vector2::Distance(p, Vector2{a.x, a.z} + ab * t);
            if (d < best.distance) {
                best.road = &road;
                best.distance = d;
                // The position along the road is interpolated between the two samples: with s of
                // 20 and 30 and t of 0.3 it is 23.
                best.s = road.samples[i].s + t * (road.samples[i + 1].s - road.samples[i].s);
                best.point = Vector3::Lerp(a, b, t);
            }
        }
    return best;
}

TEST(WorldMap, NearestRoadIsTheNearestOfEverySegment) {
    const WorldMap& map = WorldMap::Get();
    // On roads, at crossings, in open country, in the corners and well outside the world.
    WorldRandom dice(7);
    std::vector<Vector2> points{{200, 200}, {-1113, -1456}, {kWorldHalf, kWorldHalf}, {-kWorldHalf, 0}, {5000, -4000},
                                {0, 0},     {-760, 400}};
    const Road& pass = *map.FindRoad("MountainPass");
    // Points 2.5 to the side in x of the road's centre line, every 97 units along it.
    for (float s = 0; s < pass.length(); s += 97.0f) {
        const RoadSample rs = pass.At(s);
        points.push_back({rs.position.x + 2.5f, rs.position.z});
    }
    for (int i = 0; i < 300; ++i) points.push_back({dice.Range(-2000.0f, 2000.0f), dice.Range(-2000.0f, 2000.0f)});
    // The first limit is in effect none, while the small ones make points far from a road come
    // back without a hit, so that result is compared too.
    for (float maxDistance : {1e30f, 200.0f, 30.0f, 16.0f, 0.5f}) {
        for (Vector2 p : points) {
            SCOPED_TRACE(::testing::Message() << "at " << p.x << ", " << p.y << " within " << maxDistance);
            const RoadHit want = NearestByWalk(map, p.x, p.y, maxDistance);
            const RoadHit got = map.NearestRoad(p.x, p.y, maxDistance);
            // Both pointers refer into the map's own road list, so comparing addresses is enough.
            // The test stops here on a mismatch, since distances along different roads would tell
            // nothing. The float comparisons below are exact, with no tolerance.
            ASSERT_EQ(got.road, want.road);
            EXPECT_EQ(got.distance, want.distance);
            EXPECT_EQ(got.s, want.s);
            EXPECT_EQ(got.point, want.point);
        }
    }
}

// Comparing bit patterns is stricter than ==: it tells 0.0 from -0.0 and lets a NaN match an
// identical NaN. memcpy reads the bits without breaking aliasing rules.
uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Past an end the clamp measures to that end: for (0,0) to (10,0), point (13,4) gives t = 1.3,
// clamped to 1, and distance 5.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float len2 = Vector2::Dot(ab, ab);
    const float t = len2 > 1e-9f ? Mathf::Clamp01(Vector2::Dot(p - a, ab) / len2) : 0.0f;
    return Vector2::Distance(p, a + ab * t);
}

// With fewer than two river points there is no segment and the result stays 1e30.
float RiverByWalk(const WorldMap& map, Vector2 p) {
    float best = 1e30f;
    const std::vector<Vector2>& river = map.riverLine();
    for (size_t i = 0; i + 1 < river.size(); ++i) best = std::min(best, SegmentDistance(p, river[i], river[i + 1]));
    return best;
}

TEST(WorldMap, RiverDistanceIsTheNearestOfEverySegment) {
    const WorldMap& map = WorldMap::Get();
    // The coarse field's own nodes (where its blend is the node itself), and points by the river
    // where the distance is measured.
    std::vector<Vector2> points;
    const float step = kWorldSize / 128.0f;
    // Every third node each way, 43 by 43 points.
    for (int iz = 0; iz < 128; iz += 3)
        for (int ix = 0; ix < 128; ix += 3)
            points.push_back(
                {-kWorldHalf + static_cast<float>(ix) * step, -kWorldHalf + static_cast<float>(iz) * step});
    const std::vector<Vector2>& river = map.riverLine();
    // From every seventh river point, offsets of 0, about 3.6, 22 and 41 units.
    for (size_t i = 0; i < river.size(); i += 7)
        for (const Vector2 offset : {Vector2{0, 0}, Vector2{3.5f, -1}, Vector2{-20, 9}, Vector2{31, 27}})
            points.push_back(river[i] + offset);
    for (const Vector2 p : points) {
        SCOPED_TRACE(::testing::Message() << "at " << p.x << ", " << p.y);
        EXPECT_EQ(Bits(map.RiverDistance(p.x, p.y)), Bits(RiverByWalk(map, p)));
    }
}

// The relief as first written, every term worked out for one point at a time: the world's
// faster sums must come to the same floats.
class PlainRelief {
public:
    // Base runs here while fix_ is still 0, so the difference is what the uncorrected height
    // lacks. If it came to 38, fix_ would be 2.5, and Base then gives 40.5 at that spot, where the
    // last bump is at full strength.
    explicit PlainRelief(const WorldMap& map) : map_(map) { fix_ = 40.5f - Base(-1113, -1456); }

    // Terms must be added in this order, because float sums depend on it and the result is
    // compared bit for bit.
    float Base(float x, float z) const {
        const float d = map_.RiverDistance(x, z);
        // Flattens the hills in a band along z = -900, where only 15% of them is left; 180 units
        // to either side it is already about 69%.
        const float calm = 1.0f - 0.85f * std::exp(-((z + 900) / 180.0f) * ((z + 900) / 180.0f));
        float hills =
            14.0f * std::sin(x / 260.0f + 0.7f) * std::sin(z / 310.0f + 1.3f) + 9.0f * std::sin((x + z) / 420.0f);
        hills += 24.0f * Gauss(x, z, 900, -330, 230) + 34.0f * Gauss(x, z, -950, -380, 230) +
                 45.0f * Gauss(x, z, -900, 900, 260) + 30.0f * Gauss(x, z, 1150, 350, 220);
        float h = 25.0f + hills * calm;
        h += 240.0f * Gauss(x, z, 470, 1300, 300) + 200.0f * Gauss(x, z, 1000, 1000, 200) +
             160.0f * Gauss(x, z, -1300, 1350, 300);
        // The rim depends on the larger of the two coordinates, so it follows a square: nothing up
        // to 1380, 70 at 1540 and the full 140 from 1700.
        float rim = 140.0f * Smoothstep(1380, 1700, std::max(std::fabs(x), std::fabs(z)));
        if (z < -1200) {
            const float gapRoad = std::exp(-((x + 1113) / 110.0f) * ((x + 1113) / 110.0f));
            const float gapRiver = std::exp(-((x + 330) / 120.0f) * ((x + 330) / 120.0f));
            // Two gaps cut the rim to nothing at x = -1113 and x = -330. Taking the larger gap
            // instead of their sum keeps the factor from going below zero.
            rim *= 1.0f - std::max(gapRoad, gapRiver);
        }
        h += rim;
        // The lake centre is a 2D vector whose y holds the world z.
        const float lx = x - map_.lakeCenter().x, lz = z - map_.lakeCenter().y;
        h -= 22.0f * std::exp(-(lx * lx + lz * lz) / (330.0f * 330.0f));
        if (d < 500) h -= 10.0f * std::exp(-(d / 130.0f) * (d / 130.0f));
        // The blend comes after all the terms above, so inside the town square none of them shows.
        // It reaches the full relief 260 units out.
        h = Mathf::Lerp(kTownHeight, h, Smoothstep(0, 260, TownOut(x, z)));
        h += fix_ * Gauss(x, z, -1113, -1456, 220);
        return h;
    }

    float Natural(float x, float z) const {
        const float d = map_.RiverDistance(x, z);
        const float base = Base(x, z);
        // Roughness grows with height: 4 up to a base of 50, then 13 at a base of 100. It fades to
        // nothing at the town. With 13 and a noise value of 0.75, the next line adds 6.5.
        const float amp = (4.0f + 0.18f * std::max(0.0f, base - 50.0f)) * Smoothstep(0, 150, TownOut(x, z));
        float h = base + amp * 2.0f * (Fbm(x / 170.0f, z / 170.0f) - 0.5f);
        const float lx = x - map_.lakeCenter().x, lz = z - map_.lakeCenter().y;
        const float r = std::sqrt(lx * lx + lz * lz);
        if (const float R = map_.LakeRadius(std::atan2(lz, lx)); r < R + 70) {
            // The lake bed lies 1 below the water at the shoreline and 8 below at the centre. R
            // varies with the angle, so the outline need not be a circle.
            const float bed = kWaterLevel - 1.0f - 7.0f * Smoothstep(0, R, R - r);
            const float shore = kWaterLevel + 1.5f;
            // Outside the shoreline the ground starts 1.5 above the water and eases into the
            // natural height over 70 units, never dropping below that shore level.
            h = r < R ? bed : Mathf::Lerp(shore, std::max(h, shore), Smoothstep(R, R + 70, r));
            const float ir = Vector2::Distance({x, z}, map_.islandCenter());
            const float island = map_.islandRadius() * 1.3f;
            // The island peaks 3.8 above the water and ends 1.2 below it. Taking the larger height
            // means it can only raise the bed.
            if (ir < island) h = std::max(h, kWaterLevel + 5.0f * (1.0f - (ir / island) * (ir / island)) - 1.2f);
        }
        if (d < 15 + 40) {
            // The river bed is 3.3 below the water at the centre line and 0.8 below from 15 units
            // out. Up to 13 units the bed is used alone, at 34 it is half blended, and at 55 the
            // ground is back to its own height or the bed, whichever is higher. This runs after
            // the lake, so it also reshapes the lake's result.
            const float bed = kWaterLevel - 0.8f - 2.5f * (1.0f - Mathf::Clamp01(d / 15));
            h = Mathf::Lerp(bed, std::max(h, bed), Smoothstep(15 - 2, 15 + 40, d));
        }
        return h;
    }

private:
    // Gives 0 up to a and 1 from b on, with flat ends; a quarter of the way gives about 0.16. The
    // two bounds must differ.
    static float Smoothstep(float a, float b, float v) {
        const float t = Mathf::Clamp01((v - a) / (b - a));
        return t * t * (3.0f - 2.0f * t);
    }
    static float Gauss(float x, float z, float cx, float cz, float sigma) {
        const float dx = x - cx, dz = z - cz;
        return std::exp(-(dx * dx + dz * dz) / (2.0f * sigma * sigma));
    }
    // Distance outside a square of half side 430 around the city centre, measured on the worse
    // axis: offsets of 500 and 600 give 170. Inside it is 0.
    static float TownOut(float x, float z) {
        return std::max({std::fabs(x - kCityCenter.x) - 430.0f, std::fabs(z - kCityCenter.z) - 430.0f, 0.0f});
    }
    static float Fbm(float x, float z) {
        float sum = 0, amp = 0.5f, norm = 0;
        for (int o = 0; o < 4; ++o) {
            // Each of the four octaves has its own seed and half the weight of the one before. The
            // weights add up to 0.9375, and dividing by that sum makes the result a weighted mean.
            sum += amp * ValueNoise(x, z, 0x5eed2024u + static_cast<uint32_t>(o) * 101u);
            norm += amp;
            x = x * 2.03f + 17.0f;
            z = z * 2.03f - 9.0f;
            amp *= 0.5f;
        }
        return sum / norm;
    }

    // River distance, lake outline and centres are taken from the map, so this class checks how
    // the terms combine, not those inputs. RiverDistance has its own test above.
    const WorldMap& map_;
    float fix_ = 0;
};

TEST(WorldMap, ReliefIsThePlainFormulaToTheBit) {
    const WorldMap& map = WorldMap::Get();
    const PlainRelief plain(map);
    // Over the map and past it; on and around each bump's centre, where its term counts most and
    // where it first fades out of the sum; the town's plateau and its edge; lake, island and river.
    std::vector<Vector2> points{{200, 200},  {630, 630},  {-230, 200},   {630, -230},   {-1113, -1456},
                                {-760, 400}, {-740, 400}, {-500, 400},   {0, 0},        {kWorldHalf, kWorldHalf},
                                {-1700, 0},  {0, -1700},  {5000, -4000}, {-9000, 9000}, {-330, -1600}};
    const Vector2 centres[] = {{900, -330},  {-950, -380},  {-900, 900},    {1150, 350}, {470, 1300},
                               {1000, 1000}, {-1300, 1350}, {-1113, -1456}, {-760, 400}};
    for (const Vector2 c : centres)
        for (const float r : {0.0f, 3.0f, 400.0f, 900.0f, 1250.0f, 1400.0f, 1600.0f, 1900.0f, 2300.0f})
            for (const Vector2 dir : {Vector2{1, 0}, Vector2{0.6f, -0.8f}, Vector2{-0.28f, 0.96f}})
                points.push_back(c + dir * r);
    for (size_t i = 0; i < map.riverLine().size(); i += 11) points.push_back(map.riverLine()[i] + Vector2{6, -4});
    WorldRandom dice(23);
    for (int i = 0; i < 3000; ++i) points.push_back({dice.Range(-1900.0f, 1900.0f), dice.Range(-1900.0f, 1900.0f)});
    for (const Vector2 p : points) {
        SCOPED_TRACE(::testing::Message() << "at " << p.x << ", " << p.y);
        EXPECT_EQ(Bits(map.BaseHeight(p.x, p.y)), Bits(plain.Base(p.x, p.y)));
        // Natural builds on Base, so a failure here alone points to the noise, lake or river
        // steps.
        EXPECT_EQ(Bits(map.NaturalHeight(p.x, p.y)), Bits(plain.Natural(p.x, p.y)));
    }
}

TEST(WorldMap, HeightSamplesAwayFromRoadsArePointReliefs) {
    // The height grid works its samples out four at a time from kept row and column terms; away
    // from what changes them afterwards (roads, pads, the gallery's ridge) each must be the
    // relief at that one point.
    const WorldMap& map = WorldMap::Get();
    const int n = kTerrainResolution;
    const float untouched = 10.0f + map.cell() * 1.6f + 22.0f + 1.0f;  // beyond any road's carving
    const RoadSample mid = map.tunnelRoad()->At((map.tunnelStart() + map.tunnelEnd()) * 0.5f);
    int checked = 0;
    // Steps of 5 and 3 share no factor with 4, so the samples fall on every position within a
    // group of four.
    for (int iz = 0; iz < n; iz += 5)
        for (int ix = 0; ix < n; ix += 3) {
            const float x = -kWorldHalf + static_cast<float>(ix) * map.cell();
            const float z = -kWorldHalf + static_cast<float>(iz) * map.cell();
            if (map.NearestRoad(x, z, untouched).road) continue;
            const bool onPad = std::any_of(map.pads().begin(), map.pads().end(), [&](const Pad& pad) {
                const float reach = pad.half + 30.0f + 2.0f * map.cell();
                return std::fabs(x - pad.center.x) < reach && std::fabs(z - pad.center.y) < reach;
            });
            // Turns the offset from the tunnel's middle into distances along and across the road
            // there.
            const float along = (x - mid.position.x) * mid.direction.x + (z - mid.position.z) * mid.direction.z;
            const float across = (x - mid.position.x) * mid.direction.z - (z - mid.position.z) * mid.direction.x;
            const float h = map.NaturalHeight(x, z);
            // Leaves out an ellipse around the tunnel's middle reaching about 223 units along the
            // road and 891 across it, as well as heights within a thousandth of zero.
            if (onPad || (along / 40) * (along / 40) + (across / 160) * (across / 160) < 31 || std::fabs(h) < 1e-3f)
                continue;
            SCOPED_TRACE(::testing::Message() << "at " << ix << ", " << iz);
            // Samples are stored row by row in z: iz = 5, ix = 3 is entry 5n + 3.
            EXPECT_EQ(Bits(map.heights()[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)]),
                      Bits(h));
            ++checked;
        }
    // Keeps the test from passing with hardly anything compared, should the exclusions above ever
    // grow to cover most of the grid.
    EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace rc::world
