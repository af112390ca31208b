/*
 * Counts traffic violations in Config::currentScore while the player drives, from two sources:
 * Update compares the speed with the current limit, and the car's damage callback reports hits.
 * Both share the timer waitBeforeNextViolation, so one incident is not counted repeatedly. Update
 * alone checks the total and declares the loss, while MissionOK turns the count into stars.
 * isFinnished closes both paths once either has run.
 */
#include "game/missions/controllers/DriverMain.h"

#include <algorithm>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/ManageMission.h"
#include "game/missions/MissionText.h"
#include "game/missions/Write.h"
#include "game/missions/controllers/ControllerKit.h"
#include "game/vehicle/CarPhysics.h"

namespace rc {

void DriverMain::OnEnable() {
    if (CarPhysics* car = kit::PlayerCarPhysics()) {
        // The car that received the handler is remembered, so OnDisable removes it from that same
        // car even if another has become the player's since. The handler captures this and must
        // not outlive the component.
        subscribed_ = car;
        subscription_ = car->GetCarDamageFunc.Add([this] { GetCarDamage(); });
    }
}

void DriverMain::OnDisable() {
    if (CarPhysics* car = subscribed_.get()) car->GetCarDamageFunc.Remove(subscription_);
    subscribed_ = nullptr;
}

void DriverMain::Start() {
    myCar = kit::PlayerCarPhysics();
    myWrite = kit::FindWrite();
    manageMission = kit::FindManageMission();
    if (Write* w = myWrite.get()) {
        w->InstructionMsg(
            "Boss wants you to take him to town. Don't commit any violations. Don't go to fast and don't get damages!",
            10, 0.5f);
        w->ecrireTopLeft("City speed 100 km/h - Otherwise 150 km/h\nGo to the GPS location", 0, true);
    }
    Config::winScore = std::string(1, '0');
    Config::currentScore = 0;
}

void DriverMain::PlaySound() {
    if (AudioSource* a = GetComponent<AudioSource>()) a->Play();
}

void DriverMain::Update() {
    const CarPhysics* car = myCar.get();
    // Without a car the lower limit applies. The limit is published before the step test, so it
    // also follows the town boundary while the mission is not being driven.
    currentmaxspeedM = !car || car->isInCity ? 100.0f : 150.0f;
    Config::currentScore2 = currentmaxspeedM;
    if (Config::Step != Config::stepInGame || isFinnished) return;
    if (waitBeforeNextViolation > 0) {
        // The clamp brings the timer to exactly 0, which GetCarDamage relies on when it compares
        // with != 0.
        waitBeforeNextViolation = std::max(waitBeforeNextViolation - Time::deltaTime, 0.0f);
    } else if (car && car->Speed_ * Config::SpeedAdjust > currentmaxspeedM) {
        Config::currentScore += 1;
        PlaySound();
        waitBeforeNextViolation = TimeViolation;
    }
    if (Config::currentScore >= static_cast<float>(MaxViolation)) missionFailed();
}

// Hits during the cool-down are ignored, including one that follows a speeding violation. Reaching
// the maximum here does not end the mission directly; the next Update does.
void DriverMain::GetCarDamage() {
    if (Config::Step != Config::stepInGame || isFinnished || waitBeforeNextViolation != 0) return;
    waitBeforeNextViolation = TimeViolation;
    Config::currentScore += 1;
    Invoke([this] { PlaySound(); }, 1);
}

void DriverMain::missionFailed() {
    isFinnished = true;
    kit::Fail(myWrite.get(), manageMission.get(), "You have committed " + std::to_string(MaxViolation) + " violations");
}

void DriverMain::MissionOK() {
    // A mission already lost has isFinnished set, so it cannot be rated afterwards.
    if (Config::Step != Config::stepInGame || isFinnished) return;
    isFinnished = true;
    const OneMission& m = kit::Mission();
    const float v = Config::currentScore;
    // Fewer violations are better: with star3 at 1 and star2 at 4, three violations give two
    // stars.
    Config::winNbStar = v <= m.star3 ? 3 : v <= m.star2 ? 2 : 1;
    Config::winScore = FixedText(v, 0);
}

}  // namespace rc
