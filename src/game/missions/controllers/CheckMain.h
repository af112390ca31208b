// The slalom against the clock: gates in order, the clock stopped at the last one, cones and
// border spoiling the third star, and the high-speed variant that earns it back at 200 km/h.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class AudioSource;
class CheckWarn;
class Clignote;
class Write;

class CheckMain : public Component {
public:
    Ref<CheckWarn> firstCheck;
    std::string MsgEnd = "Good, you are hired !!";
    std::string MsgBegin =
        "This is time to test your dexterity ! Go through the checkpoints. If you are good, you will be hired !";
    bool HighSpeed = false;
    Ref<GameObject> ForcePosHeli;
    Ref<AudioSource> audioStar;
    bool passFirstCheck = false;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;

    void validCheckPoint();
    void TouchCone();
    void getStar();
    void ReachSpeed();
    // Rates by the count of stars and touches; the game's own slalom is rated at the last gate.
    void MissionOK();

    float time() const { return mytime; }
    bool finished() const { return isFinnished; }
    CheckWarn* current() const { return currentCheck.get(); }

private:
    Ref<CheckWarn> currentCheck;
    Ref<Clignote> myWarn;
    float mytime = 0;
    Ref<Write> myWrite;
    bool isFinnished = false;
    bool isTouchCone = false;
    bool isCheckpointMainMission = true;
    bool isReach200 = false;
    float lastMaxRealSpeed = 0;
    bool raised = false;
};

// A collectable star of the slalom, under the controller's object.
class CheckStar : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Ref<CheckMain> myMission;
};

// A cone: each touch while driving spoils the third star.
class ConeTouched : public Component {
public:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Ref<CheckMain> myCheckmain;
};

// The grass border of the courses where leaving the track counts like a cone.
class GrassTouched : public Component {
public:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Ref<CheckMain> myCheckmain;
};

}  // namespace rc
