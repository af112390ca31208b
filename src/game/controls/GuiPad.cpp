/*
 * Turns the finger followed by Track into a position, in raw pixels or relative to the zone's
 * centre, which keeps its last value until ResetPad.
 */
#include "game/controls/GuiPad.h"

#include "engine/gui/GUITexture.h"

namespace rc {

void GuiPad::StartMe() {
    myGui = GetComponent<GUITexture>();
    if (GUITexture* g = myGui.get()) touchZone = g->pixelInset;
    touchZoneWDiv2 = touchZone.width * 0.5f;
    touchZoneHDiv2 = touchZone.height * 0.5f;
    guiCenter = {touchZone.x + touchZoneWDiv2, touchZone.y + touchZoneHDiv2};
    isActive = true;
}

void GuiPad::UpdateMe(const Touch& touch) {
    if (!Track(touch)) return;
    const Vector2 p = touch.position;
    if (Normalize) {
        // With the centre at 300 and a half width of 100, x 350 gives 0.5 and x 450 is clamped to
        // 1. An empty zone gives 0 rather than a division by zero.
        position_x = touchZoneWDiv2 > 0 ? Mathf::Clamp((p.x - guiCenter.x) / touchZoneWDiv2, -1.0f, 1.0f) : 0.0f;
        position_y = touchZoneHDiv2 > 0 ? Mathf::Clamp((p.y - guiCenter.y) / touchZoneHDiv2, -1.0f, 1.0f) : 0.0f;
    } else {
        position_x = p.x;
        position_y = p.y;
    }
}

void GuiPad::ResetPad() {
    status = WidgetStatus::idle;
    lastFingerId = -1;
    position_x = position_y = 0;
}

}  // namespace rc
