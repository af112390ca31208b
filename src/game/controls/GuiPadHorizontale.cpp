/*
 * Ramps a steering value towards the finger's side in UpdateMe and brings it back to 0 in Update,
 * once ResetPad has made the pad idle.
 */
#include "game/controls/GuiPadHorizontale.h"

#include "engine/core/Time.h"
#include "engine/gui/GUITexture.h"

namespace rc {

void GuiPadHorizontale::StartMe() {
    myGui = GetComponent<GUITexture>();
    if (GUITexture* g = myGui.get()) touchZone = g->pixelInset;
    touchZoneWDiv2 = touchZone.width * 0.5f;
    touchZoneHDiv2 = touchZone.height * 0.5f;
    guiCenter = {touchZone.x + touchZoneWDiv2, touchZone.y + touchZoneHDiv2};
    position_x = position_y = targetPosition_x = targetPosition_y = 0;
    isActive = true;
}

void GuiPadHorizontale::UpdateMe(const Touch& touch) {
    if (!Track(touch)) return;
    targetPosition_x = Mathf::Sign(touch.position.x - guiCenter.x);
    // From 0 to full lock takes about 0.45 s, from one lock to the other twice that.
    position_x = Mathf::MoveTowards(position_x, targetPosition_x, kRampSpeed * Time::deltaTime);
}

void GuiPadHorizontale::ResetPad() {
    status = WidgetStatus::idle;
    lastFingerId = -1;
    targetPosition_x = targetPosition_y = 0;
}

void GuiPadHorizontale::Update() {
    // A released pad is not idle yet: without ResetPad the value would stay where it is.
    if (status != WidgetStatus::idle || Mathf::Approximately(position_x, 0)) return;
    position_x = Mathf::MoveTowards(position_x, 0, kReturnSpeed * Time::deltaTime);
}

}  // namespace rc
