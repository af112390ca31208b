// The boss-driver mission: a speed limit that follows the town boundary, speeding and hits as
// violations with a cool-down between them, the loss at too many and the rating by their count.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/missions/EndMission.h"

namespace rc {

class CarPhysics;
class ManageMission;
class Write;

class DriverMain : public Component, public MissionRating {
public:
    bool isFinnished = false;
    float TimeViolation = 3;  // s
    int MaxViolation = 8;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    void MissionOK();
    void missionFailed();
    void GetCarDamage();
    void RateMission() override { MissionOK(); }

    float speedLimit() const { return currentmaxspeedM; }

private:
    void PlaySound();

    Ref<Write> myWrite;
    Ref<ManageMission> manageMission;
    Ref<CarPhysics> myCar;
    float waitBeforeNextViolation = 0;
    float currentmaxspeedM = 90;  // km/h
    Ref<CarPhysics> subscribed_;
    int subscription_ = 0;
};

}  // namespace rc
