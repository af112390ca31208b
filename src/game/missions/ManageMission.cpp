/*
 * Moves the game between free roam, loading, mission, win, loss and refuel by setting Config::Step
 * and Config::MissionStep together with the car, controls, markers and dialogs. A mission passes
 * through PreLaunchMission, LaunchLoadingMission and onClickLaunchMission, then WinMission or
 * LostMission, after which a dialog button picks the way out. Select sets currentMissionStart;
 * SetupMission and ClearMission read it to apply and undo the mission's changes, so it must not
 * change between the two. The mission's content object is not stored but found again by its name.
 */
#include "game/missions/ManageMission.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/core/Utils.h"
#include "game/missions/CarPopup.h"
#include "game/missions/LoadingMissionGui.h"
#include "game/missions/LostGui.h"
#include "game/missions/MapGui.h"
#include "game/missions/MissionCar.h"
#include "game/missions/MissionServices.h"
#include "game/missions/StarsMain.h"
#include "game/missions/StartMission.h"
#include "game/missions/WinGui.h"
#include "game/missions/Write.h"

namespace rc {

namespace {

// Changes the controls object and the showGUI flag together, so that the two agree after each step
// change.
void ShowControls(bool show) {
    if (GameObject* controls = Config::AllControl.get()) controls->SetActive(show);
    Config::showGUI = show;
}

template <class T>
Ref<T> FindOn(const char* objectName) {
    GameObject* obj = GameObject::Find(objectName);
    return obj ? Ref<T>(obj->GetComponent<T>()) : Ref<T>();
}

// A marker's placement point, or the marker itself when the scene gave none.
const Transform& PointOf(const StartMission& m, const Ref<GameObject>& point) {
    if (const GameObject* p = point.get()) return p->transform();
    return *m.transform();
}

// Tries the normal lookup first, then scans the runtime's objects. The scan accepts only objects
// without a parent that are not already waiting to be destroyed, so content from an earlier run is
// not picked a second time.
GameObject* FindAnyNamed(const std::string& name) {
    if (GameObject* obj = GameObject::Find(name)) return obj;
    // The content may have hidden its own root.
    if (Runtime* rt = Runtime::Current())
        for (GameObject* obj : rt->objects())
            if (!obj->destroyPending() && obj->name() == name && !obj->transform().parent()) return obj;
    return nullptr;
}

}  // namespace

// Looks up all six by object name and overwrites the earlier refs. A name that is not found gives
// an empty ref, which is why the methods below test each one before use.
void ManageMission::FindReferences() {
    myLoadingMissionGui = FindOn<LoadingMissionGui>("LoadingMissionBox");
    myWinGui = FindOn<WinGui>("WinBox");
    myLostGui = FindOn<LostGui>("LostBox");
    myWrite = FindOn<Write>("Main Camera");
    myMap = FindOn<MapGui>("MapButton");
    starsMain = FindOn<StarsMain>("MainStars");
}

void ManageMission::Awake() {
    if (forceTutorial) Config::missionTutorial = true;
    FindReferences();
    allMission.clear();
    std::vector<StartMission*> markers;
    GetComponentsInChildren(markers, true);
    for (StartMission* m : markers) allMission.emplace_back(m);
    tabStar.assign(Config::AllMissions.size(), 0);
    SetStarTab();
    if (MissionServices::OnImpression) MissionServices::OnImpression(0, 1, 0);
}

void ManageMission::Start() {
    TrafficCars = GameObject::Find("TrafficCarsContainer");
    // Dialogs created after this object are found now.
    if (!myLoadingMissionGui || !myWinGui || !myLostGui || !myWrite || !myMap || !starsMain) FindReferences();
    // DirectLaunch and the tutorial skip PreLaunchMission and the loading dialog: they select a
    // marker and act as if the go button had been pressed. DirectWin and DirectLost then end the
    // test mission 5 s later.
    if (DirectLaunch) {
        if (StartMission* test = TestMission.get()) {
            Select(test);
            if (DirectWin) Invoke([this] { WinMission(); }, 5.0f);
            if (DirectLost) Invoke([this] { LostMission(); }, 5.0f);
            onClickLaunchMission();
        }
    } else if (Config::missionTutorial) {
        if (StartMission* tuto = TutorialMission.get()) {
            Select(tuto);
            onClickLaunchMission();
        }
    } else if (!DontSpawnCarPos && !DontSpawnMission) {
        // Null and false mean the marker nearest to where the scene put the car.
        SpawnCar(nullptr, false);
    }
}

// Keeps the marker, the catalogue entry and the mission number in step. A position at or past the
// end of the catalogue leaves currentMISSION null, which the loading dialog checks for.
void ManageMission::Select(StartMission* marker) {
    currentMissionStart = marker;
    const int pos = Utils::MissionGetPosFromId(marker->ID);
    Config::currentMISSION = pos < static_cast<int>(Config::AllMissions.size())
                                 ? Config::AllMissions[static_cast<size_t>(pos)].get()
                                 : nullptr;
    Config::nbMission = marker->nbMission;
}

std::string ManageMission::MissionObjectName() const {
    const StartMission* m = currentMissionStart.get();
    return m ? "M" + std::to_string(m->ID) + "-prefab" : std::string();
}

// Reloads the saved stars in catalogue order; a mission with no saved value counts as 0.
void ManageMission::SetStarTab() {
    tabStar.resize(Config::AllMissions.size(), 0);
    int sum = 0;
    for (size_t i = 0; i < Config::AllMissions.size(); ++i) {
        tabStar[i] = PlayerPrefs::GetInt("mission_" + std::to_string(Config::AllMissions[i]->Id), 0);
        sum += tabStar[i];
    }
    // The flag is only raised here: a sum below 60 does not clear it.
    if (sum >= 60) Config::allMissionsCompleted = true;
}

void ManageMission::ActiveAllMissions(bool yes) {
    // Read again before the markers return, so stars saved by the mission just ended reach
    // tabStar, from which the map draws them.
    if (yes) SetStarTab();
    for (const Ref<StartMission>& m : allMission)
        if (StartMission* marker = m.get()) marker->gameObject()->SetActive(yes);
    if (StarsMain* s = starsMain.get()) s->ActiveAllStars(yes);
}

// Entry into a mission from its marker. Controls go and both steps switch to loading at once,
// while the dialog follows 1.5 s later through LaunchLoadingMission; an abort in between cancels
// that call.
void ManageMission::PreLaunchMission(StartMission* marker) {
    MissionCar::SetDrag(0.5f);
    ShowControls(false);
    Config::MissionStep = Config::mstepLoading;
    Config::Step = Config::stepLoadingMission;
    if (AudioSource* a = GetComponent<AudioSource>()) a->Play();
    Select(marker);
    MissionCar::ResetInputs(false);
    Invoke([this] { LaunchLoadingMission(); }, 1.5f);
    if (GameObject* car = MissionCar::Object()) {
        lastRot = car->transform().rotation();
        lastPos = car->transform().position();
    }
}

void ManageMission::LaunchLoadingMission() {
    MissionCar::ResetPhysics();
    if (GameObject* car = MissionCar::Object()) {
        // The car may have moved during the 1.5 s wait, so the pose taken in PreLaunchMission is
        // replaced.
        lastRot = car->transform().rotation();
        lastPos = car->transform().position();
    }
    if (LoadingMissionGui* d = myLoadingMissionGui.get()) d->showLoadingMission(true, LoadingMissionGui::typeMission);
    if (Write* w = myWrite.get()) w->Clear();
}

// Starts the selected mission: car on its start point, dialog closed, markers hidden, content
// created, then the marker's own settings applied. It relies on Select having run; without a
// marker the steps still change, but the car stays put and no content is made.
void ManageMission::onClickLaunchMission() {
    services::LogScreen("Mission " + std::to_string(Config::nbMission));
    StartMission* marker = currentMissionStart.get();
    if (marker) {
        const Transform& p = PointOf(*marker, marker->SpawnStart);
        MissionCar::SetPose(p.position(), p.rotation());
    }
    if (LoadingMissionGui* d = myLoadingMissionGui.get()) d->showLoadingMission(false, LoadingMissionGui::typeMission);
    ActiveAllMissions(false);
    Config::Step = Config::stepInGameButNotReady;
    Config::MissionStep = Config::mstepInGame;
    ShowControls(true);
    if (!DirectLaunch && marker) {
        const std::string name = MissionObjectName();
        // The instance is given the name ClearMission searches for; without it the content would
        // stay in the world after the mission. If no template loads, the mission runs with no
        // content of its own.
        if (const ObjectTemplate* tmpl = Resources::Load("mission/" + name))
            if (GameObject* content = Instantiate(*tmpl)) content->setName(name);
    }
    SetupMission(true);
    if (MapGui* map = myMap.get()) map->isActive = false;
    services::LoadInterstitial(false, false);
}

// Applies the marker's settings with true and undoes them with false. The calls must alternate: a
// second true in a row would store the mission's speed as old_speed, and the car's own limit would
// be lost. RetryMission keeps to this by clearing before it loads again.
void ManageMission::SetupMission(bool setup) {
    StartMission* m = currentMissionStart.get();
    if (!m) return;
    GameObject* traffic = TrafficCars.get();
    if (setup) {
        old_speed = MissionCar::GetMaxspeed();
        if (traffic) traffic->SetActive(!m->DisableTrafficCar);
        for (const Ref<GameObject>& o : m->HideObject_M)
            if (GameObject* g = o.get()) g->SetActive(false);
        // Zero means the marker sets no value, both here and for the camera angle. The undo below
        // tests the same fields, so it touches only what was set.
        if (m->Speed_M != 0) MissionCar::SetMaxspeed(m->Speed_M);
        if (m->CamAngleY != 0) MissionCar::SetCameraAngleDefault(m->CamAngleY);
        return;
    }
    for (const Ref<GameObject>& o : m->HideObject_M)
        if (GameObject* g = o.get()) g->SetActive(true);
    if (m->Speed_M != 0) MissionCar::SetMaxspeed(old_speed);
    if (traffic) traffic->SetActive(true);
    // The camera goes back to the game's standard angle, not to whatever it had before.
    if (m->CamAngleY != 0) MissionCar::SetCameraAngleDefault(8);
}

// The end step keeps this apart from a loss, where the mission step is left alone. The content and
// the marker's settings stay in place until the player leaves the win dialog by continuing or
// retrying.
void ManageMission::WinMission() {
    Config::Step = Config::stepWinMission;
    Config::MissionStep = Config::mstepEnd;
    if (WinGui* d = myWinGui.get()) d->showWin(true);
    if (Write* w = myWrite.get()) w->hasFailedExplication = false;
    MissionCar::ResetInputs(true);
    ShowControls(false);
    MissionCar::SetDrag(0.5f);
}

void ManageMission::onClickWinEndMission() {
    MissionCar::ResetPhysics();
    if (WinGui* d = myWinGui.get()) d->showWin(false);
    // Has to come before free roam is restored, while currentMissionStart still names the mission
    // whose content and settings are to be undone.
    ClearMission();
    if (Write* w = myWrite.get()) w->Clear();
    Config::Step = Config::stepInGameButNotReady;
    Config::MissionStep = Config::mstepNone;
    ActiveAllMissions(true);
    ShowControls(true);
    if (GameObject* car = MissionCar::Object()) {
        // A one-time placement: it is used once and reset, so the next win leaves the car where it
        // stands. The zero vector stands for no request, as the identity does for the rotation
        // below.
        if (Config::ForcePositionCopter != Vector3{0, 0, 0}) {
            car->transform().setPosition(Config::ForcePositionCopter);
            Config::ForcePositionCopter = Vector3{0, 0, 0};
        }
        if (Config::ForceRotationCopter != Quaternion::identity()) {
            car->transform().setRotation(Config::ForceRotationCopter);
            Config::ForceRotationCopter = Quaternion::identity();
        }
    }
    Config::refreshObjectQualityTime = 999;
    if (CarPopup* pop = carPop.get()) pop->CheckMoney();
}

void ManageMission::onClickRetryMission() {
    MissionCar::ResetPhysics();
    if (WinGui* d = myWinGui.get()) d->showWin(false);
    RetryMission();
}

// Removes the old content and settings, then shows the loading dialog at once, without the 1.5 s
// wait of PreLaunchMission. currentMissionStart is kept, so the go button starts the same mission
// afresh.
void ManageMission::RetryMission() {
    ClearMission();
    Config::MissionStep = Config::mstepLoading;
    Config::Step = Config::stepLoadingMission;
    LaunchLoadingMission();
}

void ManageMission::LostMission() {
    // A drowned car keeps its water drag; it sinks until the next placement resets it.
    if (!MissionCar::Drowned()) MissionCar::SetDrag(0.5f);
    // The mission step stays as it is: that is how the dialogs tell a lost mission from free roam.
    Config::Step = Config::stepFinFailed;
    ShowControls(false);
    MissionCar::ResetInputs(false);
    if (LostGui* d = myLostGui.get()) d->showLost(true);
}

// The same button serves both cases: within a mission it reloads it, in free roam it puts the car
// back at the nearest marker.
void ManageMission::onClickLostEndRetry() {
    MissionCar::ResetPhysics();
    if (LostGui* d = myLostGui.get()) d->showLost(false);
    if (Config::MissionStep != Config::mstepNone)
        RetryMission();
    else
        SpawnCar(nullptr, false);
}

void ManageMission::onClickLostEndAbort() {
    MissionCar::ResetPhysics();
    if (LostGui* d = myLostGui.get()) d->showLost(false);
    onClickAbortMission();
}

// Leaves a mission from any stage. In free roam, where the mission step is none, it is simply a
// respawn at the nearest marker.
void ManageMission::onClickAbortMission() {
    if (Config::Step == Config::stepLoadingMission) {
        // The marker was entered but the mission has not started: forget the pending load.
        CancelInvoke();
        // No ClearMission is needed in this branch: content and settings are only applied by
        // onClickLaunchMission, and a retry has already cleared them before setting the loading
        // step.
        SpawnCar(nullptr, false);
        if (LoadingMissionGui* d = myLoadingMissionGui.get())
            d->showLoadingMission(false, LoadingMissionGui::typeMission);
    } else if (Config::MissionStep == Config::mstepNone) {
        SpawnCar(nullptr, false);
    } else {
        // The aborted mission's own marker is passed, so the car returns to it even when another
        // marker is nearer.
        SpawnCar(currentMissionStart.get(), false);
        ClearMission();
    }
}

// Undoes what onClickLaunchMission set up: settings, content and the disabled map. It leaves the
// steps, the markers and the car to its callers.
void ManageMission::ClearMission() {
    if (Write* w = myWrite.get()) w->hasFailedExplication = false;
    SetupMission(false);
    const std::string name = MissionObjectName();
    // An empty name means no mission was ever selected, and there is nothing to look for.
    if (!name.empty())
        if (GameObject* content = FindAnyNamed(name)) Destroy(content);
    if (MapGui* map = myMap.get()) map->isActive = true;
}

// Places the car and returns the game to free roam. The steps, markers and controls are reset even
// when no place was found, so a missing car or an empty marker list does not leave the game stuck
// in a mission step.
void ManageMission::SpawnCar(StartMission* spawn, bool spawnLastPos) {
    GameObject* car = MissionCar::Object();
    Vector3 pos;
    Quaternion rot = Quaternion::identity();
    bool found = true;
    if (spawnLastPos) {
        pos = lastPos;
        rot = lastRot;
    } else {
        StartMission* best = spawn;
        if (!best && car) {
            // Strictly nearer only: of markers at the same distance the first one wins.
            float bestDist = 10000;
            const Vector3 here = car->transform().position();
            for (const Ref<StartMission>& r : allMission) {
                StartMission* m = r.get();
                if (!m) continue;
                // Taking the first live marker at once guarantees a result even if each distance
                // is 10000 or more. With distances 50, 30 and 30, the second marker wins.
                if (!best) best = m;
                const float d = Utils::DistanceFast(here, m->transform()->position());
                if (d < bestDist) {
                    bestDist = d;
                    best = m;
                }
            }
        }
        if (best) {
            const Transform& p = PointOf(*best, best->ReSpawn);
            pos = p.position();
            rot = p.rotation();
        } else {
            found = false;
        }
    }
    if (car && found) {
        MissionCar::SetPose(pos, rot);
        // The camera height follows the new ground level: a point at height 2 gives 32.
        MissionCar::SetCameraHeight(pos.y + 30);
    }
    Config::refreshObjectQualityTime = 999;
    if (Write* w = myWrite.get()) w->Clear();
    Config::Step = Config::stepInGameButNotReady;
    Config::MissionStep = Config::mstepNone;
    ActiveAllMissions(true);
    MissionCar::ResetInputs(false);
    ShowControls(true);
    MissionCar::StopMotion();
}

// Holds the car still and shows the message for 1.8 s before the refuel screen opens.
// LoadingFuelStart must follow, as it is what clears the message and releases the car.
void ManageMission::LoadingRefuel() {
    ShowControls(false);
    Config::Step = Config::stepRefuel;
    MissionCar::ResetInputs(false);
    if (Write* w = myWrite.get()) w->ecrireLimit(true, "Need gas !");
    Invoke([this] { LoadingFuelStart(); }, 1.8f);
    MissionCar::SetKinematic(true);
}

void ManageMission::LoadingFuelStart() {
    if (Write* w = myWrite.get()) w->ecrireLimit(false, "");
    if (LoadingMissionGui* d = myLoadingMissionGui.get()) d->showLoadingMission(true, LoadingMissionGui::typeRefuel);
    services::ShowInterstitial(true);
    MissionCar::SetKinematic(false);
}

void ManageMission::onClickLoadingRefuelEnd() {
    // Passing typeMission while the refuel screen is up tells the dialog that refuelling is over,
    // which triggers its closing ShowInt call.
    if (LoadingMissionGui* d = myLoadingMissionGui.get()) d->showLoadingMission(false, LoadingMissionGui::typeMission);
    Config::Step = Config::stepInGameButNotReady;
    Config::MissionStep = Config::mstepNone;
    ShowControls(true);
}

}  // namespace rc
