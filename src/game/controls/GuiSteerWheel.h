// The on-screen steering wheel "SteerPad": turned around its centre by one finger, drawn rotated.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "game/controls/GuiWidget.h"

namespace rc {

class GUITexture;

class GuiSteerWheel : public GuiWidget {
public:
    // A finger this close to the centre (share of the zone's width) gives no usable angle.
    static constexpr float kCenterDeadShare = 0.1f;

    float maximumAngle = 200;
    float wheelFreeSpeed = 800;
    TexturePtr wheelTexture;
    // Degrees, positive turns right.
    float wheelAngle = 0;
    // GUI space (origin top-left).
    Rect wheelPosition;
    float wheelTempAngle = 0;
    Ref<GUITexture> myGui;
    Vector2 guiCenter;    // touch space
    Vector2 wheelCenter;  // GUI space
    float position = 0;
    bool Normalize = false;
    float touchZoneHDiv2 = 0, touchZoneWDiv2 = 0;
    Color colorAlpha{1, 1, 1, 0.8627451f};

    void StartMe();
    void UpdateMe(const Touch& touch);
    void ResetPad();
    void setActive(bool active);

    void Update() override;
    void OnGUI() override;

    // Unsigned angle in degrees between the screen's up direction and the centre-to-finger vector.
    float AngleFromUp(Vector2 p) const;

private:
    void isMoving(Vector2 p);
};

}  // namespace rc
