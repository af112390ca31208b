// Marks a trigger volume where AI cars must slow down to a target speed.
#pragma once

#include "engine/core/Component.h"

namespace rc {

// Put it beside a trigger collider; an AI car entering the volume brakes towards targetSpeed.
class BrakeZone : public Component {
public:
    // km/h.
    float targetSpeed = 50;
};

}  // namespace rc
