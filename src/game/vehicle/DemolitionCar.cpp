/*
 * Runs a timed mission in which each reported traffic wreck scores one point. Start takes the time
 * limit from the current mission and hooks the traffic spawner's crash callback, which reaches
 * CarDestroyed through the static Instance. Update counts down only while the game is being
 * driven, and when time runs out Finish turns the score into stars and reports the win. Score,
 * displayed text and result pass to other code through Config.
 */
#include "game/vehicle/DemolitionCar.h"

#include <cstdio>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "game/core/Config.h"
#include "game/missions/ManageMission.h"
#include "game/missions/Write.h"
#include "packages/traffic/TrafficSpawner.h"

namespace rc {

namespace {

std::string Fixed(float v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

}  // namespace

void DemolitionCar::Awake() {
    if (GameObject* cam = GameObject::Find("Main Camera")) myWrite = cam->GetComponent<Write>();
}

void DemolitionCar::Start() {
    if (GameObject* m = GameObject::Find("Missions")) manageMission = m->GetComponent<ManageMission>();
    mytime = Config::currentMISSION ? Config::currentMISSION->opt1 : 0;
    Config::currentScore = 0;
    // winScore holds the remaining seconds as text during the run; Finish replaces it with the
    // final score.
    Config::winScore = Fixed(mytime, 1);
    if (Write* w = myWrite.get()) {
        w->ecrireTopLeft("Destroy as many cars as possible", 0, false);
        w->InstructionMsg(
            "Hey Mark, we need your help! Create a diversion and distract the police: destroy some cars on the trace!",
            12, 0.5f);
    }
    Instance = this;
    // The traffic reports its wrecks through the spawner; whichever demolition runs then scores them.
    if (GameObject* s = GameObject::Find("TrafficSpawner"))
        if (TrafficSpawner* spawner = s->GetComponent<TrafficSpawner>(); spawner && !spawner->onCarCrashed)
            spawner->onCarCrashed = [](TrafficCar&) {
                // The callback captures nothing and reads Instance when called, so it does nothing
                // once the mission object is destroyed.
                if (DemolitionCar* d = Instance) d->CarDestroyed();
            };
}

void DemolitionCar::OnEnable() { Config::mDemolitionCar = this; }

void DemolitionCar::OnDisable() { Config::mDemolitionCar = nullptr; }

void DemolitionCar::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void DemolitionCar::Update() {
    if (Config::Step != Config::stepInGame || isFinnished) return;
    mytime -= Time::deltaTime;
    Config::winScore = Fixed(mytime, 1);
    if (mytime < 0) {
        mytime = 0;
        Finish();
    }
}

void DemolitionCar::CarDestroyed() {
    if (isFinnished) return;
    if (AudioSource* s = GetComponent<AudioSource>()) s->Play();
    Config::currentScore += 1;
}

void DemolitionCar::Finish() {
    // Stops both the countdown and any scoring from wrecks that come later.
    isFinnished = true;
    const OneMission* m = Config::currentMISSION;
    const float score = Config::currentScore;
    // The highest threshold is tested first; missing both, or having no mission, still earns one
    // star.
    Config::winNbStar = m && score >= m->star3 ? 3 : (m && score >= m->star2 ? 2 : 1);
    if (GameObject* pose = ForcePosHeli.get()) {
        Config::ForcePositionCopter = pose->transform().position();
        Config::ForceRotationCopter = pose->transform().rotation();
    }
    Config::winScore = Fixed(score, 0);
    if (ManageMission* mm = manageMission.get()) mm->WinMission();
}

}  // namespace rc
