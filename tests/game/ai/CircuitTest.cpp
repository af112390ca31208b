#include <gtest/gtest.h>

#include <array>

#include "CarScene.h"
#include "game/ai/BrakeZone.h"

using namespace rc;
using rc::test::AiCar;
using rc::test::CarScene;

namespace {

class CircuitTest : public CarScene {};

// Three racers on a closed circuit of over a kilometre, with a brake zone before each bend and a
// wall along the outside of each: every one laps twice without ever reversing or crashing.
TEST_F(CircuitTest, ThreeRacersLapAKilometreCircuitWithoutGettingStuck) {
    constexpr float kHalf = 150, kRadius = 70;
    ASSERT_GT(test::StadiumLength(kHalf, kRadius), 1000);
    Box("Ground", {0, -0.5f, 0}, {300, 1, 300});
    Box("Ground", {0, -0.5f, 225}, {300, 1, 150});
    Box("Ground", {0, -0.5f, -225}, {300, 1, 150});
    WaypointsContainer* route = test::Stadium(kHalf, kRadius, 20, 40);
    for (float side : {1.0f, -1.0f}) {
        GameObject* zone = Box("BrakeZone", {0, 1, side * (kHalf + kRadius * 0.5f - 10)}, {200, 4, kRadius + 60});
        zone->GetComponent<BoxCollider>()->isTrigger = true;
        zone->AddComponent<BrakeZone>()->targetSpeed = 60;
        Wall({0, 0, side * (kHalf + kRadius + 14)}, {140, 2, 1});
    }
    std::array<AiCar, 3> cars;
    const Vector3 grid[3] = {{kRadius - 3, kRide, -kHalf + 20}, {kRadius + 3, kRide, -kHalf + 10}, {kRadius - 3, kRide, -kHalf}};
    for (int i = 0; i < 3; ++i)
        cars[static_cast<size_t>(i)] = MakeCar(grid[i], 0, [&](AICarController& ai) {
            ai.waypointsContainer = route;
            ai.nbLap = 2;
            ai.OffsetCheckpointPos = 4;
        });

    bool reversed = false, allFinished = false;
    float seconds = 0;
    while (!allFinished && seconds < 240) {
        Steps(1);
        seconds += Time::fixedDeltaTime;
        allFinished = true;
        for (const AiCar& c : cars) {
            // A finished car standing at the line runs the stuck check too; only racing counts.
            reversed = reversed || (!c.ai->IsFinnished && c.direction() < 0);
            allFinished = allFinished && c.ai->IsFinnished;
            ASSERT_FALSE(c.ai->IsCrashed) << c.root->name() << " at " << seconds << " s";
            ASSERT_GT(c.position().y, 0) << c.root->name() << " left the ground";
        }
    }
    EXPECT_TRUE(allFinished) << "after " << seconds << " s";
    EXPECT_FALSE(reversed);
    for (const AiCar& c : cars) {
        EXPECT_EQ(c.ai->lap, 2);
        // Finished at the end of the route, near the start line.
        EXPECT_LT(Horizontal(c.position(), route->position(route->count() - 1)), 60) << c.root->name();
    }
}

}  // namespace
