/*
 * Leads the player through a linked chain of gates and works out the place among the AI cars.
 * currentCheck is the gate due next: Update measures everyone against it each frame in game, and
 * validCheckPoint moves it on, starts a new lap or ends the race. Config::currentScore holds the
 * laps completed and Config::currentScore2 the live place.
 */
#include "game/missions/controllers/RaceCheckpoint.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "game/ai/AICarController.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/core/Utils.h"
#include "game/missions/ManageMission.h"
#include "game/missions/Write.h"
#include "game/missions/controllers/CheckWarn.h"
#include "game/missions/controllers/ControllerKit.h"

namespace rc {

void RaceCheckpoint::Awake() {
    Config::winScore = std::string(1, '0');
    Config::currentScore = 0;
    Config::currentScore2 = 4;
    currentCheck = firstCheck;
    myWrite = kit::FindWrite();
    manageMission = kit::FindManageMission();
    myPlayer = kit::PlayerCar();
    myAudioOk = GetComponent<AudioSource>();
}

void RaceCheckpoint::Start() {
    if (!currentCheck) currentCheck = firstCheck;
    if (!myPlayer) myPlayer = kit::PlayerCar();
    if (CheckWarn* c = currentCheck.get()) c->startClignote();
    if (Write* w = myWrite.get()) {
        w->ecrireTopLeft("Don't miss the checkpoints", 0, true);
        w->changeBeacon(currentCheck ? currentCheck->gameObject() : nullptr);
    }
}

void RaceCheckpoint::Update() {
    if (Config::Step != Config::stepInGame) return;
    if (!destroyOnce) {
        destroyOnce = true;
        if (GameObject* decor = HideDecor.get()) Destroy(decor, 5);
    }
    CheckWarn* gate = currentCheck.get();
    GameObject* player = myPlayer.get();
    if (!gate || !player) return;
    const Vector3 gatePos = gate->transform()->position();
    const float d = Utils::DistanceFast(player->transform().position(), gatePos);
    const CheckWarn* previous = gate->previousCheck.get();
    int ahead = 0;
    // Stays true when AIcars holds no live car, which loses the race at once, so the list needs at
    // least one opponent.
    bool allFinished = true;
    for (const Ref<AICarController>& ref : AIcars) {
        AICarController* car = ref.get();
        if (!car) continue;
        // A car is ahead on this stretch if it has cleared the previous gate but not this one and
        // is nearer to it than the player. The previous-gate test keeps out cars that are close by
        // but further back in the chain.
        if (!gate->PassedBy(car) && (!previous || previous->PassedBy(car)) &&
            Utils::DistanceFast(car->transform()->position(), gatePos) < d)
            ++ahead;
        if (!car->IsFinnished) allFinished = false;
    }
    // Cars already through the gate, plus those nearer to it, plus one: with 1 through and 1
    // nearer, the player is third.
    Config::currentScore2 = static_cast<float>(gate->AIPassCheckByTour.size() + static_cast<size_t>(ahead) + 1);
    if (allFinished && !win) missionFailed();
}

void RaceCheckpoint::validCheckPoint() {
    if (Config::Step != Config::stepInGame) return;
    CheckWarn* gate = currentCheck.get();
    if (!gate) return;
    gate->stopClignote(false);
    const OneMission& m = kit::Mission();
    auto next = [this](CheckWarn* g) {
        if (AudioSource* a = myAudioOk.get()) a->Play();
        currentCheck = g;
        g->startClignote();
        if (Write* w = myWrite.get()) w->changeBeacon(g->gameObject());
    };
    // A gate with no nextCheck closes a lap. With opt1 at 3, the first two closings, at scores 0
    // and 1, go back to firstCheck and the third falls through to the finish.
    if (CheckWarn* n = gate->nextCheck.get()) {
        next(n);
    } else if (Config::currentScore < m.opt1 - 1 && firstCheck) {
        next(firstCheck.get());
        Config::currentScore += 1;
    } else {
        int running = 0;
        for (const Ref<AICarController>& car : AIcars)
            if (car && !car->IsFinnished) ++running;
        // Opponents still running are behind the player, so with opt2 at 4 and 3 running the place
        // is 1, and with 1 running it is 3.
        const int position = static_cast<int>(m.opt2) - running;
        Config::winNbStar = m.star3 >= static_cast<float>(position)   ? 3
                            : m.star2 >= static_cast<float>(position) ? 2
                                                                      : 1;
        kit::ForcePosition(ForcePosHeli.get());
        Config::winScore = std::to_string(position);
        if (ManageMission* mm = manageMission.get()) mm->WinMission();
        if (Write* w = myWrite.get()) w->hasFailedExplication = false;
        win = true;
    }
}

void RaceCheckpoint::missionFailed() { kit::Fail(myWrite.get(), manageMission.get(), "Your are the last"); }

}  // namespace rc
