/*
 * Runs a timed chase: a camera intro, then a countdown that the player has to beat by filling the
 * target car's damage gauge. Update drives the intro and the clock, while SetCarDamage fills the
 * gauge from outside. A crashed target or a full gauge sets isFinnished and schedules MissionOK;
 * running out of time goes to missionFailed. The time left is passed on as text in
 * Config::winScore, which the HUD prints and MissionOK rates.
 */
#include "game/missions/controllers/ArrestMain.h"

#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/ai/AICarController.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionText.h"
#include "game/missions/Write.h"
#include "game/vehicle/CameraMove.h"

namespace rc {

void ArrestMain::Awake() {
    manageMission = kit::FindManageMission();
    myCameraMove = kit::FindCameraMove();
}

void ArrestMain::Start() {
    isFinnished = false;
    Config::currentScore = 0;
    // opt1 holds the time allowed, in seconds.
    mytime = kit::Mission().opt1;
    Config::winScore = FixedText(mytime, 1);
    myWrite = kit::FindWrite();
    if (Write* w = myWrite.get()) w->ecrireTopLeft("Arrest the car", 0, true);
    StartCameraIntro();
    Invoke([this] { IntroMessage(); }, 1);
    gauge_.Layout();
    // Only the horizontal place is settled here; OnGUI sets y on each draw.
    rectTextureD = Rect{static_cast<float>(Screen::width) - gauge_.w, 0, gauge_.w, gauge_.h};
    rectTextureFillD = Rect{rectTextureD.x + gauge_.fillMin, rectTextureD.y, 0, gauge_.h};
}

void ArrestMain::StartCameraIntro() {
    CameraMove* cam = myCameraMove.get();
    const GameObject* pos = CameraFirstPos.get();
    const GameObject* look = CameraFirstLook.get();
    // The fly-over needs the camera and both markers, but the controls are hidden in either case.
    if (cam && pos && look)
        cam->DecrocheAndGo(pos->transform().position(), look->transform().position(), -pos->transform().right());
    kit::ShowControls(false);
}

void ArrestMain::IntroMessage() {
    // A time of 0 keeps the message up until EndIntro closes it.
    if (Write* w = myWrite.get()) w->InstructionMsg(Msg1, 0, 0.5f);
}

void ArrestMain::EndIntro() {
    CancelInvoke();
    StepIntro = false;
    if (Write* w = myWrite.get()) w->InstructionEnd();
    if (CameraMove* cam = myCameraMove.get()) cam->StopDecroche(true);
    kit::ShowControls(true);
    kit::ShowObject(DecorsIntro.get(), false);
}

void ArrestMain::Update() {
    if (StepIntro) {
        count += Time::deltaTime;
        // The intro ends by itself after 10 s and can be skipped only after 5.
        if (count > 10 || (count > 5 && kit::SkipPressed())) EndIntro();
        return;
    }
    // Tested before the game step, so a crash wins even while the clock is not running.
    // isFinnished keeps MissionOK from being scheduled twice.
    if (const AICarController* ai = aiCar.get(); ai && ai->IsCrashed && !isFinnished) {
        CarDamage = 1;
        isFinnished = true;
        Invoke([this] { MissionOK(); }, 0.8f);
        return;
    }
    if (Config::Step != Config::stepInGame || isFinnished) return;
    mytime -= Time::deltaTime;
    if (mytime < 0) {
        // Clamped so that the HUD shows zero and not a negative time.
        mytime = 0;
        missionFailed("The traitor escaped...");
    }
    Config::winScore = FixedText(mytime, 1);
}

void ArrestMain::SetCarDamage() {
    if (isFinnished) return;
    // Called once a frame, this fills an empty gauge in 1 / 0.15, about 6.7 s.
    CarDamage += Time::deltaTime * 0.15f;
    if (CarDamage >= 1) {
        // Set before GoingCrash, so that a crash flag raised by it does not make Update schedule a
        // second win.
        isFinnished = true;
        if (AICarController* ai = aiCar.get()) ai->GoingCrash();
        Invoke([this] { MissionOK(); }, 0.8f);
    }
}

void ArrestMain::MissionOK() {
    const float t = std::strtof(Config::winScore.c_str(), nullptr);
    const OneMission& m = kit::Mission();
    // The limits are exclusive: with star3 at 20 and star2 at 10, 20.1 s left gives 3 stars, 20.0
    // gives 2 and 10.0 gives 1.
    Config::winNbStar = t > m.star3 ? 3 : t > m.star2 ? 2 : 1;
    kit::ForcePosition(ForcePosHeli.get());
    Config::winScore = FormatNumber(t);
    // Comes last, once the star count and the score text are in Config.
    if (ManageMission* mm = manageMission.get()) mm->WinMission();
}

void ArrestMain::missionFailed(std::string_view msg) { kit::Fail(myWrite.get(), manageMission.get(), msg); }

void ArrestMain::OnGUI() {
    const Write* w = myWrite.get();
    // The dereference below relies on Hidden returning true for a null w.
    if (kit::SideGauge::Hidden(w)) return;
    rectTextureD.y = kit::SideGauge::DrawY(*w);
    const float fillW = (gauge_.fillMax - gauge_.fillMin) * CarDamage;
    rectTextureFillD =
        Rect{static_cast<float>(Screen::width) - gauge_.fillMin - fillW, rectTextureD.y, fillW, gauge_.h};
    GUI::DrawTexture(rectTextureFillD, JaugeFill);
    GUI::DrawTexture(rectTextureD, JaugeDist);
}

}  // namespace rc
