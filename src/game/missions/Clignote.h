// A blinking material on end-of-mission and checkpoint markers.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class Renderer;

class Clignote : public Component {
public:
    static constexpr float kOnTime = 1.0f, kOffTime = 0.6f;

    // Each blink step checks this flag and ends the chain when it is false; setWarning also
    // restarts the chain or restores white.
    bool isWarning = true;
    Color colorWarn{1, 0.2f, 0.1f, 1};
    // When left empty, it is filled at Start from the renderer on the same object.
    Ref<Renderer> allRenderer;
    bool trigger = false;

    void setWarning(bool on);
    void Start() override;

private:
    void BlinkOn();
    void BlinkOff();
};

}  // namespace rc
