// The drive-to-a-meeting missions: an intro fly-over, a time limit, an optional damage gauge,
// an optional first stop before the end marker, and a no-hit volume that loses the mission.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/missions/EndMission.h"

namespace rc {

class CameraMove;
class CarPhysics;
class ManageMission;
class Write;

class MeetingMain : public Component, public MissionRating {
public:
    bool isFinnished = false;
    Ref<GameObject> CameraFirstPos, CameraFirstLook;
    Ref<GameObject> EndMission;
    std::string Msg1 =
        "Hello John, this is your bestfriend Bobby. Glad you moved to Miami City. Maybe I have a job for you. Join me "
        "at the Downtown Coffee.    Bye !";
    std::string Msg2 = "Go to the Coffee to join Bobby";
    float timeIntroMessage = 7;
    Ref<GameObject> CrashedSmokes;
    Ref<GameObject> IntroHide;
    bool StepIntro = true;
    Ref<GameObject> ForcePosHeli;
    bool Has2Step = false;
    Ref<GameObject> FirstBecon, SecondBeacon;
    Ref<GameObject> Beacon;
    Ref<GameObject> LookAtSecondStep;
    bool HighSpeed = false;
    float HighSpeedValue = 300;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    void MissionOK();
    void missionFailed(std::string_view msg);
    void GetCarDamage();
    void FistStepOk();
    void RetournCar();
    void IntroMessage();
    void StartCameraIntro();
    Routine timerToHide();
    void RateMission() override { MissionOK(); }

    float timeLeft() const { return mytime; }

private:
    void EndIntro();
    bool WithGauge() const;

    float mytime = 0;
    Ref<Write> myWrite;
    Ref<GameObject> myPlayer;
    Ref<ManageMission> manageMission;
    float count = 0;
    Ref<CameraMove> myCameraMove;
    float lastMaxRealSpeed = 0;
    bool raised_ = false;
    Ref<CarPhysics> subscribed_;
    int subscription_ = 0;
};

// The first stop of a two-stage meeting: the player must come almost to rest inside it.
class MeetingFirst : public Component {
public:
    bool isOk = false;
    void Start() override;
    void OnTriggerStay(Collider& other) override;

private:
    Ref<CarPhysics> myCar;
    Ref<MeetingMain> myMission;
};

// A person the player must not drive into.
class HitMan : public Component {
public:
    Ref<MeetingMain> mission;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace rc
