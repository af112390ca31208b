/*
 * Shifts a button's touch zone by its transform's position and leaves each touch sample to Track.
 */
#include "game/controls/GuiButton.h"

#include "engine/core/Application.h"
#include "engine/gui/GUITexture.h"

namespace rc {

void GuiButton::StartMe() {
    myGui = GetComponent<GUITexture>();
    if (GUITexture* g = myGui.get()) {
        const Vector3 viewport = transform()->position();
        touchZone = g->pixelInset;
        // The position is a share of the screen: x 0.5 on a 1280 wide screen moves the zone 640
        // pixels.
        touchZone.x += viewport.x * static_cast<float>(Screen::width);
        touchZone.y += viewport.y * static_cast<float>(Screen::height);
    }
}

void GuiButton::UpdateMe(const Touch& touch) { Track(touch); }

void GuiButton::ResetButton() {
    status = WidgetStatus::idle;
    lastFingerId = -1;
}

}  // namespace rc
