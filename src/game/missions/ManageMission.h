// The mission manager on "Missions": free roam, markers, loading, win, loss, retry, abort, respawn and refuel.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class AudioSource;
class CarPopup;
class GameObject;
class LoadingMissionGui;
class LostGui;
class MapGui;
class StarsMain;
class StartMission;
class WinGui;
class Write;

// Owns the global step and the mission step while the game world runs: every screen and the car
// report into it, and it alone moves the game from one step to the next.
class ManageMission : public Component {
public:
    // Scene data.
    Color StarOn{1, 0.85f, 0.1f, 1};
    Color StarOff{0.3f, 0.3f, 0.3f, 1};
    Ref<StartMission> TutorialMission;
    bool DirectLaunch = false;
    Ref<StartMission> TestMission;
    bool DontSpawnMission = false;
    bool DontSpawnCarPos = false;
    bool DirectWin = false;
    bool DirectLost = false;
    bool forceTutorial = false;
    Ref<CarPopup> carPop;

    std::vector<Ref<StartMission>> allMission;
    Ref<LoadingMissionGui> myLoadingMissionGui;
    Ref<WinGui> myWinGui;
    Ref<LostGui> myLostGui;
    Ref<StartMission> currentMissionStart;
    Quaternion lastRot = Quaternion::identity();
    Vector3 lastPos;
    Ref<Write> myWrite;
    Ref<MapGui> myMap;
    Ref<StarsMain> starsMain;
    // Saved stars of each mission, by catalogue position.
    std::vector<int> tabStar;
    Ref<GameObject> TrafficCars;
    float old_speed = 0;

    void PreLaunchMission(StartMission* marker);
    void LaunchLoadingMission();
    void onClickLaunchMission();
    void SetupMission(bool setup);
    void ActiveAllMissions(bool yes);
    void SetStarTab();
    void WinMission();
    void LostMission();
    void onClickWinEndMission();
    void onClickRetryMission();
    void onClickLostEndRetry();
    void onClickLostEndAbort();
    void onClickAbortMission();
    void RetryMission();
    void ClearMission();
    // spawn null: the marker nearest to the car; spawnLastPos: where the last marker was entered.
    void SpawnCar(StartMission* spawn, bool spawnLastPos);
    void LoadingRefuel();
    void LoadingFuelStart();
    void onClickLoadingRefuelEnd();

    // Name of the running mission's content object: "M" + Id + "-prefab".
    std::string MissionObjectName() const;

    void Awake() override;
    void Start() override;

private:
    void Select(StartMission* marker);
    void FindReferences();
};

}  // namespace rc
