#include "game/missions/StartMission.h"

#include "engine/core/GameObject.h"
#include "engine/core/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/core/Config.h"
#include "game/core/Utils.h"
#include "game/missions/CarPopup.h"
#include "game/missions/ManageMission.h"

namespace rc {

void StartMission::Awake() {
    if (Transform* parent = transform()->parent()) manageMission = parent->gameObject()->GetComponent<ManageMission>();
    Number();
}

// Markers built in the same scene as the start-up object wake before it has read the catalogue, so
// the number is taken again once every object of the scene is awake.
void StartMission::Start() { Number(); }

void StartMission::Number() {
    nbMission = Utils::MissionGetPosFromId(ID) + 1;
    Text = "Mission " + std::to_string(nbMission);
}

void StartMission::OnEnable() {
    nbEnter = 0;
    SetEmitting(true);
    isGoingOn = false;
    const int pos = Utils::MissionGetPosFromId(ID);
    ManageMission* m = manageMission.get();
    // The manager fills its table when it wakes; a marker shown before that reads the store itself.
    if (m && pos < static_cast<int>(m->tabStar.size()))
        nbStar = m->tabStar[static_cast<size_t>(pos)];
    else
        nbStar = PlayerPrefs::GetInt("mission_" + std::to_string(ID), 0);
    ShowStars(nbStar);
}

void StartMission::ShowStars(int stars) {
    const ManageMission* m = manageMission.get();
    const Color on = m ? m->StarOn : Color::white();
    const Color off = m ? m->StarOff : Color{0.3f, 0.3f, 0.3f, 1};
    if (Renderer* r = Star1.get()) r->color = stars >= 1 ? on : off;
    if (Renderer* r = Star2.get()) r->color = stars >= 2 ? on : off;
    if (Renderer* r = Star3.get()) r->color = stars >= 3 ? on : off;
}

bool StartMission::Emitting() const {
    const GameObject* fx = emit1.get();
    return fx && fx->activeSelf();
}

void StartMission::SetEmitting(bool on) {
    if (GameObject* fx = emit1.get()) fx->SetActive(on);
}

void StartMission::OnTriggerEnter(Collider& other) {
    if (other.CompareTag("Player")) ++nbEnter;
}

void StartMission::OnTriggerExit(Collider& other) {
    if (!other.CompareTag("Player")) return;
    const int before = nbEnter--;
    if (before <= 1) {
        // The car has left completely: the marker is ready for the next visit.
        nbEnter = 0;
        SetEmitting(true);
        isGoingOn = false;
    }
}

void StartMission::OnTriggerStay(Collider& other) {
    if (Config::Step != Config::stepInGame && Config::Step != Config::stepInGameButNotReady) return;
    if (!other.CompareTag("Player") || Config::MissionStep != Config::mstepNone || isGoingOn) return;
    ManageMission* m = manageMission.get();
    if (!m) return;
    SetEmitting(false);
    m->PreLaunchMission(this);
    isGoingOn = true;
    if (CarPopup* pop = m->carPop.get()) pop->HidePopUP();
}

}  // namespace rc
