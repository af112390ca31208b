// The race against AI cars round a chain of gates: the player's live position, laps, the final
// position that rates the race, and the loss when every opponent finished first.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class AICarController;
class AudioSource;
class CheckWarn;
class ManageMission;
class Write;

class RaceCheckpoint : public Component {
public:
    Ref<CheckWarn> firstCheck;
    std::vector<Ref<AICarController>> AIcars;
    Ref<GameObject> ForcePosHeli;
    Ref<GameObject> HideDecor;  // removed 5 s after the race starts

    void Awake() override;
    void Start() override;
    void Update() override;

    void validCheckPoint();
    void missionFailed();

    CheckWarn* current() const { return currentCheck.get(); }

private:
    Ref<CheckWarn> currentCheck;
    Ref<Write> myWrite;
    Ref<GameObject> myPlayer;
    Ref<AudioSource> myAudioOk;
    Ref<ManageMission> manageMission;
    bool destroyOnce = false;
    bool win = false;
};

// A list of AI cars, kept for content that groups the opponents.
struct RacePosition {
    std::vector<Ref<AICarController>> listAiCar;
};

}  // namespace rc
