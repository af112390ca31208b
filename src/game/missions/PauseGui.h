// The pause dialog on "PauseBox": resume, respawn or abort, garage, controls and quality.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Texture2D.h"
#include "engine/ui/UI.h"

namespace rc {

class GameObject;
class ManageMission;
class Write;

class PauseGui : public Component {
public:
    Ref<GameObject> allControl;
    Ref<Write> myWrite;
    Ref<GameObject> popUpCanvas;
    // The pads that only one control scheme uses.
    Ref<GameObject> steerPad, rightPad;
    Ref<ui::Text> textQuality, textControl, textRespawn;
    Ref<ui::Image> imgCtrlButton, imgCtrlWheel, imgCtrlGyro;
    TexturePtr ctrlButton1, ctrlButton2, ctrlWheel1, ctrlWheel2, ctrlGyro1, ctrlGyro2;
    Ref<ui::Slider> sliderQuality;
    Ref<ManageMission> myMissions;
    // The quality manager's level (0, 0.5 or 1), when the scene has one.
    std::function<void(float)> setQuality;
    bool isShown = false;

    // Opens the dialog, or closes it when it is open; steps that own the screen refuse it.
    void askForPause();
    void onClick_Resume();
    void onClick_Retry();
    void onClick_Garage();
    void onClick_Home();
    void onClick_ControlGyro();
    void onClick_ControlButton();
    void onClick_ControlWheel();
    void onClick_Quality();
    void InitPauseDiag();

    void Start() override;

private:
    void SelectControl(int padMode);
};

}  // namespace rc
