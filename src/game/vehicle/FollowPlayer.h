// An effect (particles and a sound) that rides just ahead of the player's car while enabled.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace rc {

class FollowPlayer : public Component {
public:
    static constexpr float kAhead = 1.0f;

    // Whether the particles are being emitted; the renderer's particle system follows it.
    bool emitting = false;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    Ref<GameObject> player_;
};

}  // namespace rc
