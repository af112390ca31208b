// The keyboard-and-mouse scheme: the engine's axes drive, a mouse drag looks around, a click opens the map.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class GuiButton;
class GuiButtonRect;
class GuiPad;
class PlayerMove;

class InputClavier : public Component {
public:
    float previousX = 0, previousY = 0;
    float demiTourOldY = 0, demiTourOldX = 0;
    bool leftClick = false;
    // Degrees of view rotation per pixel of drag.
    float TOUCH_SCALE_FACTOR = 0.2f;
    Ref<GuiPad> padCenterPad;  // "CenterPad"
    Ref<GuiButton> buttonCamera;
    Ref<GuiButtonRect> buttonMap;  // "MapButton"
    bool goingMap = false;

    // Right-stick look-around speed at full deflection.
    static constexpr float kStickDegreesPerSecond = 120.0f;

    void StartMe();
    void UpdateMe(PlayerMove& move);

private:
    void DesktopShortcuts(PlayerMove& move, Vector2 mouse);
    Vector2 lookPrevious_;
    bool stickLooking_ = false;
};

}  // namespace rc
