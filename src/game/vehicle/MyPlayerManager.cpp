/*
 * Brings the player's car to life and drives its per-frame input. Awake resets the shared Config
 * state and registers this component, Start initialises one input scheme and then PlayerMove, and
 * Update passes that scheme the PlayerMove to command. Config::Step is the state machine shared
 * with the rest of the game: it starts at stepRotation here and becomes stepInGameButNotReady
 * after the start delay, from where PlayerMove begins the drive.
 */
#include "game/vehicle/MyPlayerManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/controls/InputClavier.h"
#include "game/controls/InputTactil.h"
#include "game/core/Config.h"
#include "game/missions/ManageMission.h"
#include "game/missions/PauseGui.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/PlayerMove.h"

namespace rc {

namespace {

void Hide(const char* name) {
    if (GameObject* o = GameObject::Find(name)) o->SetActive(false);
}

void ShowControls(bool show) {
    if (GameObject* c = Config::AllControl.get()) c->SetActive(show);
    Config::showGUI = show;
}

}  // namespace

bool MyPlayerManager::UsesTouch() { return Application::platform == RuntimePlatform::Android; }

void MyPlayerManager::Awake() {
    Config::Step = Config::stepRotation;
    Config::showIntro = false;
    Config::winNbStar = 0;
    Config::PauseBecauseInterstitial = false;
    Config::comeFromOpengl = true;
    if (!Config::muteAll) AudioListener::pause = false;
    Hide("Canvas");
    carPhysics = GetComponent<CarPhysics>();
    // Published for code that needs the car without searching by name, such as FollowPlayer.
    Config::MyPlayer = this;
}

void MyPlayerManager::Start() {
    if (UsesTouch()) {
        inTactil = GetComponent<InputTactil>();
        if (InputTactil* t = inTactil.get()) t->StartMe();
    } else {
        inClavier = GetComponent<InputClavier>();
        if (InputClavier* k = inClavier.get()) k->StartMe();
    }
    playerMove = GetComponent<PlayerMove>();
    // PlayerMove finds its collaborators here and applies the brake, so this must precede the
    // first UpdateMe.
    if (PlayerMove* m = playerMove.get()) m->StartMe();
    if (GameObject* p = GameObject::Find("PauseBox")) pauseMenu = p->GetComponent<PauseGui>();

    // Only the steering widget of the chosen variant shows; tilt needs neither.
    if (Config::PadMode != 2) Hide("SteerPad");
    // Mode 1 keeps RightPad, mode 2 keeps SteerPad, and other values hide both.
    if (Config::PadMode != 1) Hide("RightPad");
    ShowControls(false);
    mustWait = true;
    wait2sec = 0;
}

void MyPlayerManager::Update() {
    // The intro camera freezes this countdown, so the full delay still follows it.
    if (mustWait && Config::Step != Config::stepIntroCam) {
        wait2sec += Time::deltaTime;
        if (wait2sec > kStartWait) {
            ShowControls(true);
            Config::Step = Config::stepInGameButNotReady;
            Config::LastStep = Config::stepInGameButNotReady;
            mustWait = false;
        }
    }

    // Input is polled in every step, even while waiting or paused; PlayerMove decides which
    // commands take effect.
    if (PlayerMove* move = playerMove.get()) {
        if (UsesTouch()) {
            if (InputTactil* t = inTactil.get()) t->UpdateMe(*move);
        } else if (InputClavier* k = inClavier.get()) {
            k->UpdateMe(*move);
        }
    }

    if (!Input::GetKeyDown(Key::Escape)) return;
    // Back leaves for the menu from an end or refuel screen, answers an open mission dialog, is
    // ignored during the intro camera, and otherwise asks for the pause menu.
    switch (Config::Step) {
        case Config::stepFin:
        case Config::stepFinFailed:
        case Config::stepRefuel:
            if (GameObject* click = GameObject::Find("ClicButton"))
                if (AudioSource* s = click->GetComponent<AudioSource>()) s->Play();
            SceneManager::LoadScene("menu");
            break;
        case Config::stepIntroCam: break;
        case Config::stepLoadingMission:
        case Config::stepWinMission:
            if (GameObject* m = GameObject::Find("Missions"))
                if (ManageMission* mm = m->GetComponent<ManageMission>()) {
                    // The step is read again because both dialogs share this branch: Back aborts a
                    // mission being offered but confirms one already won.
                    if (Config::Step == Config::stepLoadingMission)
                        mm->onClickAbortMission();
                    else
                        mm->onClickWinEndMission();
                }
            break;
        default:
            if (PauseGui* p = pauseMenu.get()) p->askForPause();
            break;
    }
}

void MyPlayerManager::OnApplicationPause(bool paused) {
    // Opens the pause menu unless the game is already paused or the interruption was announced
    // through PauseBecauseInterstitial. If the step is already stepPause, audio is silenced
    // instead, on losing and on regaining focus alike.
    if (paused && Config::Step != Config::stepPause && pauseMenu && !Config::PauseBecauseInterstitial)
        pauseMenu->askForPause();
    else if (Config::Step == Config::stepPause)
        AudioListener::pause = true;
    // The announcement covers a single callback; left set, it would suppress the menu at the next
    // real pause.
    Config::PauseBecauseInterstitial = false;
}

}  // namespace rc
