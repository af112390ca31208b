// CPU-simulated particles for smoke, dust, spray and exhaust, drawn as camera-facing quads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Registry.h"

namespace rc {

class ParticleEmitter : public Component, public Registered<ParticleEmitter> {
public:
    struct Particle {
        Vector3 position;  // world space
        Vector3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 1;
    };

    bool emit = true;
    float emissionRate = 10.0f;  // particles per second while `emit`
    float lifetime = 2.0f;       // seconds
    float lifetimeRandomness = 0.0f;  // up to this fraction shorter, at random
    float startSize = 0.4f, endSize = 1.2f;
    Color startColor{0.8f, 0.8f, 0.8f, 0.6f};
    Color endColor{0.8f, 0.8f, 0.8f, 0.0f};
    Vector3 velocity{0, 1, 0};        // in the emitter's local space
    Vector3 randomVelocity{0.3f, 0.3f, 0.3f};  // ± per axis, local space
    Vector3 acceleration{0, 0, 0};    // world space (gravity on spray, lift on smoke)
    float damping = 0.0f;             // fraction of speed lost per second
    int maxParticles = 256;
    BlendMode blendMode = BlendMode::AlphaBlend;

    // Spawns `count` particles now, at the emitter's position (no more than maxParticles alive).
    void Emit(int count);
    // Ages, moves and removes the particles, then spawns what the rate asks for.
    void Simulate(float dt);
    void Clear();

    std::span<const Particle> particles() const { return particles_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    Color ColorAt(const Particle& p) const;
    float SizeAt(const Particle& p) const;

    void Update() override;
    void OnEnable() override { Register(); }
    void OnDisable() override { Unregister(); }

private:
    std::vector<Particle> particles_;
    float spawnDebt_ = 0;
};

}  // namespace rc
