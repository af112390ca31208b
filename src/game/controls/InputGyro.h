// The tilt reader of the touch scheme: turns the accelerometer into a steering tilt of -1..1.
#pragma once

#include "engine/core/Component.h"

namespace rc {

class InputGyro : public Component {
public:
    float defaultRoll = 0;
    float pitch = 0;  // steering, -1..1
    float roll = 0;   // relative to the neutral roll, -1..1
    float pitchReal = 0;
    float rollReal = 0;
    float maxPitch = 35;
    float maxRoll = 20;

    void UpdateMe();
    void ResetRoll() { defaultRoll = rollReal; }
};

}  // namespace rc
