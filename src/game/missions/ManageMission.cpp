#include "game/missions/ManageMission.h"

#include "engine/core/GameObject.h"
#include "game/core/Config.h"
#include "game/missions/Write.h"

namespace rc {

namespace {

void ShowControls(bool show) {
    if (GameObject* controls = Config::AllControl.get()) controls->SetActive(show);
    Config::showGUI = show;
}

}  // namespace

void ManageMission::Awake() {
    if (GameObject* cam = GameObject::Find("Main Camera")) myWrite = cam->GetComponent<Write>();
}

void ManageMission::WinMission() {
    Config::Step = Config::stepWinMission;
    Config::MissionStep = Config::mstepEnd;
    if (Write* w = myWrite.get()) w->hasFailedExplication = false;
    ShowControls(false);
}

void ManageMission::LostMission() {
    // The mission step stays as it is: that is how the dialogs tell a lost mission from free roam.
    Config::Step = Config::stepFinFailed;
    ShowControls(false);
}

void ManageMission::onClickWinEndMission() {
    if (Write* w = myWrite.get()) w->Clear();
    Config::Step = Config::stepInGameButNotReady;
    Config::MissionStep = Config::mstepNone;
    ShowControls(true);
    Config::refreshObjectQualityTime = 999;
}

void ManageMission::onClickAbortMission() {
    if (Config::Step == Config::stepLoadingMission) CancelInvoke();
    if (Write* w = myWrite.get()) w->Clear();
    Config::Step = Config::stepInGameButNotReady;
    Config::MissionStep = Config::mstepNone;
    ShowControls(true);
    Config::refreshObjectQualityTime = 999;
}

}  // namespace rc
