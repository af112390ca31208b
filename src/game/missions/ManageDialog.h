// Switches the game world's dialog panels: one visible at a time under one canvas.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;

class ManageDialog : public Component {
public:
    // Scene data.
    Ref<GameObject> Canvas, PauseUI, WinUI, LostUI, LoadingMission;

    // yes: the canvas and that panel shown, the others hidden; no: the canvas and the others hidden.
    void showPause(bool yes) { Show(PauseUI, yes); }
    void showLoadingMission(bool yes) { Show(LoadingMission, yes); }
    void showWin(bool yes) { Show(WinUI, yes); }
    void showLost(bool yes) { Show(LostUI, yes); }

    // The dialogs find the switch on the object named "MissionDialogs".
    static ManageDialog* Find();

private:
    void Show(const Ref<GameObject>& panel, bool yes);
};

}  // namespace rc
