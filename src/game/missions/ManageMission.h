// The mission manager on "Missions": free roam, markers, loading, win, loss, retry, abort, respawn and refuel.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class Write;

// So far this holds the step transitions that the car and its controls report into (win, loss,
// abort, continue); the markers, dialogs, spawning and refuel join it with the mission flow.
class ManageMission : public Component {
public:
    Ref<Write> myWrite;
    Vector3 lastPos;
    Quaternion lastRot = Quaternion::identity();

    void WinMission();
    void LostMission();
    void onClickWinEndMission();
    void onClickAbortMission();

    void Awake() override;
};

}  // namespace rc
