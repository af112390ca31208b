/*
 * Sets position_y to 1 or -1 by the finger's side of PositionY0, with no ramp, and keeps it until
 * ResetPad.
 */
#include "game/controls/GuiPadVertical.h"

#include "engine/gui/GUITexture.h"

namespace rc {

void GuiPadVertical::StartMe() {
    myGui = GetComponent<GUITexture>();
    if (GUITexture* g = myGui.get()) touchZone = g->pixelInset;
    // A zone 200 high from y 100 splits at 170: 170 itself is forward, 169 reverse.
    PositionY0 = touchZone.y + kReverseShare * touchZone.height;
    position_x = position_y = targetPosition_x = targetPosition_y = 0;
    isActive = true;
}

void GuiPadVertical::UpdateMe(const Touch& touch) {
    if (!Track(touch)) return;
    position_y = targetPosition_y = touch.position.y >= PositionY0 ? 1.0f : -1.0f;
}

void GuiPadVertical::ResetPad() {
    status = WidgetStatus::idle;
    lastFingerId = -1;
    position_x = position_y = targetPosition_x = targetPosition_y = 0;
}

}  // namespace rc
