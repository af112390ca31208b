// Puts an overturned car back on its wheels once it has stopped being upright for a while.
#pragma once

#include "engine/core/Component.h"

namespace rc {

class FlipHelper : public Component {
public:
    static constexpr float kLift = 2.0f;

    float MaxFlippedTime = 1.5f;
    float m_LastTimeUp = 0;

    void Update() override;
};

}  // namespace rc
