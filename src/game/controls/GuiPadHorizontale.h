// The steering pad "RightPad": left or right half, with a value that ramps in while held and decays after release.
#pragma once

#include "engine/core/Object.h"
#include "game/controls/GuiWidget.h"

namespace rc {

class GUITexture;

// Buttons give no magnitude, so the ramp stands in for how far a wheel would be turned: a tap
// corrects a little, a held finger reaches full lock in under half a second.
class GuiPadHorizontale : public GuiWidget {
public:
    static constexpr float kRampSpeed = 2.2f;    // per second, while held
    static constexpr float kReturnSpeed = 8.0f;  // per second, once idle

    Ref<GUITexture> myGui;
    Vector2 guiCenter;
    float position_x = 0, position_y = 0;
    float targetPosition_x = 0, targetPosition_y = 0;
    float touchZoneHDiv2 = 0, touchZoneWDiv2 = 0;

    void StartMe();
    void UpdateMe(const Touch& touch);
    // Leaves position_x to decay in Update.
    void ResetPad();

    void Update() override;
};

}  // namespace rc
