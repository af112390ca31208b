/*
 * Drops, slides and removes simple bodies in a stepped world and checks which trigger and
 * collision callbacks arrive, in which order and with what data. Listeners on both objects of a
 * pair write to one shared log, so a comparison of its lines checks the order across receivers as
 * well as the text. Callbacks are produced while the world steps, so each test builds its scene,
 * calls Steps and then reads the log or the positions. The later tests do the same for child
 * colliders and for the layer collision matrix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsFixture.h"

using namespace rc;
using rc::test::PhysicsFixture;

namespace {

// Logs "<receiver> <callback> <other>"; stays are counted, not logged.
struct Log {
    std::vector<std::string> lines;
    // One total for every listener on this log, so a touching pair adds two per step; hence the
    // factor 2 in the bounds below.
    int stays = 0;
};

class Listener : public Component {
public:
    explicit Listener(Log& log) : log_(log) {}
    // The other object's name is read inside the callback, so it must still be readable when an
    // exit is sent because that object was destroyed.
    void OnTriggerEnter(Collider& o) override { Note("TriggerEnter", o.gameObject()->name()); }
    void OnTriggerStay(Collider&) override { ++log_.stays; }
    void OnTriggerExit(Collider& o) override { Note("TriggerExit", o.gameObject()->name()); }
    void OnCollisionEnter(const Collision& c) override {
        Note("CollisionEnter", c.gameObject->name());
        lastEnter = c.relativeVelocity;
        // Without a contact point the previous normal is kept, so a test reading enterNormal
        // relies on the enter having carried one.
        if (c.contactCount() > 0) enterNormal = c.GetContact(0).normal;
        hitCollider = c.collider;
    }
    void OnCollisionStay(const Collision&) override { ++log_.stays; }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c.gameObject->name()); }

    Vector3 lastEnter, enterNormal;
    Collider* hitCollider = nullptr;

private:
    void Note(const char* what, const std::string& other) { log_.lines.push_back(gameObject()->name() + " " + what + " " + other); }
    Log& log_;
};

class CallbackTest : public PhysicsFixture {
protected:
    // A static trigger volume at the origin and a weightless ball that glides through it.
    GameObject* TriggerScene(float speed) {
        GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
        zone->GetComponent<BoxCollider>()->isTrigger = true;
        zone->AddComponent<Listener>(log);
        // A moving ball starts at x = -3, clear of the zone that ends at x = -1. With speed 0 it
        // starts at the centre, already overlapping, so the first steps report an enter without
        // any motion.
        GameObject* ball = Ball("Ball", {speed > 0 ? -3.0f : 0.0f, 0, 0});
        ball->AddComponent<Listener>(log);
        auto* rb = ball->GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->setVelocity({speed, 0, 0});
        return ball;
    }
    Log log;
};

TEST_F(CallbackTest, TriggerEnterStayExitEachFireOnceInOrderOnBothSides) {
    TriggerScene(5.0f);
    Steps(100);  // 10 m: through the 2 m zone and out
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Zone TriggerEnter Ball", "Ball TriggerEnter Zone",
                                                   "Zone TriggerExit Ball", "Ball TriggerExit Zone"}));
    // About (2 m + 1 m of ball) / 0.1 m per step on each side, minus the enter step.
    EXPECT_GT(log.stays, 2 * 20);
    // 3 m at 0.1 m per step gives 30 overlapping steps, 29 without the enter: about 58 stays for
    // both sides, between the bounds of 40 and 64.
    EXPECT_LT(log.stays, 2 * 32);
}

TEST_F(CallbackTest, KinematicBodyMovedThroughAStaticTriggerEntersAndLeaves) {
    GameObject* ball = TriggerScene(0.0f);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->isKinematic = true;
    // Moved out before the first step, so the overlap at the origin is never stepped and adds no
    // early enter.
    ball->transform().setPosition({-3, 0, 0});
    for (int i = 1; i <= 60; ++i) {
        // Each target is computed from i rather than added to the last one, so rounding does not
        // build up: i = 60 gives -3 + 6 = 3.
        rb->MovePosition({-3.0f + 0.1f * static_cast<float>(i), 0, 0});
        Steps(1);
    }
    EXPECT_NEAR(ball->transform().position().x, 3.0f, 1e-4f);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Zone TriggerEnter Ball", "Ball TriggerEnter Zone",
                                                   "Zone TriggerExit Ball", "Ball TriggerExit Zone"}));
}

enum class Removal { Destroy, Deactivate, DisableCollider, DestroyZone };

// The parameter interface is mixed in separately because CallbackTest already brings the gtest
// fixture base.
class TriggerRemovalTest : public CallbackTest, public ::testing::WithParamInterface<Removal> {};

TEST_P(TriggerRemovalTest, LeavingByRemovalStillSendsOneExit) {
    GameObject* ball = TriggerScene(0.0f);
    GameObject* zone = GameObject::Find("Zone");
    Steps(3);
    // One enter per side must be logged first, or the exit counts below would prove nothing.
    ASSERT_EQ(log.lines.size(), 2u);
    switch (GetParam()) {
        case Removal::Destroy: Destroy(ball); break;
        case Removal::Deactivate: ball->SetActive(false); break;
        case Removal::DisableCollider: ball->GetComponent<SphereCollider>()->setEnabled(false); break;
        case Removal::DestroyZone: Destroy(zone); break;
    }
    // The exit is due within this one step; the stay count is taken after it, so the five further
    // steps must add nothing.
    Steps(1);
    const int staysAfter = log.stays;
    Steps(5);
    EXPECT_EQ(log.stays, staysAfter);
    int exits = 0;
    // The comparison yields 0 or 1, so the sum is the number of exit lines from both receivers.
    for (const std::string& l : log.lines) exits += l.find("TriggerExit") != std::string::npos;
    // The survivor hears it; the removed side only when it is still active and enabled.
    if (GetParam() == Removal::DisableCollider) EXPECT_EQ(exits, 2);
    else EXPECT_EQ(exits, 1);
    // In the three cases that remove the ball or its collider the zone must report the exit; only
    // DestroyZone leaves that to the ball.
    const std::string survivor = GetParam() == Removal::DestroyZone ? "Ball" : "Zone";
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        survivor + " TriggerExit " + (survivor == "Ball" ? "Zone" : "Ball")),
              log.lines.end());
    // Only these two removals can be undone; after Destroy the pointers must not be used again.
    if (GetParam() == Removal::Deactivate || GetParam() == Removal::DisableCollider) {
        // Back again: a fresh enter.
        if (GetParam() == Removal::Deactivate) ball->SetActive(true);
        else ball->GetComponent<SphereCollider>()->setEnabled(true);
        Steps(1);
        EXPECT_EQ(log.lines.back().find("TriggerEnter") != std::string::npos, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, TriggerRemovalTest,
                         ::testing::Values(Removal::Destroy, Removal::Deactivate, Removal::DisableCollider, Removal::DestroyZone));

TEST_F(CallbackTest, ContactEnterCarriesTheImpactSpeedAndNormalsOnBothSides) {
    GameObject* ground = Ground();
    auto* gl = ground->AddComponent<Listener>(log);
    GameObject* ball = Ball("Ball", {0, 5.5f, 0});  // 5 m of fall: about 9.9 m/s at impact
    auto* bl = ball->AddComponent<Listener>(log);
    Steps(150);
    // Comparing the whole log also rules out a bounce that would add an exit and a second enter.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Ground CollisionEnter Ball", "Ball CollisionEnter Ground"}));
    EXPECT_NEAR(bl->lastEnter.magnitude(), 9.9f, 0.5f);
    EXPECT_GT(bl->lastEnter.y, 0.0f);  // the ground comes up at the ball
    // Each side gets the other's velocity relative to its own: about 0 - (-9.9) = +9.9 for the
    // ball, and the negative of that for the ground.
    EXPECT_NEAR(gl->lastEnter.y, -bl->lastEnter.y, 1e-5f);
    // The normal points towards the receiver, so it is up for the ball and down for the ground.
    EXPECT_GT(bl->enterNormal.y, 0.99f);
    EXPECT_LT(gl->enterNormal.y, -0.99f);
    // The fall takes about 1 s, or 50 steps of 0.02 s, which leaves nearly 100 of the 150 steps in
    // contact.
    EXPECT_GT(log.stays, 2 * 90);  // resting contact keeps reporting on both sides, each step
}

TEST_F(CallbackTest, HitOnAChildColliderReachesTheChildAndTheBodysObject) {
    GameObject* ground = Ground();
    auto* gl = ground->AddComponent<Listener>(log);
    GameObject* car = GameObject::Create("Car");
    car->transform().setPosition({0, 2, 0});
    car->AddComponent<Rigidbody>()->mass = 100;
    car->AddComponent<Listener>(log);
    // The position is local to the car: the bumper's underside starts at 2 - 0.5 - 0.25 = 1.25 m,
    // and it is the part that lands.
    GameObject* bumper = Box("Bumper", {0, -0.5f, 0}, {2, 0.5f, 1}, car);
    bumper->AddComponent<Listener>(log);
    Steps(100);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Ground CollisionEnter Car", "Bumper CollisionEnter Ground",
                                                   "Car CollisionEnter Ground"}));
    // The ground is told the body's object, Car, by name, yet the collider it receives is the
    // child's own.
    EXPECT_EQ(gl->hitCollider, bumper->GetComponent<BoxCollider>());
    EXPECT_EQ(bumper->GetComponent<BoxCollider>()->attachedRigidbody(), car->GetComponent<Rigidbody>());
}

struct LayerCase {
    const char* name;
    bool ignoreBefore;  // ignore ball (8) vs ground (9) from the start
    bool ignoreLater;   // ... or only once the ball rests
    bool restsOnGround;
};

class LayerMatrixTest : public CallbackTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrixTest, MatrixDecidesWhetherBodiesMeet) {
    GameObject* ground = Ground();
    ground->setLayer(9);
    ground->AddComponent<Listener>(log);
    GameObject* ball = Ball("Ball", {0, 1.0f, 0});
    ball->setLayer(8);
    if (GetParam().ignoreBefore) Physics::IgnoreLayerCollision(8, 9);
    // The ball's underside starts 0.5 m up and lands after about 16 steps, so by step 25 it rests,
    // unless the layers are ignored.
    Steps(25);
    // The layers are given in the opposite order to the query below, which checks that the matrix
    // is symmetric.
    if (GetParam().ignoreLater) Physics::IgnoreLayerCollision(9, 8);
    Steps(50);
    const float y = ball->transform().position().y;
    // 0.5 is the ball's radius above ground level. Released at step 25, it falls for 1 s, about
    // 4.9 m, well past -1.
    if (GetParam().restsOnGround) EXPECT_NEAR(y, 0.5f, 0.02f);
    else EXPECT_LT(y, -1.0f);
    EXPECT_EQ(Physics::GetIgnoreLayerCollision(8, 9), !GetParam().restsOnGround);
    // Only the first line is compared, as losing the contact later may add exit lines after it.
    const bool entered = !log.lines.empty() && log.lines[0] == "Ground CollisionEnter Ball";
    EXPECT_EQ(entered, !GetParam().ignoreBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerMatrixTest,
                         ::testing::Values(LayerCase{"Collide", false, false, true},
                                           LayerCase{"Ignored", true, false, false},
                                           LayerCase{"IgnoredWhileResting", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallbackTest, ChildOnAnIgnoredLayerPassesThroughWhileItsSiblingCollides) {
    Ground();
    Physics::IgnoreLayerCollision(0, 12);
    GameObject* body = GameObject::Create("Body");
    body->transform().setPosition({0, 3, 0});
    body->AddComponent<Rigidbody>();
    Box("Top", {0, 0, 0}, {1, 1, 1}, body);
    // Lower part on an ignored layer: the body comes to rest on the upper part.
    Box("Ghost", {0, -1.0f, 0}, {1, 1, 1}, body)->setLayer(12);
    Steps(150);
    // Resting on Top, the body's centre is half a box above the ground; had Ghost collided, it
    // would have stopped at 1.5.
    EXPECT_NEAR(body->transform().position().y, 0.5f, 0.03f);
}

}  // namespace
