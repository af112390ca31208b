// A button over a plain screen rectangle, with no picture of its own: the minimap button "MapButton".
#pragma once

#include "game/controls/GuiWidget.h"

namespace rc {

class GuiButtonRect : public GuiWidget {
public:
    // Screen pixels, origin bottom-left; given by ManageGUI.
    Rect myRect;

    GuiButtonRect() { isActive = true; }
    void StartMe() { touchZone = myRect; }
    void UpdateMe(const Touch& touch) { Track(touch); }
    void ResetButton() {
        status = WidgetStatus::idle;
        lastFingerId = -1;
    }
};

}  // namespace rc
