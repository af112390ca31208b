// The obstacle course: an intro fly-over, stars to collect inside the building, the fall sensors
// that lose it, and the rating by stars collected when the end marker is reached.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/missions/EndMission.h"

namespace rc {

class CameraMove;
class ManageMission;
class Write;

class ParcoursMain : public Component, public MissionRating {
public:
    Ref<GameObject> ActiveThisone;
    Ref<GameObject> CameraFirstPos, CameraFirstLook;
    bool StepIntro = true;
    Ref<GameObject> EndMission;

    void Awake() override;
    void Start() override;
    void Update() override;

    void getStar();
    void MissionOK();
    void missionFailed();
    void IntroMessage();
    void StartCameraIntro();
    void RateMission() override { MissionOK(); }

private:
    Ref<Write> myWrite;
    Ref<CameraMove> myCameraMove;
    float count = 0;
    Ref<ManageMission> manageMission;
};

// A star of the course, under the controller's object.
class ParcoursStar : public Component {
public:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Ref<ParcoursMain> myWaterLand;
};

// A volume below the course: falling into it breaks the car.
class FallTrigger : public Component {
public:
    Ref<ParcoursMain> mission;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace rc
