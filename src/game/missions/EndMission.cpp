/*
 * Waits for the player to enter the trigger, then after a short delay rates the run for some
 * mission types and reports the win. isFin blocks further entries during that delay.
 */
#include "game/missions/EndMission.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/Clignote.h"
#include "game/missions/ManageMission.h"

namespace rc {

void EndMission::Start() {
    isFin = false;
    if (GameObject* m = GameObject::Find("Missions")) manageMission = m->GetComponent<ManageMission>();
    myWarn = GetComponent<Clignote>();
}

void EndMission::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("Player") || Config::Step != Config::stepInGame || isFin) return;
    Clignote* warn = myWarn.get();
    // A marker that has stopped blinking no longer counts as a finish; without a Clignote this
    // check is skipped.
    if (warn && !warn->isWarning) return;
    isFin = true;
    Invoke([this] { FIN(); }, WaitTime);
    if (warn) warn->setWarning(false);
}

void EndMission::FIN() {
    // The game step may have changed during the delay; then neither rating nor win happens, but
    // isFin is still cleared.
    if (Config::Step == Config::stepInGame) {
        const OneMission* m = Config::currentMISSION;
        const int type = m ? m->Type : -1;
        if (type == Config::typeMeeting || type == Config::typeParcours || type == Config::typeDriveBoss) {
            if (GameObject* mission = GameObject::Find("Mission")) {
                for (const auto& c : mission->components())
                    if (auto* rating = dynamic_cast<MissionRating*>(c.get())) {
                        // Rating comes before WinMission, so the stars and score it sets are in
                        // place when the win is reported.
                        rating->RateMission();
                        break;
                    }
            }
        }
        if (ManageMission* mm = manageMission.get()) mm->WinMission();
    }
    isFin = false;
}

}  // namespace rc
