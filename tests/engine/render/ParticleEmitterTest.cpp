/*
 * Checks spawning, ageing, motion and the pool limit of ParticleEmitter. Most tests call Simulate
 * with fixed steps to control time exactly; the last one goes through Runtime::Frame to show that
 * the normal update drives the same simulation.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/ParticleEmitter.h"

using namespace rc;

namespace {

class ParticleEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        e = rt.CreateObject("Smoke")->AddComponent<ParticleEmitter>();
        e->emissionRate = 10;
        e->lifetime = 0.5f;
        // No random spread, so positions can be computed by hand.
        e->randomVelocity = {};
    }
    Runtime rt;
    ParticleEmitter* e = nullptr;
};

TEST_F(ParticleEmitterTest, SpawnsAtItsRateAndParticlesDieAtTheirLifetime) {
    // Steps of 1/8 s keep the sums exact: one particle a step, each living four steps.
    e->emissionRate = 8;
    for (int i = 0; i < 3; ++i) e->Simulate(0.125f);
    EXPECT_EQ(e->particleCount(), 3);
    for (int i = 0; i < 20; ++i) {
        e->Simulate(0.125f);
        // From here on one particle is born and one dies in each step, so the count stays at four.
        ASSERT_EQ(e->particleCount(), 4) << "step " << i;
    }
    // A particle is gone as soon as its age reaches its lifetime, not a step later.
    for (const auto& p : e->particles()) EXPECT_LT(p.age, p.lifetime);
    e->emit = false;
    for (int i = 0; i < 4; ++i) e->Simulate(0.125f);
    EXPECT_EQ(e->particleCount(), 0);
}

TEST_F(ParticleEmitterTest, FractionalRatesCarryOverBetweenFrames) {
    e->emissionRate = 3;  // 0.1 particle a frame at 30 fps
    e->lifetime = 100;
    for (int i = 0; i < 30; ++i) e->Simulate(1.0f / 30);
    // Dropping the fraction in each frame would give 0 particles. The tolerance of 1 allows for
    // rounding in the sum of 30 steps.
    EXPECT_NEAR(e->particleCount(), 3, 1);
}

TEST_F(ParticleEmitterTest, MovesFadesAndNeverExceedsItsPool) {
    e->velocity = {0, 2, 0};
    e->acceleration = {0, -1, 0};
    e->Emit(1);
    e->emit = false;
    e->Simulate(0.25f);
    const auto& p = e->particles()[0];
    // The velocity is updated before the position: 2 - 1 * 0.25 = 1.75, and 1.75 * 0.25 = 0.4375.
    // Moving first would give 0.5.
    EXPECT_NEAR(p.position.y, (2 - 0.25f) * 0.25f, 1e-4f);
    // At 0.25 s of a 0.5 s life the particle is halfway between its start and end values.
    EXPECT_NEAR(e->ColorAt(p).a, Color::Lerp(e->startColor, e->endColor, 0.5f).a, 1e-4f);
    EXPECT_NEAR(e->SizeAt(p), (e->startSize + e->endSize) * 0.5f, 1e-4f);

    e->maxParticles = 8;
    e->Emit(100);
    // One particle is alive already, so seven of the 100 fit.
    EXPECT_EQ(e->particleCount(), 8);
}

TEST_F(ParticleEmitterTest, UpdateFollowsFrameTime) {
    // Two a frame; the oldest pair dies in the fourth frame, when it turns 0.6 s old.
    for (int i = 0; i < 4; ++i) rt.Frame(0.2f);
    EXPECT_EQ(e->particleCount(), 6);
}

}  // namespace
