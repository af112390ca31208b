#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "packages/traffic/LaneGraph.h"
#include "TrafficScene.h"

using namespace rc;

namespace {

// A T junction: the road from the west (0) ends at 1, where roads go north (2) and east (3).
struct TJunction : ::testing::Test {
    LaneGraph g;
    int west, north, east, in, deadEnd;
    void SetUp() override {
        west = g.AddNode({-100, 0, 0});
        const int mid = g.AddNode({0, 0, 0});
        north = g.AddNode({0, 0, 100});
        east = g.AddNode({100, 0, 0});
        in = g.AddLane(west, mid, 50);
        g.AddLane(mid, west, 50);
        g.AddLane(mid, north, 30);
        g.AddLane(mid, east, 70);
        deadEnd = g.AddLane(mid, east, 70);
        g.AddLane(east, mid, 70);
    }
};

TEST_F(TJunction, LanesHaveTheirLengthsDirectionsAndPoints) {
    EXPECT_FLOAT_EQ(g.lane(in).length, 100);
    EXPECT_EQ(g.Direction(in), Vector3(1, 0, 0));
    EXPECT_EQ(g.PointOn(in, 25), Vector3(-75, 0, 0));
    EXPECT_FLOAT_EQ(g.Project(in, {-40, 3, 7}), 60);
    EXPECT_FLOAT_EQ(g.Project(in, {-400, 0, 0}), 0);
    EXPECT_FLOAT_EQ(g.Project(in, {400, 0, 0}), 100);
    EXPECT_EQ(g.Outgoing(1).size(), 4u);
}

TEST_F(TJunction, NextLaneTurnsEitherWayButNeverBackUnlessItMust) {
    std::set<int> ends;
    for (float pick : {0.0f, 0.2f, 0.5f, 0.7f, 0.99f, 1.0f}) {
        const int next = g.NextLane(in, pick);
        ASSERT_GE(next, 0);
        EXPECT_NE(g.lane(next).to, west) << pick;
        ends.insert(g.lane(next).to);
    }
    EXPECT_EQ(ends, (std::set<int>{north, east}));
    // From the north road there is no lane on: -1. At the east end only the way back.
    const int toNorth = g.NextLane(in, 0);
    EXPECT_EQ(g.NextLane(toNorth, 0.5f), -1);
    EXPECT_EQ(g.lane(g.NextLane(deadEnd, 0.5f)).to, 1);
}

// An imposter is pitched by how steeply its level heading climbs on its lane: the lane's grade
// when it heads along it, none across it, a descent heading back, nothing on a vertical lane.
TEST(LaneGraph, ClimbIsTheGradeAlongTheHeading) {
    LaneGraph g;
    const int foot = g.AddNode({0, 0, 0});
    const int hill = g.AddLane(foot, g.AddNode({0, 10, 100}), 50);
    const int shaft = g.AddLane(foot, g.AddNode({0, 30, 0}), 50);
    const struct {
        int lane;
        Vector3 heading;
        float climb;
    } cases[] = {
        {hill, {0, 0, 1}, 0.1f},
        {hill, {0, 0, -1}, -0.1f},
        {hill, {1, 0, 0}, 0},
        {hill, Vector3(1, 0, 1).normalized(), 0.1f * std::sqrt(0.5f)},
        {shaft, {0, 0, 1}, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(g.Climb(c.lane, c.heading), c.climb, 1e-5f) << c.lane << " " << c.heading.x;
}

TEST(LaneGraph, NearestLaneIsMeasuredOnTheGround) {
    auto g = test::Grid(3, 100);
    const int lane = g->NearestLane({48, 30, -97});
    ASSERT_GE(lane, 0);
    const Vector3 p = g->PointOn(lane, g->Project(lane, {48, 30, -97}));
    EXPECT_NEAR(p.z, -100, 1e-3f);
    EXPECT_NEAR(p.x, 48, 1e-3f);
    EXPECT_EQ(LaneGraph().NearestLane({}), -1);
}

}  // namespace
