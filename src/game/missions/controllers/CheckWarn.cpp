/*
 * Handles one gate of a chain. A controller switches it with startClignote and stopClignote, and
 * while it is active a collider on layer 8 is passed on to whichever controller Start found for
 * the mission type. Colliders on layer 11 are treated separately: their AI car is noted once in
 * AIPassCheckByTour, whether or not the gate is active. This class only adds to that list, so
 * emptying it is left to its users.
 */
#include "game/missions/controllers/CheckWarn.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Renderer.h"
#include "engine/physics/Collider.h"
#include "game/ai/AICarController.h"
#include "game/core/Config.h"
#include "game/core/OneMission.h"
#include "game/missions/controllers/CheckMain.h"
#include "game/missions/controllers/ControllerKit.h"
#include "game/missions/controllers/RaceCheckpoint.h"

namespace rc {

void CheckWarn::Awake() {
    thisRenderer = GetComponent<Renderer>();
    if (Transform* t = transform()->Find("torusgrand")) childRenderer = t->gameObject()->GetComponent<Renderer>();
    Paint(color2);
    // False keeps the object switched on, so an inactive gate still receives triggers and can
    // record AI cars.
    stopClignote(false);
}

void CheckWarn::Start() {
    // Room for a full grid of computer racers: passing the gate then allocates nothing in the race.
    AIPassCheckByTour.reserve(8);
    GameObject* mission = GameObject::Find("Mission");
    if (!mission) return;
    // At most one of the two controllers is set, and for other mission types neither is; a
    // player's pass then has no effect.
    const int type = kit::Mission().Type;
    if (type == Config::typeCheckpoint)
        myCheckmain = mission->GetComponent<CheckMain>();
    else if (type == Config::typeRace)
        myRace = mission->GetComponent<RaceCheckpoint>();
}

void CheckWarn::OnTriggerEnter(Collider& other) {
    GameObject* go = other.gameObject();
    if (isActive && go->layer() == 8) {
        if (CheckMain* c = myCheckmain.get())
            c->validCheckPoint();
        else if (RaceCheckpoint* r = myRace.get())
            r->validCheckPoint();
    } else if (go->layer() == 11) {
        // The collider may sit on a child of the car, so the component is searched upwards.
        // PassedBy keeps a car with several colliders, or one that comes back, from being listed
        // twice.
        AICarController* car = go->GetComponentInParent<AICarController>();
        if (car && !PassedBy(car)) AIPassCheckByTour.emplace_back(car);
    }
}

bool CheckWarn::PassedBy(const AICarController* car) const {
    return std::any_of(AIPassCheckByTour.begin(), AIPassCheckByTour.end(),
                       [car](const Ref<AICarController>& c) { return c.get() == car; });
}

// This does not switch the object on. A gate put away with stopClignote(true) needs
// stopClignote(false) before it can be triggered again.
void CheckWarn::startClignote() {
    isActive = true;
    Paint(color1);
}

void CheckWarn::stopClignote(bool desactive) {
    isActive = false;
    Paint(color2);
    gameObject()->SetActive(!desactive);
}

void CheckWarn::Paint(const Color& c) {
    if (Renderer* r = thisRenderer.get()) r->color = c;
    if (Renderer* r = childRenderer.get()) r->color = c;
}

}  // namespace rc
