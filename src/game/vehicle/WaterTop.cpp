/*
 * Turns contacts between the water volume and player-layer colliders, told apart by tag, into a
 * failed run or into spray on one side. Each side keeps a contact count, and the effect is
 * switched only when that count leaves or returns to zero.
 */
#include "game/vehicle/WaterTop.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/core/Config.h"
#include "game/vehicle/CarPhysics.h"
#include "game/vehicle/MyPlayerManager.h"
#include "game/vehicle/WaterExcept.h"

namespace rc {

namespace {

SlipWaterEffect* Spray() {
    // Looked up on each call; with no player or no effect, the change is dropped.
    MyPlayerManager* player = Config::MyPlayer.get();
    return player ? player->GetComponentInChildren<SlipWaterEffect>(true) : nullptr;
}

void SetSpray(int side, bool on) {
    if (SlipWaterEffect* s = Spray()) s->UpdateSlipWater(side, on);
}

}  // namespace

void WaterTop::Start() { myTunnel = GetComponentInChildren<WaterExcept>(true); }

bool WaterTop::InTunnel() const {
    const WaterExcept* t = myTunnel.get();
    return t && t->exceptWater;
}

void WaterTop::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->layer() != kPlayerLayer) return;
    // On the refuel screen the car was stopped where it stood, tunnel or not.
    if (Config::Step == Config::stepRefuel) {
        Enter(other);
    } else if ((Config::Step == Config::stepInGame || Config::Step == Config::stepInGameButNotReady) && !InTunnel()) {
        Enter(other);
    }
}

void WaterTop::Enter(const Collider& other) {
    if (other.CompareTag("TopWater")) {
        if (MyPlayerManager* p = Config::MyPlayer.get())
            if (CarPhysics* car = p->carPhysics.get()) car->FailedWater();
    } else if (other.CompareTag("SlipWaterL")) {
        // Only the first contact starts the spray: two entries count 1, then 2, with one call.
        if (nbColL == 0) SetSpray(0, true);
        ++nbColL;
    } else if (other.CompareTag("SlipWaterR")) {
        if (nbColR == 0) SetSpray(1, true);
        ++nbColR;
    }
}

void WaterTop::OnTriggerExit(Collider& other) {
    if (other.gameObject()->layer() != kPlayerLayer || InTunnel()) return;
    if (other.CompareTag("SlipWaterL")) {
        // An exit at count 0 would leave -1, and the next entry would then miss the zero test and
        // start no spray, hence the reset.
        if (--nbColL <= 0) {
            nbColL = 0;
            SetSpray(0, false);
        }
    } else if (other.CompareTag("SlipWaterR")) {
        if (--nbColR <= 0) {
            nbColR = 0;
            SetSpray(1, false);
        }
    }
}

}  // namespace rc
