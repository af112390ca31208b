// The brake button "BreakButton" (and any other overlay-texture button): pressed, held, released.
#pragma once

#include "engine/core/Object.h"
#include "game/controls/GuiWidget.h"

namespace rc {

class GUITexture;

class GuiButton : public GuiWidget {
public:
    Ref<GUITexture> myGui;

    GuiButton() { isActive = true; }
    void StartMe();
    void UpdateMe(const Touch& touch);
    void ResetButton();
};

}  // namespace rc
