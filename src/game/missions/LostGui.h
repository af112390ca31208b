// The lost dialog: retry or respawn, abort, home; the failure reason goes on the HUD.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace rc {

class AudioSource;
class GameObject;
class Write;

class LostGui : public Component {
public:
    Ref<ui::Text> myRetry;
    Ref<GameObject> myBTAbortMission;
    Ref<Write> myWrite;
    Ref<AudioSource> sound;

    // yes: the dialog 1 s later; no: hidden.
    void showLost(bool yes);
    void ShowLostDialog();
    void onClick_Home();

    void Start() override;
};

}  // namespace rc
