// The throttle pad "LeftPad": a two-zone switch, forward in the upper part and reverse in the lower part.
#pragma once

#include "engine/core/Object.h"
#include "game/controls/GuiWidget.h"

namespace rc {

class GUITexture;

class GuiPadVertical : public GuiWidget {
public:
    // Share of the zone's height, from the bottom, that reverses.
    static constexpr float kReverseShare = 0.35f;

    Ref<GUITexture> myGui;
    float position_x = 0, position_y = 0;
    float targetPosition_x = 0, targetPosition_y = 0;
    float PositionY0 = 0;

    void StartMe();
    void UpdateMe(const Touch& touch);
    void ResetPad();
};

}  // namespace rc
