/*
 * Checks physics through the components a game would use: each test builds a small scene, runs a
 * set number of fixed steps, then reads transforms, rigidbody getters, raycast hits or world
 * counters. Expected resting heights come from geometry, as the top of the support plus half the
 * height of what lies on it. Most tests share the fixture's runtime and world. The determinism and
 * lifetime tests make their own, because they need two separate runs, or objects older than the
 * world.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>

#include "PhysicsFixture.h"

using namespace rc;
using rc::test::PhysicsFixture;

namespace {

class BodyTest : public PhysicsFixture {};

// The ground's top is at 0 and the ball's radius is 0.5, so its centre must settle at 0.5, with no
// sideways drift and almost no speed left.
TEST_F(BodyTest, SphereFallsOntoBoxAndRestsOnIt) {
    Ground();
    GameObject* ball = Ball("Ball", {0, 4, 0});
    Steps(150);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->transform().position().x, 0.0f, 1e-3f);
    EXPECT_LT(ball->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f);
}

// Objects shown and hidden by distance take their colliders out of the world and bring them back;
// the world reuses what it kept of removed colliders for the next ones, which must start afresh.
TEST_F(BodyTest, CollidersHiddenShownAndMadeAfterRemovalsActLikeNewOnes) {
    Ground();
    GameObject* ledge = Box("Ledge", {0, 1, 0}, {2, 2, 2});
    GameObject* post = Box("Post", {10, 2, 0}, {1, 4, 1});
    Steps(2);
    ledge->SetActive(false);
    // Ground and post make the 2. No step may be added above this line, or the check would no
    // longer show that hiding takes effect at once.
    EXPECT_EQ(world.stats().colliders, 2) << "the hidden ledge is out at once, before any step";
    Destroy(post);
    Steps(2);
    RaycastHit hit;
    // The ray starts above where the ledge stood and can reach 20 down, so with the ledge hidden
    // it must go on to the ground at y 0.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit, 20));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f) << "a hidden ledge is not there";
    Box("Shelf", {-6, 0.75f, 0}, {2, 1.5f, 2});  // may take what the post left
    ledge->SetActive(true);
    GameObject* onLedge = Ball("OnLedge", {0, 5, 0});
    GameObject* onShelf = Ball("OnShelf", {-6, 5, 0});
    Steps(150);
    // The ledge is centred at 1 and is 2 high, so its top is at 2 and the ball rests at 2.5. The
    // shelf's top is 0.75 + 0.75 = 1.5, which gives 2.0 for the other ball.
    EXPECT_NEAR(onLedge->transform().position().y, 2.5f, 0.02f);
    EXPECT_NEAR(onShelf->transform().position().y, 2.0f, 0.02f);
    ASSERT_TRUE(Physics::Raycast({10, 10, 0}, Vector3::down(), hit, 20));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f) << "the destroyed post is gone";
    EXPECT_EQ(hit.collider->gameObject()->name(), "Ground");
    EXPECT_EQ(world.stats().colliders, 5) << "ground, ledge, shelf and the two balls";
}

TEST_F(BodyTest, BoxOnBoxRestsUnrotatedAtItsHalfHeight) {
    Ground();
    GameObject* crate = Box("Crate", {0, 3, 0}, {1, 0.6f, 2});
    crate->AddComponent<Rigidbody>()->mass = 50;
    Steps(150);
    // Half of the crate's 0.6 height. Resting on another face would give 0.5 or 1.0 instead.
    EXPECT_NEAR(crate->transform().position().y, 0.3f, 0.02f);
    EXPECT_LT(Quaternion::Angle(crate->transform().rotation(), Quaternion::identity()), 0.5f);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedSpeed;  // after one step: mass 2, push of 10 along x, step 0.02
};

// PhysicsFixture is already a testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ForceModeTest : public PhysicsFixture, public ::testing::WithParamInterface<ForceCase> {};

// Force and Impulse are divided by the mass, Force and Acceleration are multiplied by the step.
// With mass 2 and a push of 10, the speeds are 0.1, 0.2, 5 and 10 for Force, Acceleration, Impulse
// and VelocityChange.
TEST_P(ForceModeTest, OneStepChangesVelocityByTheModesRule) {
    GameObject* ball = Ball("Ball", {0, 10, 0}, 0.5f, 2.0f);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->AddForce({10, 0, 0}, GetParam().mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedSpeed, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
    // A continuous force lasts one step only.
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, GetParam().expectedSpeed, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.0f / 2.0f * 0.02f},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 10.0f * 0.02f},
                                           ForceCase{"Impulse", ForceMode::Impulse, 10.0f / 2.0f},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodyTest, ForceAtAnOffsetPointAlsoSpinsTheBody) {
    GameObject* ball = Ball("Ball", {0, 10, 0});
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->useGravity = false;
    // The point is 0.5 above the centre, so the impulse has a lever arm: (0, 0.5, 0) x (0, 0, 1) =
    // (0.5, 0, 0), a turn about +x. The ball's mass of 1 makes the linear speed 1.
    rb->AddForceAtPosition({0, 0, 1}, {0, 10.5f, 0}, ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-3f);
    // Pushing the top forward along +z turns the body about +x.
    EXPECT_GT(rb->angularVelocity().x, 0.1f);
    // A point's velocity is the body's plus spin x offset. With spin about +x and an offset up y,
    // the extra part points along +z, so the top outruns the centre.
    const Vector3 top = rb->GetPointVelocity(rb->worldCenterOfMass() + Vector3{0, 0.5f, 0});
    EXPECT_GT(top.z, rb->velocity().z);
}

TEST_F(BodyTest, KinematicBodyIgnoresGravityAndFollowsMovePosition) {
    Ground();
    GameObject* lift = Box("Lift", {0, 2, 0}, {2, 0.2f, 2});
    auto* rb = lift->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    // The lift's top is at 2.1, so the ball rests at 2.6; it starts 0.05 above that.
    GameObject* ball = Ball("Ball", {0, 2.65f, 0});
    Steps(50);
    EXPECT_NEAR(lift->transform().position().y, 2.0f, 1e-5f);
    EXPECT_NEAR(ball->transform().position().y, 2.6f, 0.03f);
    // Lifting it carries the ball up with it.
    for (int i = 1; i <= 50; ++i) {
        // Each step raises the target by 0.02, so after 50 the lift is at 3.0 and the ball should
        // be at 3.1 + 0.5 = 3.6.
        rb->MovePosition({0, 2.0f + 0.02f * static_cast<float>(i), 0});
        Steps(1);
    }
    EXPECT_NEAR(lift->transform().position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(ball->transform().position().y, 3.6f, 0.05f);
}

// Traffic far from the player turns kinematic and back again and again: the body must stop and
// carry things as a kinematic one, then fall and land as a dynamic one, its ground contact found
// again (a kinematic body's pairs with the static world are filtered out).
TEST_F(BodyTest, BodySwitchedKinematicAndBackActsAsEachInTurn) {
    Ground();
    GameObject* crate = Box("Crate", {0, 0.5f, 0}, {2, 1, 2});
    auto* rb = crate->AddComponent<Rigidbody>();
    rb->mass = 100;
    Steps(30);
    ASSERT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    rb->isKinematic = true;
    for (int i = 1; i <= 50; ++i) {
        // Fifty moves of 0.03 lift the centre from 0.5 to 2.0. The crate's top is then at 2.5,
        // where the ball made below comes to rest at 3.0.
        rb->MovePosition({0, 0.5f + 0.03f * static_cast<float>(i), 0});
        Steps(1);
    }
    GameObject* ball = Ball("Ball", {0, 3.1f, 0});
    Steps(60);
    EXPECT_NEAR(crate->transform().position().y, 2.0f, 1e-3f) << "kinematic: held where it was moved";
    EXPECT_NEAR(ball->transform().position().y, 3.0f, 0.03f) << "a ball rests on it";
    rb->isKinematic = false;
    Steps(150);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f) << "dynamic again: it falls and lands";
    // The crate is back on the ground with its top at 1.0, and the ball has come down with it.
    EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.05f);
    // Here the switch is made both ways with the crate lying on the ground, so a lost contact
    // would show as sinking or falling.
    rb->isKinematic = true;
    Steps(30);
    rb->isKinematic = false;
    Steps(30);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f) << "switching at rest leaves it resting";
}

TEST_F(BodyTest, TeleportThroughTheTransformMovesTheBody) {
    Ground();
    GameObject* ball = Ball("Ball", {0, 0.5f, 0});
    Steps(20);
    ball->transform().setPosition({30, 5, -4});
    Steps(1);
    const Vector3 p = ball->transform().position();
    EXPECT_NEAR(p.x, 30.0f, 1e-3f);
    EXPECT_NEAR(p.z, -4.0f, 1e-3f);
    // One step of gravity from y 5 moves the ball only slightly, so a result between 4.9 and 5
    // shows that the step started from the new place.
    EXPECT_LT(p.y, 5.0f);
    EXPECT_GT(p.y, 4.9f);
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->position().y, p.y, 1e-4f);
    Steps(100);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
}

TEST_F(BodyTest, FrozenAxesStayPut) {
    GameObject* ball = Ball("Ball", {0, 5, 0});
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    // Applied above the centre, this would both push and spin a free ball. At mass 1 it gives
    // speed 3 along x, so ten steps cover about 0.6, while gravity, left on, tests the frozen y.
    rb->AddForceAtPosition({3, 0, 0}, {0, 5.5f, 0}, ForceMode::Impulse);
    Steps(10);
    EXPECT_NEAR(ball->transform().position().y, 5.0f, 1e-4f);
    EXPECT_GT(ball->transform().position().x, 0.5f);
    EXPECT_LT(rb->angularVelocity().magnitude(), 1e-5f);
}

TEST_F(BodyTest, ChildCollidersFormOneBodyWithAVolumeWeightedCentre) {
    GameObject* root = GameObject::Create("Dumbbell");
    root->transform().setPosition({0, 10, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    rb->useGravity = false;
    Box("Big", {2, 0, 0}, {2, 2, 2}, root);   // volume 8
    Box("Small", {-2, 0, 0}, {1, 1, 1}, root);  // volume 1
    Steps(1);
    // The volumes 8 and 1 weigh the child positions 2 and -2: (16 - 2) / 9, about 1.56.
    EXPECT_NEAR(rb->centerOfMass().x, (8.0f * 2 - 2) / 9.0f, 1e-4f);
    rb->setCenterOfMass({0, 0, 0});
    EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-6f);
    // An impulse through the centre of mass moves without spinning.
    rb->AddForce({0, 0, 5}, ForceMode::Impulse);
    Steps(5);
    EXPECT_LT(rb->angularVelocity().magnitude(), 1e-5f);
    EXPECT_NEAR(root->transform().position().y, 10.0f, 1e-4f);
}

TEST_F(BodyTest, DragSlowsAndGravitySwitchesOff) {
    GameObject* ball = Ball("Ball", {0, 50, 0});
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 5.0f;
    rb->setVelocity({10, 0, 0});
    Steps(1);
    // Drag divides the speed by 1 + drag * step: 10 / 1.1, about 9.09. The tolerance of 0.01 is
    // tight enough to reject 10 * (1 - 0.1) = 9.0.
    EXPECT_NEAR(rb->velocity().x, 10.0f / (1.0f + 5.0f * 0.02f), 0.01f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
}

// Runs a busy little scene and hashes every body's pose bits.
uint64_t RunScene(int steps) {
    // Each call has its own runtime and world, so two runs in one process share neither.
    Runtime rt;
    PhysicsWorld world(&rt);
    auto box = [](const char* n, Vector3 p, Vector3 s) {
        GameObject* go = GameObject::Create(n);
        go->transform().setPosition(p);
        go->AddComponent<BoxCollider>()->size = s;
        return go;
    };
    box("Ground", {0, -0.5f, 0}, {100, 1, 100});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 12; ++i) {
        // The crates start 1.1 apart in height, shifted sideways and tilted differently, so they
        // strike each other unevenly as they fall.
        GameObject* go = box("Crate", {static_cast<float>(i % 3) * 0.4f, 1.0f + static_cast<float>(i) * 1.1f, 0.3f * static_cast<float>(i % 2)},
                             {1, 1, 1});
        go->transform().setEulerAngles({static_cast<float>(i) * 7.0f, static_cast<float>(i) * 13.0f, 0});
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = 1.0f + static_cast<float>(i);
        bodies.push_back(rb);
    }
    for (int s = 0; s < steps; ++s) {
        // A sudden push on the fourth crate, of mass 4, brings an outside input into the middle of
        // the run.
        if (s == 40) bodies[3]->AddForce({200, 50, 0}, ForceMode::Impulse);
        rt.Frame(Time::fixedDeltaTime);
    }
    uint64_t h = 1469598103934665603ull;
    for (Rigidbody* rb : bodies) {
        const Vector3 p = rb->position();
        const Quaternion q = rb->rotation();
        // Hashing raw bits makes any difference in a pose count, even 0 against -0, with no
        // tolerance. The multiply after each xor makes the order of the values matter too.
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) h = (h ^ std::bit_cast<uint32_t>(f)) * 1099511628211ull;
    }
    return h;
}

// The clock is reset before each run so that all of them start from the same time.
TEST(PhysicsDeterminism, SameInputsGiveBitIdenticalPoses) {
    Time::Reset();
    const uint64_t a = RunScene(300);
    Time::Reset();
    const uint64_t b = RunScene(300);
    EXPECT_EQ(a, b);
    Time::Reset();
    // Without this, a hash blind to the poses would pass the check above. It relies on some pose
    // bit still changing in the last step.
    EXPECT_NE(a, RunScene(299));  // the hash does see the motion
}

TEST(PhysicsWorldLife, ComponentsMadeBeforeTheWorldJoinItAndSurviveItsEnd) {
    Time::Reset();
    Runtime rt;
    GameObject* ground = GameObject::Create("Ground");
    ground->AddComponent<BoxCollider>()->size = {10, 1, 10};
    GameObject* ball = GameObject::Create("Ball");
    ball->transform().setPosition({0, 3, 0});
    ball->AddComponent<SphereCollider>();
    auto* rb = ball->AddComponent<Rigidbody>();
    {
        PhysicsWorld world(&rt);
        // Read right after construction, before any frame: only the ball has a Rigidbody, while
        // both objects have a collider.
        EXPECT_EQ(world.stats().bodies, 1);
        EXPECT_EQ(world.stats().colliders, 2);
        for (int i = 0; i < 100; ++i) rt.Frame(Time::fixedDeltaTime);
        // The ground is centred at the origin and 1 high, so its top is at 0.5 and the ball's
        // centre settles at 1.0.
        EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.02f);
    }
    // Without a world the body keeps its last velocity and nothing moves.
    rt.Frame(Time::fixedDeltaTime);
    EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.02f);
    EXPECT_LT(rb->velocity().magnitude(), 0.05f);
    // The ball's collider and body outlive their world, so destroying them and running one more
    // frame must work without it.
    Destroy(ball);
    rt.Frame(Time::fixedDeltaTime);
}

}  // namespace
