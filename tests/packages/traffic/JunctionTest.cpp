#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsFixture.h"
#include "packages/traffic/JunctionControl.h"
#include "packages/traffic/TrafficCar.h"
#include "TrafficScene.h"

using namespace rc;

namespace {

// A four-way crossing at the origin: arms of `arm` metres to the north, east, south and west, a
// lane in and a lane out on each, each on its own side of the road.
struct Crossing {
    std::shared_ptr<LaneGraph> g = std::make_shared<LaneGraph>();
    std::array<int, 4> in{}, out{};  // north, east, south, west
    explicit Crossing(float arm = 150, float offset = 1.8f) {
        const int c = g->AddNode({0, 0, 0});
        const Vector3 ends[4] = {{0, 0, arm}, {arm, 0, 0}, {0, 0, -arm}, {-arm, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            const int e = g->AddNode(ends[i]);
            in[static_cast<size_t>(i)] = g->AddLane(e, c, 50, offset);
            out[static_cast<size_t>(i)] = g->AddLane(c, e, 50, offset);
        }
    }
};

enum { N, E, S, W };

TEST(LaneGraph, JunctionsAreNodesWhereThreeOrMoreRoadsMeet) {
    Crossing x;
    EXPECT_TRUE(x.g->IsJunction(0));
    EXPECT_FALSE(x.g->IsJunction(1)) << "the end of an arm";
    auto grid = test::Grid(3, 100);
    EXPECT_FALSE(grid->IsJunction(0)) << "a corner: two roads";
    EXPECT_TRUE(grid->IsJunction(1)) << "a T";
    EXPECT_TRUE(grid->IsJunction(4)) << "a crossing";
}

class JunctionControlTest : public ::testing::Test {
protected:
    Crossing x;
    JunctionControl jc{x.g};
    int a = 0, b = 0, c = 0, d = 0;  // cars, by address
};

struct WayCase {
    int fromA, toA, fromB, toB;
    bool together;
};
class JunctionWays : public JunctionControlTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(JunctionWays, OnlyWaysThatDoNotMeetAreDrivenTogether) {
    const WayCase& w = GetParam();
    const int inA = x.in[static_cast<size_t>(w.fromA)], outA = x.out[static_cast<size_t>(w.toA)];
    const int inB = x.in[static_cast<size_t>(w.fromB)], outB = x.out[static_cast<size_t>(w.toB)];
    EXPECT_EQ(jc.Compatible(inA, outA, inB, outB), w.together);
    EXPECT_EQ(jc.Compatible(inB, outB, inA, outA), w.together) << "either way round";
    ASSERT_TRUE(jc.Request(&a, inA, outA, 0));
    EXPECT_EQ(jc.Request(&b, inB, outB, 0.1), w.together);
}
// Coming from the south heading north is "straight"; traffic keeps to the right.
INSTANTIATE_TEST_SUITE_P(Ways, JunctionWays,
                         ::testing::Values(WayCase{S, N, N, S, true},    // opposite, both straight on
                                           WayCase{S, E, N, W, true},    // opposite right turns
                                           WayCase{S, N, W, E, false},   // crossing straight paths
                                           WayCase{S, W, N, S, false},   // a left turn across oncoming traffic
                                           WayCase{S, N, E, N, false},   // both into the north lane
                                           WayCase{S, N, S, E, true}));  // a queue on one lane follows in

TEST_F(JunctionControlTest, FirstComeFirstServedAndAnEarlierWaiterKeepsItsTurn) {
    const int sn = x.in[S], toN = x.out[N], we = x.in[W], toE = x.out[E], ns = x.in[N], toS = x.out[S];
    ASSERT_TRUE(jc.Request(&a, sn, toN, 0));
    EXPECT_FALSE(jc.Request(&b, we, toE, 0.1)) << "crosses the first car's way";
    // Oncoming straight traffic would not meet the first car, but the waiter came before it.
    EXPECT_FALSE(jc.Request(&c, ns, toS, 0.2));
    EXPECT_FALSE(jc.Request(&b, we, toE, 0.3));
    jc.Release(0, &a);
    EXPECT_FALSE(jc.Request(&c, ns, toS, 0.4)) << "the first car is gone, but the waiter is still ahead of it";
    EXPECT_TRUE(jc.Request(&b, we, toE, 0.4));
    EXPECT_FALSE(jc.Request(&c, ns, toS, 0.5));
    jc.Release(0, &b);
    EXPECT_TRUE(jc.Request(&c, ns, toS, 0.6));
    EXPECT_EQ(jc.Holders(0), 1);
}

TEST_F(JunctionControlTest, NobodyWaitsForeverOnAStuckOrVanishedCar) {
    const int sn = x.in[S], toN = x.out[N], we = x.in[W], toE = x.out[E], ew = x.in[E], toW = x.out[W];
    ASSERT_TRUE(jc.Request(&a, sn, toN, 0));  // and never comes out
    EXPECT_FALSE(jc.Request(&b, we, toE, 1));
    EXPECT_FALSE(jc.Request(&b, we, toE, jc.claimTimeout - 0.5));
    EXPECT_TRUE(jc.Request(&b, we, toE, jc.claimTimeout + 0.5));
    jc.ReleaseAll(&b);
    // A queued car that stops asking (taken away) loses its place.
    ASSERT_TRUE(jc.Request(&c, sn, toN, 20));
    EXPECT_FALSE(jc.Request(&d, we, toE, 20));
    jc.ReleaseAll(&c);
    EXPECT_TRUE(jc.Request(&a, ew, toW, 20 + jc.waitTimeout + 0.5)) << "the silent waiter no longer blocks";
}

// Cars keep arriving from all four sides of a crossing; each one leaving by an arm is brought
// back to the start of a random arm, as the spawner would.
class CrossingTraffic : public test::PhysicsFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        Random::InitState(static_cast<uint32_t>(GetParam()));
        test::FlatGround();
    }
};

class BumpCounter : public Component {
public:
    int* bumps = nullptr;
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject && c.gameObject->GetComponent<TrafficCar>()) ++*bumps;
    }
};

TEST_P(CrossingTraffic, EveryCarGetsThroughWithoutAHit) {
    Crossing x;
    auto jc = std::make_shared<JunctionControl>(x.g);
    int crashes = 0, bumps = 0;
    std::vector<TrafficCar*> cars;
    std::vector<int> passes;
    for (int side = 0; side < 4; ++side)
        for (float along : {20.0f, 60.0f}) {
            TrafficCar* car = TrafficCar::Build(nullptr);
            car->lanes = x.g;
            car->junctions = jc;
            car->onCrash = [&crashes](TrafficCar&) { ++crashes; };
            car->gameObject()->AddComponent<BumpCounter>()->bumps = &bumps;
            car->PlaceOn(x.in[static_cast<size_t>(side)], along);
            cars.push_back(car);
            passes.push_back(0);
        }
    std::vector<bool> wasIn(cars.size(), true);
    const auto isIn = [&](int lane) { return std::find(x.in.begin(), x.in.end(), lane) != x.in.end(); };
    const int steps = static_cast<int>(120 / Time::fixedDeltaTime);
    int maxHolders = 0;
    for (int step = 0; step < steps; ++step) {
        Steps(1);
        maxHolders = std::max(maxHolders, jc->Holders(0));
        for (size_t i = 0; i < cars.size(); ++i) {
            TrafficCar& car = *cars[i];
            const bool in = isIn(car.lane);
            if (wasIn[i] && !in) ++passes[i];
            wasIn[i] = in;
            if (in || x.g->Project(car.lane, car.transform()->position()) < 110) continue;
            // Back to the start of an arm whose first 25 m are clear.
            const int side = Random::Range(0, 4);
            const Vector3 start = x.g->PointOn(x.in[static_cast<size_t>(side)], 0);
            bool clear = true;
            for (const TrafficCar* o : cars)
                clear = clear && (o == &car || Vector3::Distance(o->transform()->position(), start) > 25);
            if (!clear) continue;
            car.PlaceOn(x.in[static_cast<size_t>(side)], 0);
            wasIn[i] = true;
        }
    }
    EXPECT_EQ(crashes, 0);
    EXPECT_EQ(bumps, 0) << "no touch at all between cars";
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_GE(passes[i], 4) << "car " << i << " got stuck";
    EXPECT_GE(maxHolders, 2) << "ways that do not meet are driven together";
}
INSTANTIATE_TEST_SUITE_P(Seeds, CrossingTraffic, ::testing::Range(1, 6));

}  // namespace
