/*
 * Simulates particles on the CPU. Each update runs Simulate, which ages and moves the live
 * particles, drops the expired ones and then turns the emission rate into whole spawns for Emit.
 * The particle pool and the fractional spawn debt are the shared state, and Clear resets both.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace rc {

void ParticleEmitter::Update() { Simulate(Time::deltaTime); }

void ParticleEmitter::Clear() {
    particles_.clear();
    spawnDebt_ = 0;
}

void ParticleEmitter::Emit(int count) {
    // A count or limit of zero or less returns here, before the limit is cast to an unsigned size.
    if (count <= 0 || maxParticles <= 0) return;
    // The pool is sized once, so steady emission never allocates.
    if (particles_.capacity() < static_cast<size_t>(maxParticles)) particles_.reserve(static_cast<size_t>(maxParticles));
    const Transform& t = *transform();
    const Vector3 origin = t.position();
    for (int i = 0; i < count && particleCount() < maxParticles; ++i) {
        const Vector3 local = velocity + Vector3{Random::Range(-randomVelocity.x, randomVelocity.x),
                                                 Random::Range(-randomVelocity.y, randomVelocity.y),
                                                 Random::Range(-randomVelocity.z, randomVelocity.z)};
        Particle p;
        p.position = origin;
        p.velocity = t.TransformDirection(local);
        // A lifetime of 2 with randomness 0.25 gives 1.5 to 2 seconds. The floor keeps it above
        // zero even at full randomness.
        p.lifetime = std::max(1e-3f, lifetime * (1.0f - Random::Range(0.0f, Mathf::Clamp01(lifetimeRandomness))));
        p.size = startSize;
        particles_.push_back(p);
    }
}

void ParticleEmitter::Simulate(float dt) {
    if (dt < 0) return;
    // Clamped at zero so that a long step stops a particle instead of reversing it: damping 3 over
    // 0.5 s would give -0.5.
    const float keep = std::max(0.0f, 1.0f - damping * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + acceleration * dt) * keep;
        p.position += p.velocity * dt;
        p.size = SizeAt(p);
    }
    // Dead particles are removed in place; order does not matter since blended quads are sorted.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (!emit || emissionRate <= 0) {
        spawnDebt_ = 0;
        return;
    }
    // The fraction carries over: rate 10 over 0.25 s owes 2.5, so two spawn and 0.5 waits. Spawns
    // refused by a full pool are not owed later.
    spawnDebt_ += emissionRate * dt;
    const int n = static_cast<int>(std::floor(spawnDebt_));
    spawnDebt_ -= static_cast<float>(n);
    Emit(n);
}

Color ParticleEmitter::ColorAt(const Particle& p) const {
    return Color::Lerp(startColor, endColor, p.lifetime > 0 ? p.age / p.lifetime : 1.0f);
}

float ParticleEmitter::SizeAt(const Particle& p) const {
    return Mathf::Lerp(startSize, endSize, p.lifetime > 0 ? p.age / p.lifetime : 1.0f);
}

}  // namespace rc
