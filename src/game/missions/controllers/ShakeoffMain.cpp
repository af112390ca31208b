/*
 * Runs the escape from the police car and, as a separate component, a speed camera. In the chase,
 * Update compares the lead on aiCar with DistanceWin while GetCarDamage, called from outside,
 * fills Config::CarDamage; whichever limit is reached first decides the mission. A success rates
 * the gauge level and opens the end marker, and OnGUI draws the lead as a sliding marker.
 * RadarFlash watches the player's speed and distance and plays a short light pulse with a
 * cooldown.
 */
#include "game/missions/controllers/ShakeoffMain.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/render/Flare.h"
#include "game/ai/AICarController.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/core/Utils.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionText.h"
#include "game/missions/Write.h"
#include "game/vehicle/CarPhysics.h"

namespace rc {

void ShakeoffMain::OnEnable() {
    Config::CarDamage = 0;
    Config::ShowCarDamage = true;
}

void ShakeoffMain::OnDisable() {
    Config::ShowCarDamage = false;
    if (Write* w = myWrite.get()) {
        w->nextAvailableLeftY = 0;
        w->JaugeRightCurrent = w->JaugeDamage;
    }
}

void ShakeoffMain::Start() {
    isFinished = false;
    Config::winScore = std::string(1, '0');
    Config::currentScore = -1;
    distance = 0;
    myWrite = kit::FindWrite();
    manageMission = kit::FindManageMission();
    gauge_.Layout();
    if (Write* w = myWrite.get()) {
        w->InstructionMsg(MSG1, 8, 0.5f);
        w->ecrireTopLeft("Shake off the police", 0, true);
        rectTextureDist =
            Rect{static_cast<float>(Screen::width) - gauge_.w,
                 w->labelRectLeft.y + 2 * w->labelRectLeft.height + Config::WidthRatio * 6, gauge_.w, gauge_.h};
        rectTextureFillDist = Rect{rectTextureDist.x + gauge_.fillMin, rectTextureDist.y, gauge_.h * 0.26f, gauge_.h};
        w->nextAvailableLeftY = gauge_.h;
        w->JaugeRightCurrent = w->JaugeArrest;
    }
}

void ShakeoffMain::Update() {
    if (isFinished) return;
    AICarController* ai = aiCar.get();
    if (!ai) return;
    // With DistanceWin at its default of 2, the escape needs a distanceXZ above 3; a crashed
    // police car counts as an escape at any distance.
    distance = ai->myParam2Point.distanceXZ / 1.5f;
    if (distance > DistanceWin || ai->IsCrashed) {
        // Set first: from here GetCarDamage returns early, so it can no longer raise the level
        // being rated.
        isFinished = true;
        missionOK();
    }
}

void ShakeoffMain::GetCarDamage() {
    if (isFinished) return;
    // Adds 0.15 per second when called every frame, so about 6.7 seconds of contact fill the gauge
    // from empty.
    Config::CarDamage += Time::deltaTime * 0.15f;
    if (Config::CarDamage >= 1) {
        kit::ShowObject(CrashedSmokes.get(), true);
        missionFailed("You have been arrested...");
    }
}

void ShakeoffMain::missionFailed(std::string_view msg) {
    kit::Fail(myWrite.get(), manageMission.get(), msg);
    if (AICarController* ai = aiCar.get()) ai->ForceFinnish();
}

void ShakeoffMain::missionOK() {
    if (Config::Step != Config::stepInGame) return;
    const OneMission& m = kit::Mission();
    // The level as a percentage, rid of the float noise of x 100 (0.6 must read 60, not 60.000004).
    const float p = std::round(Config::CarDamage * 100 * 1e4f) / 1e4f;
    // Lower is better here: with star3 at 20 and star2 at 50, a level of 35 rates two stars.
    Config::winNbStar = p <= m.star3 ? 3 : p <= m.star2 ? 2 : 1;
    Config::winScore = FixedText(p, 0);
    Write* w = myWrite.get();
    if (w) w->ecrireTopLeft("Go to the boss house !", 0, true);
    if (AICarController* ai = aiCar.get()) ai->ForceFinnish();
    if (AudioSource* a = GetComponent<AudioSource>()) a->Play();
    kit::ShowObject(Endmission.get(), true);
    if (w) {
        w->changeBeacon(Endmission.get());
        w->InstructionMsg("Well done, Mark! Now, go to the boss house!", 8, 1);
    }
    kit::ForcePosition(ForcePosHeli.get());
}

void ShakeoffMain::OnGUI() {
    const Write* w = myWrite.get();
    if (kit::SideGauge::Hidden(w)) return;
    rectTextureDist.y = kit::SideGauge::DrawY(*w);
    rectTextureFillDist.y = rectTextureDist.y;
    // The marker slides left as the lead grows and stops at DistanceWin. On a screen 1000 wide
    // with fillMin 10, fillMax 110 and a marker 20 wide, x goes from 980 at no lead through 930
    // halfway to 880.
    rectTextureFillDist.x = static_cast<float>(Screen::width) - gauge_.fillMin - rectTextureFillDist.width * 0.5f -
                            (gauge_.fillMax - gauge_.fillMin) * Mathf::Clamp01(distance / DistanceWin);
    GUI::DrawTexture(rectTextureDist, JaugeDist);
    GUI::DrawTexture(rectTextureFillDist, JaugeFill);
}

void RadarFlash::Start() {
    myCar = kit::PlayerCarPhysics();
    myPlayer = kit::PlayerCar();
    lastTimeFlash = -1000;
}

void RadarFlash::Update() {
    if (enableFlash) {
        // timeFlash climbs at 10 per second to 1.5 and falls back below 0, about 0.3 seconds in
        // all. Clamp01 cuts the top off, which holds full brightness for about 0.1 seconds in the
        // middle.
        timeFlash += Time::deltaTime * 10 * static_cast<float>(sensFlash);
        if (timeFlash > 1.5f) sensFlash = -1;
        if (timeFlash < 0) enableFlash = false;
        if (Flare* f = white.get()) f->brightness = maxBright * Mathf::Clamp01(timeFlash);
    }
    // Comes after the pulse, which would otherwise freeze at its start because the cooldown
    // returns here.
    if (Time::time - lastTimeFlash < 6 || Config::refreshObjectQuality) return;
    const CarPhysics* car = myCar.get();
    const GameObject* player = myPlayer.get();
    if (!car || !player || car->Speed_ <= 32) return;
    if (Utils::DistanceFast(player->transform().position(), transform()->position()) < 80) activeFlash();
}

void RadarFlash::activeFlash() {
    lastTimeFlash = Time::time;
    enableFlash = true;
    timeFlash = 0;
    sensFlash = 1;
    if (AudioSource* a = GetComponent<AudioSource>()) a->Play();
}

}  // namespace rc
