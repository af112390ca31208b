#include "game/autopilot/RoadNetwork.h"

#include <gtest/gtest.h>

namespace rc::autopilot {
namespace {

// A square block of two-way streets, 100 m a side, plus a one-way shortcut across it:
//   3 --- 2
//   |  /  |      (1 -> 3 one way)
//   0 --- 1
RoadNetwork Block() {
    RoadNetwork net;
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{100, 0, 0}, Vector3{100, 0, 100}, Vector3{0, 0, 100}}) net.nodes.push_back({p, {}});
    auto lane = [&](int a, int b) {
        net.nodes[static_cast<size_t>(a)].out.push_back(static_cast<int>(net.lanes.size()));
        net.lanes.push_back({a, b, Flat(net.nodes[static_cast<size_t>(a)].position, net.nodes[static_cast<size_t>(b)].position), 3, 50});
    };
    for (int i = 0; i < 4; ++i) {
        lane(i, (i + 1) % 4);
        lane((i + 1) % 4, i);
    }
    lane(1, 3);
    return net;
}

TEST(RoadNetwork, RoutesTakeTheShortestWayOnTheRightHandLane) {
    const RoadNetwork net = Block();
    // From corner 1 to corner 3: the one-way diagonal (141 m) beats either side (200 m).
    const auto route = net.Route({100, 0, -10}, {0, 0, 1}, {0, 0, 110});
    ASSERT_GE(route.size(), 3u);
    EXPECT_EQ(route.front(), (Vector3{100, 0, -10}));
    EXPECT_EQ(route.back(), (Vector3{0, 0, 110}));
    // The diagonal's lane points lie 3 m to the right of 1 -> 3 (heading -x, +z: right is +x, +z).
    const Vector3 right = Vector3{1, 0, 1}.normalized() * 3.0f;
    EXPECT_NEAR(route[route.size() - 2].x, 0 + right.x, 1e-3f);
    EXPECT_NEAR(route[route.size() - 2].z, 100 + right.z, 1e-3f);

    // Back from 3 to 1 the diagonal is one way: around the block, through corner 0 or 2.
    const auto back = net.Route({0, 0, 110}, {0, 0, -1}, {100, 0, -10});
    float length = 0;
    for (size_t i = 1; i < back.size(); ++i) length += Flat(back[i - 1], back[i]);
    EXPECT_GT(length, 190.0f);
}

TEST(RoadNetwork, NearTargetsAndEmptyNetworksGoStraight) {
    const RoadNetwork net = Block();
    // A target nearer than any road: no detour over the streets.
    const auto near = net.Route({50, 0, 50}, {1, 0, 0}, {60, 0, 55});
    EXPECT_EQ(near.size(), 2u);
    const RoadNetwork empty;
    EXPECT_EQ(empty.Nearest({0, 0, 0}), -1);
    EXPECT_EQ(empty.Route({0, 0, 0}, {1, 0, 0}, {500, 0, 0}).size(), 2u);
}

TEST(RoadNetwork, TheStartPrefersRoadAheadOfTheCar) {
    const RoadNetwork net = Block();
    // Halfway between corners 0 and 1, facing +x: corner 1 ahead wins over corner 0 behind.
    EXPECT_EQ(net.Nearest({45, 0, 0}, nullptr), 0);
    const Vector3 heading{1, 0, 0};
    EXPECT_EQ(net.Nearest({45, 0, 0}, &heading), 1);
}

}  // namespace
}  // namespace rc::autopilot
