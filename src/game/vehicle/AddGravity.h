// Makes a body fall harder than normal gravity alone, so that light props and jumps do not float.
#pragma once

#include "engine/core/Component.h"

namespace rc {

class AddGravity : public Component {
public:
    static constexpr float kExtra = 8.0f;  // m/s^2, on top of gravity

    void FixedUpdate() override;
};

}  // namespace rc
