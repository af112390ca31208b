// The touch scheme: feeds every touch to the on-screen widgets and turns their states into driving commands.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class GuiButton;
class GuiButtonRect;
class GuiPad;
class GuiPadHorizontale;
class GuiPadVertical;
class GuiSteerWheel;
class InputGyro;
class PlayerMove;

class InputTactil : public Component {
public:
    Ref<GuiPadVertical> padLeftPad;      // "LeftPad"
    Ref<GuiPadHorizontale> padRightPad;  // "RightPad"
    Ref<GuiSteerWheel> padSteerPad;      // "SteerPad"
    Ref<GuiButtonRect> buttonMap;        // "MapButton"
    Ref<GuiPad> padCenterPad;            // "CenterPad"
    Ref<GuiButton> buttonBreak;          // "BreakButton"
    float demiTourOldY = 0, demiTourOldX = 0;
    float previousX = 0, previousY = 0;
    // Degrees of view rotation per unit of drag.
    float TOUCH_SCALE_FACTOR = 0.2f;
    Ref<GuiButton> buttonAction;
    Ref<InputGyro> inGyro;
    bool MapActive = false;

    void StartMe();
    void UpdateMe(PlayerMove& move);
};

}  // namespace rc
