// The generated world's queries against plain reference walks over its data.
#include <gtest/gtest.h>

#include <cmath>

#include "world/WorldMap.h"

namespace rc::world {
namespace {

// The nearest road by measuring every segment of every road, first in order winning ties.
RoadHit NearestByWalk(const WorldMap& map, float x, float z, float maxDistance) {
    RoadHit best;
    best.distance = maxDistance;
    const Vector2 p{x, z};
    for (const Road& road : map.roads())
        for (size_t i = 0; i + 1 < road.samples.size(); ++i) {
            const Vector3& a = road.samples[i].position;
            const Vector3& b = road.samples[i + 1].position;
            const Vector2 ab{b.x - a.x, b.z - a.z};
            const float len2 = Vector2::Dot(ab, ab);
            const float t = len2 > 1e-9f ? Mathf::Clamp01(Vector2::Dot(p - Vector2{a.x, a.z}, ab) / len2) : 0.0f;
            const float d = Vector2::Distance(p, Vector2{a.x, a.z} + ab * t);
            if (d < best.distance) {
                best.road = &road;
                best.distance = d;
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
    for (float s = 0; s < pass.length(); s += 97.0f) {
        const RoadSample rs = pass.At(s);
        points.push_back({rs.position.x + 2.5f, rs.position.z});
    }
    for (int i = 0; i < 300; ++i) points.push_back({dice.Range(-2000.0f, 2000.0f), dice.Range(-2000.0f, 2000.0f)});
    for (float maxDistance : {1e30f, 200.0f, 30.0f, 16.0f, 0.5f}) {
        for (Vector2 p : points) {
            SCOPED_TRACE(::testing::Message() << "at " << p.x << ", " << p.y << " within " << maxDistance);
            const RoadHit want = NearestByWalk(map, p.x, p.y, maxDistance);
            const RoadHit got = map.NearestRoad(p.x, p.y, maxDistance);
            ASSERT_EQ(got.road, want.road);
            EXPECT_EQ(got.distance, want.distance);
            EXPECT_EQ(got.s, want.s);
            EXPECT_EQ(got.point, want.point);
        }
    }
}

}  // namespace
}  // namespace rc::world
