/*
 * Opens and closes the pause dialog and applies its control and quality choices. askForPause is a
 * toggle driven by Config::Step: pausing keeps the running step in Config::LastStep, stops time
 * and sound and shows the dialog, and the next call restarts time and goes back to the kept step.
 * InitPauseDiag fills the widgets from Config just before the dialog appears. A changed setting
 * goes into Config and is saved to PlayerPrefs at once.
 */
#include "game/missions/PauseGui.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/missions/ManageDialog.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionServices.h"
#include "game/missions/Write.h"

namespace rc {

namespace {

// The reference set on the component wins over the shared Config::AllControl. Both can be unset,
// so callers test the result for null.
GameObject* Controls(const Ref<GameObject>& own) {
    if (GameObject* g = own.get()) return g;
    return Config::AllControl.get();
}

}  // namespace

// Looks up only the references that are still unset, so ones assigned by the scene builder are
// kept.
void PauseGui::Start() {
    if (!myWrite)
        if (GameObject* cam = GameObject::Find("Main Camera")) myWrite = cam->GetComponent<Write>();
    if (!myMissions)
        if (GameObject* m = GameObject::Find("Missions")) myMissions = m->GetComponent<ManageMission>();
    if (!steerPad) steerPad = GameObject::Find("SteerPad");
    if (!rightPad) rightPad = GameObject::Find("RightPad");
}

void PauseGui::askForPause() {
    const int step = Config::Step;
    if (step == Config::stepFin || step == Config::stepFinFailed) {
        // The result dialog stays; only the sound stops.
        AudioListener::pause = true;
        return;
    }
    // These steps refuse the dialog outright and change nothing.
    if (step == Config::stepLoadingMission || step == Config::stepWinMission || step == Config::stepRefuel) return;
    if (step == Config::stepPause) {
        if (GameObject* c = Controls(allControl)) c->SetActive(true);
        Config::showGUI = true;
        Time::timeScale = 1;
        // A player who muted the game stays muted after resuming.
        if (!Config::muteAll) AudioListener::pause = false;
        // Resuming an intro flight would leave the flight's camera state behind: restart the wait.
        Config::Step = Config::LastStep == Config::stepIntroCam ? Config::stepRotation : Config::LastStep;
        if (Write* w = myWrite.get()) w->clearPause();
        if (ManageDialog* d = ManageDialog::Find()) d->showPause(false);
        services::RefreshBanners(0, 1, false);
        isShown = false;
        return;
    }
    // LastStep must be taken before Step is overwritten, or resuming would return to the pause
    // itself.
    Config::LastStep = step;
    Config::Step = Config::stepPause;
    if (GameObject* c = Controls(allControl)) c->SetActive(false);
    if (GameObject* p = popUpCanvas.get()) p->SetActive(false);
    Config::showGUI = false;
    if (Write* w = myWrite.get()) w->ecrirePause();
    Time::timeScale = 0;
    AudioListener::pause = true;
    // The widgets are refreshed while the dialog is still closed, so it opens with the current
    // settings.
    InitPauseDiag();
    if (ManageDialog* d = ManageDialog::Find()) d->showPause(true);
    isShown = true;
}

void PauseGui::InitPauseDiag() {
    SelectControl(Config::PadMode);
    float v = 0.5f;
    const char* text = "Quality : Normal";
    if (Config::Quality == -1) {
        v = 0;
        text = "Quality : Low";
    } else if (Config::Quality == 1) {
        v = 1;
        text = "Quality : High";
    }
    // Set silently, so that filling the dialog does not count as the player moving the slider.
    if (ui::Slider* s = sliderQuality.get()) s->SetValueWithoutNotify(v);
    if (ui::Text* t = textQuality.get()) t->text = text;
    if (ui::Text* t = textRespawn.get())
        t->text = Config::MissionStep != Config::mstepNone ? "Abort Mission" : "Respawn";
}

void PauseGui::onClick_Resume() { askForPause(); }

void PauseGui::onClick_Retry() {
    // Resuming first puts Config::Step back and restarts time, so the abort runs from the step
    // that was being played.
    askForPause();
    if (ManageMission* m = myMissions.get()) m->onClickAbortMission();
}

void PauseGui::onClick_Garage() {
    // The time scale is global and outlives the scene; left at 0, the next scene would start
    // frozen.
    Time::timeScale = 1;
    SceneManager::LoadScene("Garage");
}

void PauseGui::onClick_Home() {
    Time::timeScale = 1;
    SceneManager::LoadScene("Menu");
}

void PauseGui::onClick_ControlGyro() { SelectControl(0); }
void PauseGui::onClick_ControlButton() { SelectControl(1); }
void PauseGui::onClick_ControlWheel() { SelectControl(2); }

void PauseGui::SelectControl(int padMode) {
    // Other values leave the current scheme untouched and keep the kTexts index in range.
    if (padMode != 0 && padMode != 1 && padMode != 2) return;
    if (ui::Image* i = imgCtrlGyro.get()) i->sprite = padMode == 0 ? ctrlGyro1 : ctrlGyro2;
    if (ui::Image* i = imgCtrlButton.get()) i->sprite = padMode == 1 ? ctrlButton1 : ctrlButton2;
    if (ui::Image* i = imgCtrlWheel.get()) i->sprite = padMode == 2 ? ctrlWheel1 : ctrlWheel2;
    static constexpr const char* kTexts[] = {"Control : Gyro", "Control : Buttons", "Control : Wheel"};
    if (ui::Text* t = textControl.get()) t->text = kTexts[padMode];
    Config::PadMode = padMode;
    if (GameObject* p = steerPad.get()) p->SetActive(padMode == 2);
    if (GameObject* p = rightPad.get()) p->SetActive(padMode == 1);
    PlayerPrefs::SetInt("pad", padMode);
    PlayerPrefs::Save();
}

void PauseGui::onClick_Quality() {
    // The slider is cut into thirds: 0.2 gives quality -1 and level 0, 0.5 gives 0 and 0.5, 0.9
    // gives 1 and 1. A missing slider counts as the middle.
    const float v = sliderQuality ? sliderQuality->value() : 0.5f;
    float level = 0.5f;
    const char* text = "Quality : Normal";
    Config::Quality = 0;
    if (v < 0.33333334f) {
        Config::Quality = -1;
        level = 0;
        text = "Quality : Low";
    } else if (v > 0.6666667f) {
        Config::Quality = 1;
        level = 1;
        text = "Quality : High";
    }
    if (ui::Text* t = textQuality.get()) t->text = text;
    // The hook is optional, and calling an empty std::function would throw.
    if (setQuality) setQuality(level);
    PlayerPrefs::SetInt("quality", Config::Quality);
    PlayerPrefs::Save();
}

}  // namespace rc
