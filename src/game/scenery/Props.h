// Props that react to the car or tidy themselves away, and the render-queue override.
#pragma once

#include <vector>

#include "engine/core/Component.h"

namespace rc {

// Overrides the render queue of its renderer's material (the first entry; one material each here).
class SetRenderQueue : public Component {
public:
    std::vector<int> m_queues;
    void Awake() override;
};

// Removes its object `timeDestroy` seconds after it is created (debris, splashes).
class DestroyTime : public Component {
public:
    float timeDestroy = 3;
    void Awake() override;
};

// A kinematic prop that becomes a free body when the player's car touches it.
class BeginKine : public Component {
public:
    void OnCollisionEnter(const Collision& collision) override;
};

// A loose prop with no body: the player's car knocks it over (a body is added) and it is gone 3 s later.
class AddRigidbody : public Component {
public:
    float Masse = 100;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace rc
