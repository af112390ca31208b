// The look-around zone "CenterPad": reports where the finger is, raw or relative to the zone's centre.
#pragma once

#include "engine/core/Object.h"
#include "game/controls/GuiWidget.h"

namespace rc {

class GUITexture;

class GuiPad : public GuiWidget {
public:
    Ref<GUITexture> myGui;
    Vector2 guiCenter;
    float position_x = 0, position_y = 0;
    // Output in -1..1 of the half sizes instead of raw pixels.
    bool Normalize = false;
    float touchZoneHDiv2 = 0, touchZoneWDiv2 = 0;

    void StartMe();
    void UpdateMe(const Touch& touch);
    void ResetPad();
};

}  // namespace rc
