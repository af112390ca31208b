/*
 * Adds up one finger's small turns around the centre into wheelAngle and gives it out as position,
 * a share of maximumAngle. UpdateMe takes the finger and isMoving adds each turn; after ResetPad,
 * Update runs the angle back to 0 while OnGUI goes on drawing it. StartMe has to come first, since
 * it sets the zone and both centres.
 */
#include "game/controls/GuiSteerWheel.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUITexture.h"

namespace rc {

void GuiSteerWheel::StartMe() {
    isActive = true;
    myGui = GetComponent<GUITexture>();
    GUITexture* g = myGui.get();
    if (g) touchZone = g->pixelInset;
    touchZoneWDiv2 = touchZone.width * 0.5f;
    touchZoneHDiv2 = touchZone.height * 0.5f;
    const float h = static_cast<float>(Screen::height);
    guiCenter = {touchZone.x + touchZoneWDiv2, touchZone.y + touchZoneHDiv2};
    // GUI space counts y from the top: on a 720 high screen a centre at touch y 100 lies at 620.
    wheelCenter = {touchZone.x + touchZoneWDiv2, h - touchZone.y - touchZoneHDiv2};
    wheelPosition = {touchZone.x, h - touchZone.y - touchZone.height, touchZone.width, touchZone.height};
    wheelAngle = 0;
    if (g) {
        wheelTexture = g->texture;
        // The wheel draws itself, turned.
        g->setEnabled(false);
    }
}

float GuiSteerWheel::AngleFromUp(Vector2 p) const {
    const Vector2 v = p - guiCenter;
    const float m = v.magnitude();
    // The centre itself has no direction, and dividing by m would fail there.
    if (m < 1e-6f) return 0;
    return std::acos(Mathf::Clamp(v.y / m, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

void GuiSteerWheel::UpdateMe(const Touch& touch) {
    if (!isActive) return;
    if (touch.phase == TouchPhase::Began && touchZone.Contains(touch.position)) {
        status = WidgetStatus::pressed;
        lastFingerId = touch.fingerId;
        // Only the starting angle is noted, so the wheel does not jump to the finger when taken.
        wheelTempAngle = AngleFromUp(touch.position);
    } else {
        if (lastFingerId < 0 || touch.fingerId != lastFingerId) return;
        switch (touch.phase) {
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                status = WidgetStatus::held;
                isMoving(touch.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: status = WidgetStatus::released; break;
            case TouchPhase::Began: return;
        }
    }
    position = maximumAngle != 0 ? wheelAngle / maximumAngle : 0;
}

void GuiSteerWheel::isMoving(Vector2 p) {
    const float a = AngleFromUp(p);
    if ((p - guiCenter).magnitude() >= kCenterDeadShare * touchZone.width) {
        // The angle has no sign: a clockwise move raises it right of the centre and lowers it on
        // the left. Going from 30 to 40 on the right or from 40 to 30 on the left both add 10.
        const float d = a - wheelTempAngle;
        wheelAngle += p.x > guiCenter.x ? d : -d;
        wheelAngle = Mathf::Clamp(wheelAngle, -maximumAngle, maximumAngle);
    }
    // Noted near the centre too, or the first move out of there would add the whole angle swept
    // inside at once.
    wheelTempAngle = a;
}

void GuiSteerWheel::ResetPad() {
    status = WidgetStatus::idle;
    lastFingerId = -1;
    // The output drops to 0 at once; wheelAngle is left for Update to unwind.
    position = 0;
}

void GuiSteerWheel::setActive(bool active) {
    isActive = active;
    if (!active) ResetPad();
}

void GuiSteerWheel::Update() {
    if (status != WidgetStatus::idle || Mathf::Approximately(wheelAngle, 0)) return;
    wheelAngle = Mathf::MoveTowards(wheelAngle, 0, wheelFreeSpeed * Time::deltaTime);
}

void GuiSteerWheel::OnGUI() {
    if (!wheelTexture) return;
    const Matrix4x4 saved = GUI::matrix;
    GUIUtility::RotateAroundPivot(wheelAngle, wheelCenter);
    GUI::color = colorAlpha;
    GUI::DrawTexture(wheelPosition, wheelTexture);
    GUI::matrix = saved;
}

}  // namespace rc
