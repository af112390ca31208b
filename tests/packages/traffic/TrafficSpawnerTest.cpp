/*
 * Runs a traffic spawner on a flat grid of roads and checks where cars appear, how many stay
 * active, how spare cars wait parked, and when a car changes between imposter and physics car. The
 * fixture builds the scene and runs one step. From then on Pass() lets the spawner decide at once
 * without simulated time, while Steps() advances the simulation; tests that must keep the two
 * apart raise checkInterval so that stepping brings no extra pass. The car list holds active and
 * parked cars together, so its size shows how many were built and ActiveCount() how many are in
 * use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsFixture.h"
#include "packages/traffic/TrafficCar.h"
#include "packages/traffic/TrafficSpawner.h"
#include "TrafficScene.h"

using namespace rc;

namespace {

// Distance on the ground plane. Height is left out, so ride height does not count against the
// spawn and range limits.
float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A 1.4 km town grid, the player in its middle and a camera looking north behind the player.
class TrafficSpawnerTest : public test::PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        // A fixed seed repeats the same random choices on each run, so a failure can be
        // reproduced.
        Random::InitState(11);
        test::FlatGround();
        player = GameObject::Create("Player");
        camera = GameObject::Create("Main Camera");
        // Eight metres south of the player and unrotated, so it looks along +z. The bearing check
        // in the first test adds this 8 to z.
        camera->transform().setPosition({0, 3, -8});
        spawner = GameObject::Create("TrafficSpawner")->AddComponent<TrafficSpawner>();
        // Eight junctions make seven gaps of 200 m, so nodes run from -700 to 700 on both axes.
        // The lanes are set before the first step, in which the spawner starts.
        spawner->lanes = test::Grid(8, 200);
        spawner->onCarCrashed = [this](TrafficCar&) { ++crashes; };
        Steps(1);
    }
    // Passes until nothing changes any more (each pass spawns or recycles at most one car).
    void Settle(int passes = 200) {
        // No step runs between passes, so cars do not drive on while the count settles. At one car
        // per pass, 200 leaves ample room for the 15 cars asked for at most.
        for (int i = 0; i < passes; ++i) spawner->Pass();
    }
    GameObject* player = nullptr;
    GameObject* camera = nullptr;
    TrafficSpawner* spawner = nullptr;
    // gtest builds a new fixture for each test, so this starts at 0 every time.
    int crashes = 0;
};

TEST_F(TrafficSpawnerTest, FillsTheCountAroundThePlayerOutOfSightUnderTheContainer) {
    spawner->amount = 15;
    std::set<TrafficCar*> seen;
    for (int i = 0; i < 200; ++i) {
        spawner->Pass();
        for (const Ref<TrafficCar>& c : spawner->cars()) {
            // Later passes skip a car already checked, so only its first position is held to the
            // spawn limits.
            if (seen.count(c.get())) continue;
            seen.insert(c.get());
            // A car is placed by the pass that makes it: check where it appeared.
            const Vector3 p = c->transform()->position();
            const float d = Flat(p, player->transform().position());
            EXPECT_GE(d, spawner->minSpawnDistance);
            EXPECT_LE(d, spawner->spawnRadius);
            // Angle from the camera's forward axis, 0 being straight ahead. A car at x = 100, z =
            // 92 gives atan2(100, 100), which is 45 degrees to the right.
            const float bearing = std::atan2(p.x, p.z + 8) * Mathf::Rad2Deg;
            // Cars may appear inside the view once they are far enough away, so the angle matters
            // only for nearer ones.
            if (d < spawner->farEnoughInView) {
                EXPECT_GE(std::fabs(bearing), spawner->viewHalfAngle) << "spawned in view";
            }
        }
    }
    EXPECT_EQ(spawner->ActiveCount(), 15);
    GameObject* container = GameObject::Find("TrafficCarsContainer");
    ASSERT_NE(container, nullptr);
    for (const Ref<TrafficCar>& c : spawner->cars()) EXPECT_EQ(c->transform()->parent(), &container->transform());
}

TEST_F(TrafficSpawnerTest, CountChangesRecycleAndReuseTheSameCars) {
    spawner->SetCarCount(15);
    Settle();
    ASSERT_EQ(spawner->ActiveCount(), 15);
    spawner->SetCarCount(8);
    Settle();
    EXPECT_EQ(spawner->ActiveCount(), 8);
    spawner->SetCarCount(15);
    Settle();
    EXPECT_EQ(spawner->ActiveCount(), 15);
    // Going 15, 8, 15 parks seven cars and takes them back. A list longer than 15 would mean new
    // cars were built while parked ones stood idle.
    EXPECT_EQ(spawner->cars().size(), 15u) << "no car is built twice";
}

TEST_F(TrafficSpawnerTest, RecycledCarsSleepInThePhysicsWorldAndWakeOnTheirWayBack) {
    spawner->SetCarCount(12);
    Settle();
    Steps(20);
    // Taken with all 12 cars driving. The count must stay the same while eight are parked and
    // again after they return.
    const int bodies = world.stats().bodies;
    spawner->SetCarCount(4);
    Settle();
    Steps(10);
    EXPECT_EQ(world.stats().bodies, bodies) << "parked, not taken out of the world";
    int parked = 0;
    for (const Ref<TrafficCar>& c : spawner->cars()) {
        if (!c->parked()) continue;
        ++parked;
        EXPECT_TRUE(c->gameObject()->activeSelf());
        EXPECT_TRUE(c->body->IsSleeping());
        EXPECT_LT(c->transform()->position().y, -1000) << "out of everyone's way";
    }
    EXPECT_EQ(parked, 8);
    // The comparison is exact, so it relies on the last car in the list being one of the eight
    // parked ones.
    const Vector3 before = spawner->cars().back()->transform()->position();
    Steps(50);
    EXPECT_EQ(spawner->cars().back()->transform()->position(), before) << "weightless while it waits";
    spawner->SetCarCount(12);
    Settle(400);
    ASSERT_EQ(spawner->ActiveCount(), 12);
    // Without this a pass during the 100 steps could recycle a car, and the checks below would
    // meet it parked.
    spawner->checkInterval = 1e9f;  // no passes of its own meanwhile
    Steps(100);
    EXPECT_EQ(world.stats().bodies, bodies);
    int moving = 0;
    for (const Ref<TrafficCar>& c : spawner->cars()) {
        EXPECT_FALSE(c->parked());
        EXPECT_GT(c->transform()->position().y, 0.2f) << "back on the road, not falling";
        EXPECT_LT(c->transform()->position().y, 1.0f);
        moving += c->Speed() > 3 ? 1 : 0;
    }
    EXPECT_GE(moving, 8);
    EXPECT_EQ(spawner->cars().size(), 12u);
}

TEST_F(TrafficSpawnerTest, AReserveIsBuiltParkedAtTheStartAndFillingUpToItBuildsNoCar) {
    // Empties the fixture's own spawner, so that it adds no traffic while the second one is
    // tested.
    spawner->SetCarCount(0);
    auto* reserved = GameObject::Create("Reserved")->AddComponent<TrafficSpawner>();
    reserved->lanes = spawner->lanes;
    // Has to be set before the step below, as the parked cars are built in Start.
    reserved->reserve = 10;
    reserved->SetCarCount(0);
    Steps(1);  // its Start
    ASSERT_EQ(reserved->cars().size(), 10u);
    EXPECT_EQ(reserved->ActiveCount(), 0);
    for (const Ref<TrafficCar>& c : reserved->cars()) {
        EXPECT_TRUE(c->parked());
        EXPECT_LT(c->transform()->position().y, -1000);
    }
    reserved->SetCarCount(10);
    for (int i = 0; i < 200; ++i) reserved->Pass();
    EXPECT_EQ(reserved->ActiveCount(), 10);
    EXPECT_EQ(reserved->cars().size(), 10u) << "the reserve taken, no car built";
    reserved->SetCarCount(12);
    // Ten cars come from the reserve, so only two more are built to reach 12.
    for (int i = 0; i < 200; ++i) reserved->Pass();
    EXPECT_EQ(reserved->ActiveCount(), 12);
    EXPECT_EQ(reserved->cars().size(), 12u) << "beyond the reserve cars are built as needed";
}

TEST_F(TrafficSpawnerTest, CarsLeftBehindAreBroughtBackNearThePlayer) {
    spawner->SetCarCount(8);
    Settle();
    player->transform().setPosition({600, 0, 600});
    // The camera moves along, still 8 m behind, so the view matches the player's new place about
    // 850 m from the old one.
    camera->transform().setPosition({600, 3, 592});
    Settle(300);
    EXPECT_EQ(spawner->ActiveCount(), 8);
    for (const Ref<TrafficCar>& c : spawner->cars())
        if (!c->parked()) {
            EXPECT_LE(Flat(c->transform()->position(), {600, 0, 600}), spawner->despawnRadius);
        }
}

TEST_F(TrafficSpawnerTest, TrafficDrivesAndCrashesReachTheSpawnersCallback) {
    spawner->SetCarCount(5);
    Settle();
    Steps(300);  // the cars drive their lanes meanwhile
    int moving = 0;
    for (const Ref<TrafficCar>& c : spawner->cars()) moving += c->Speed() > 3 ? 1 : 0;
    EXPECT_GE(moving, 3);
    spawner->cars().front()->Crash();
    spawner->cars().front()->Crash();  // once only
    EXPECT_EQ(crashes, 1);
}

// Cars beyond the near range of the player and of every focus object drive as imposters, their
// wheels out of the physics world; one turns back into a physics car at its speed, without a
// jump, when someone comes near, and into an imposter again once they have gone.
TEST_F(TrafficSpawnerTest, FarCarsAreImpostersAndTurnPhysicalAtTheirSpeedWhenSomeoneNears) {
    spawner->SetCarCount(12);
    // Set before any stepping, so that the 400 steps below move the cars without changing which of
    // them are imposters.
    spawner->checkInterval = 1e9f;  // passes only when the test asks
    Settle();
    Steps(400);
    // The cars have driven on since the last pass, so this one sorts them by their present
    // distance. The step after it lets the world's wheel count catch up.
    spawner->Pass();
    Steps(1);
    auto physicalWheels = [&] {
        int n = 0;
        for (const Ref<TrafficCar>& c : spawner->cars()) n += c->imposter() ? 0 : 4;
        return n;
    };
    TrafficCar* far = nullptr;
    for (const Ref<TrafficCar>& c : spawner->cars()) {
        const float d = Flat(c->transform()->position(), player->transform().position());
        if (d < spawner->nearRange) {
            EXPECT_FALSE(c->imposter()) << "near the player at " << d << " m";
        }
        // Between nearRange and this limit a car keeps the form it had, so neither state is
        // checked there.
        if (d > spawner->nearRange + spawner->lodHysteresis) {
            EXPECT_TRUE(c->imposter()) << "far from the player at " << d << " m";
        }
        // Only a moving imposter will do, as the test goes on to check that its speed survives the
        // change.
        if (c->imposter() && c->Speed() > 5 && !far) far = c.get();
    }
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(world.stats().wheels, physicalWheels()) << "no wheels of imposters in the world";

    // A focus object comes within range of the far car.
    GameObject* racer = GameObject::Create("Racer");
    // Sixty metres straight behind the car, near enough to wake it without standing in its way.
    racer->transform().setPosition(far->transform()->position() - far->transform()->forward() * 60.0f);
    spawner->focus.push_back(racer);
    const float speed = far->Speed();
    const Vector3 before = far->transform()->position();
    spawner->Pass();
    EXPECT_FALSE(far->imposter());
    Steps(2);
    EXPECT_FALSE(far->body->isKinematic);
    EXPECT_EQ(world.stats().wheels, physicalWheels());
    EXPECT_NEAR(far->Speed(), speed, 0.3f) << "carries on at its speed";
    const Vector3 moved = far->transform()->position() - before;
    // Two steps at the old speed: with steps of 0.02 s, a car at 10 m/s should have moved 0.4 m.
    EXPECT_NEAR(Vector3(moved.x, 0, moved.z).magnitude(), 2 * Time::fixedDeltaTime * speed, 0.1f);
    EXPECT_LT(std::fabs(moved.y), 0.05f) << "no jump";
    Steps(100);
    EXPECT_GT(far->Speed(), speed - 2) << "drives on as a physics car";
    for (const Ref<WheelCollider>& w : far->wheels) EXPECT_TRUE(w->isGrounded());

    // Within the hysteresis it stays physical; beyond it it is an imposter again.
    racer->transform().setPosition(far->transform()->position() + Vector3(spawner->nearRange + 10, 0, 0));
    spawner->Pass();
    EXPECT_FALSE(far->imposter());
    racer->SetActive(false);  // an inactive focus object counts for nothing
    spawner->Pass();
    // With the racer out, only the player's distance counts. The car may have driven nearer to the
    // player meanwhile, so the expected result is worked out instead of taken as true.
    EXPECT_EQ(far->imposter(), Flat(far->transform()->position(), player->transform().position()) >
                                   spawner->nearRange + spawner->lodHysteresis);
}

TEST_F(TrafficSpawnerTest, ImpostersCanBeTurnedOffAndWrecksStayPhysical) {
    spawner->SetCarCount(12);
    Settle();
    TrafficCar* wreck = nullptr;
    for (const Ref<TrafficCar>& c : spawner->cars())
        if (c->imposter()) wreck = c.get();
    ASSERT_NE(wreck, nullptr);
    // The crash itself makes the car physical, before any pass; the pass after it must not turn it
    // back.
    wreck->Crash();
    EXPECT_FALSE(wreck->imposter());
    spawner->Pass();
    EXPECT_FALSE(wreck->imposter()) << "a wreck stays a physics car";
    spawner->imposters = false;
    // One pass is enough to switch all the cars, unlike spawning, which handles one car at a time.
    spawner->Pass();
    for (const Ref<TrafficCar>& c : spawner->cars()) EXPECT_FALSE(c->imposter());
}

}  // namespace
