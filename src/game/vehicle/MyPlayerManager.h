// The root component of the player's car: wires it into the scene, picks the control scheme, holds
// the controls back at scene start and handles the Back key and application pause.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class CarPhysics;
class InputClavier;
class InputTactil;
class PauseGui;
class PlayerMove;

class MyPlayerManager : public Component {
public:
    // How long the controls stay hidden after the first frame.
    static constexpr float kStartWait = 1.0f;

    Ref<InputClavier> inClavier;
    Ref<InputTactil> inTactil;
    Ref<PlayerMove> playerMove;
    Ref<CarPhysics> carPhysics;
    Ref<PauseGui> pauseMenu;
    float wait2sec = 0;
    bool mustWait = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    // Whether this run drives with the touch scheme (an Android device) or the keyboard.
    static bool UsesTouch();
};

}  // namespace rc
