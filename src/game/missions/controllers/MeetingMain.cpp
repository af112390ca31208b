/*
 * Runs a drive to a meeting point against a countdown, after a camera intro. Start launches the
 * intro, and EndIntro, reached by a skip or by the timer, hands control to the player; until then
 * Update returns early and the clock stands still. Missions with Has2Step aim at a movable beacon:
 * MeetingFirst detects the stop at the first place and calls FistStepOk, which sends the beacon
 * on. Losses from time, damage or HitMan go through missionFailed, and MissionOK rates the time
 * left.
 */
#include "game/missions/controllers/MeetingMain.h"

#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionText.h"
#include "game/missions/Write.h"
#include "game/missions/controllers/ControllerKit.h"
#include "game/vehicle/CameraMove.h"
#include "game/vehicle/CarPhysics.h"

namespace rc {

void MeetingMain::Awake() {
    myPlayer = kit::PlayerCar();
    manageMission = kit::FindManageMission();
    myCameraMove = kit::FindCameraMove();
    // A meeting ends the first-run tutorial mode.
    Config::missionTutorial = false;
    PlayerPrefs::SetInt("tutorial", 0);
    PlayerPrefs::Save();
}

// An opt2 of 1 means a meeting without damage; MissionOK then decides the third star on time
// alone.
bool MeetingMain::WithGauge() const { return kit::Mission().opt2 != 1; }

void MeetingMain::OnEnable() {
    if (!WithGauge()) return;
    Config::CarDamage = 1;
    Config::ShowCarDamage = true;
    if (CarPhysics* car = kit::PlayerCarPhysics()) {
        subscribed_ = car;
        subscription_ = car->GetCarDamageFunc.Add([this] { GetCarDamage(); });
    }
}

void MeetingMain::OnDisable() {
    // Restored before the gauge test below, because the raised limit also applies to meetings
    // without a gauge.
    if (raised_)
        if (CarPhysics* car = kit::PlayerCarPhysics()) car->SetRealMaxspeed(lastMaxRealSpeed);
    raised_ = false;
    if (!WithGauge()) return;
    Config::ShowCarDamage = false;
    if (CarPhysics* car = subscribed_.get()) car->GetCarDamageFunc.Remove(subscription_);
    subscribed_ = nullptr;
}

void MeetingMain::Start() {
    Config::currentScore = 0;
    // opt1 is the time allowed in seconds, which Update counts down.
    mytime = kit::Mission().opt1;
    Config::winScore = FixedText(mytime, 1);
    isFinnished = false;
    myWrite = kit::FindWrite();
    if (!myPlayer) myPlayer = kit::PlayerCar();
    if (Write* w = myWrite.get()) w->ecrireTopLeft(Msg2, 0, true);
    StartCameraIntro();
    Invoke([this] { IntroMessage(); }, timeIntroMessage);
    if (HighSpeed)
        if (CarPhysics* car = kit::PlayerCarPhysics()) {
            lastMaxRealSpeed = car->GetRealMaxspeed();
            car->SetRealMaxspeed(HighSpeedValue);
            raised_ = true;
        }
}

void MeetingMain::StartCameraIntro() {
    CameraMove* cam = myCameraMove.get();
    const GameObject* pos = CameraFirstPos.get();
    const GameObject* look = CameraFirstLook.get();
    // The camera leaves the car only when all three objects exist; the rest of the intro runs
    // either way.
    if (cam && pos && look)
        cam->DecrocheAndGo(pos->transform().position(), look->transform().position(), -pos->transform().right());
    kit::ShowControls(false);
    kit::ShowObject(EndMission.get(), false);
    StartCoroutine(timerToHide());
}

Routine MeetingMain::timerToHide() {
    if (StepIntro) co_await Seconds{20};
    // Tested again after the wait, as a skip may have ended the intro meanwhile and EndIntro
    // should not run twice.
    if (StepIntro) EndIntro();
}

void MeetingMain::IntroMessage() {
    if (Write* w = myWrite.get()) w->InstructionMsg(Msg1, 0, 0.5f);
}

void MeetingMain::EndIntro() {
    // Drops an intro message still waiting in Invoke, which would otherwise open after the player
    // has taken over.
    CancelInvoke();
    StepIntro = false;
    if (Write* w = myWrite.get()) w->InstructionEnd();
    if (CameraMove* cam = myCameraMove.get()) cam->StopDecroche(true);
    kit::ShowControls(true);
    kit::ShowObject(EndMission.get(), true);
    if (Has2Step && Beacon && FirstBecon) Beacon->transform().setPosition(FirstBecon->transform().position());
    kit::ShowObject(IntroHide.get(), false);
}

void MeetingMain::Update() {
    if (StepIntro) {
        count += Time::deltaTime;
        // Presses in the first 5 s are ignored; with none later, timerToHide ends the intro after
        // 20 s.
        if (count > 5 && kit::SkipPressed()) EndIntro();
        return;
    }
    const GameObject* target = Has2Step ? Beacon.get() : EndMission.get();
    if (target && myPlayer) {
        const Vector3 a = target->transform().position(), b = myPlayer->transform().position();
        const double dx = a.x - b.x, dz = a.z - b.z;
        // Horizontal distance to the target, divided by 1.8 and rounded: offsets of 18 and 24 give
        // 30, then 16.67, shown as 17. It is refreshed outside stepInGame too, once the intro is
        // over.
        Config::currentScore = static_cast<float>(std::nearbyint(std::sqrt(dx * dx + dz * dz) / 1.8));
    }
    if (Config::Step != Config::stepInGame || isFinnished) return;
    mytime -= Time::deltaTime;
    if (mytime < 0) {
        // Set back to 0 before the text is made, so the HUD does not show a negative time.
        mytime = 0;
        missionFailed("It is too late...");
    }
    Config::winScore = FixedText(mytime, 1);
}

void MeetingMain::GetCarDamage() {
    if (Config::Step != Config::stepInGame || isFinnished) return;
    Config::CarDamage -= 0.1f;
    if (Config::CarDamage <= 0) {
        kit::ShowObject(CrashedSmokes.get(), true);
        missionFailed("You have took too many damages...");
    }
}

void MeetingMain::missionFailed(std::string_view msg) { kit::Fail(myWrite.get(), manageMission.get(), msg); }

void MeetingMain::FistStepOk() {
    Invoke([this] { RetournCar(); }, 2);
}

// Runs 2 s after the stop at the first place. The beacon, messages, fade and turn of the car are
// independent, so a missing object skips only its own part.
void MeetingMain::RetournCar() {
    if (Beacon && SecondBeacon) Beacon->transform().setPosition(SecondBeacon->transform().position());
    if (Write* w = myWrite.get()) {
        w->InstructionMsg("Good job, now go to the Island House to drop off the money bag", 6, 0.5f);
        w->ecrireTopLeft("Go to the Island House", 0, true);
    }
    if (CameraMove* cam = myCameraMove.get()) cam->SetFade();
    if (GameObject* car = myPlayer.get())
        if (const GameObject* look = LookAtSecondStep.get()) car->transform().setRotation(look->transform().rotation());
}

void MeetingMain::MissionOK() {
    isFinnished = true;
    // Reads back the displayed text, so the rating uses the tenth the player saw: 20.04 left shows
    // as 20.0 and does not beat a star2 of 20.
    const float t = std::strtof(Config::winScore.c_str(), nullptr);
    const OneMission& m = kit::Mission();
    // With the gauge, the third star needs more than star2 seconds left and at most three hits,
    // which leave about 0.7. Without it, more than star3 seconds are needed.
    const bool third = (m.opt2 != 1 && Config::CarDamage > 0.69f && t > m.star2) || (m.opt2 == 1 && t > m.star3);
    Config::winNbStar = third ? 3 : t > m.star2 ? 2 : 1;
    kit::ForcePosition(ForcePosHeli.get());
    Config::winScore = FormatNumber(t);
}

void MeetingFirst::Start() {
    myCar = kit::PlayerCarPhysics();
    if (GameObject* m = GameObject::Find("Mission")) myMission = m->GetComponent<MeetingMain>();
}

// Checked for as long as the car stays inside, because it may enter fast and brake within the
// zone. isOk lets the step succeed once.
void MeetingFirst::OnTriggerStay(Collider& other) {
    if (isOk || other.gameObject()->layer() != 8) return;
    const CarPhysics* car = myCar.get();
    if (!car || car->Speed_ >= 5) return;
    isOk = true;
    if (MeetingMain* m = myMission.get()) m->FistStepOk();
    if (AudioSource* a = GetComponent<AudioSource>()) a->Play();
}

void HitMan::OnTriggerEnter(Collider& other) {
    if (Config::Step != Config::stepInGame || other.gameObject()->layer() != 8) return;
    if (MeetingMain* m = mission.get()) m->missionFailed("You hit Freddy...");
}

}  // namespace rc
