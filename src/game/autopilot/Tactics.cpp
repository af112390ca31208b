/*
 * Links the running mission to the driving code: it looks up the mission's scene objects, turns
 * the radar target into an aim, and picks a tactic by mission type. Lookups go by object name on
 * each call and nothing is cached here, so callers must expect null.
 */
#include "game/autopilot/Tactics.h"

#include <string>

#include "engine/core/GameObject.h"
#include "game/core/Config.h"
#include "game/missions/Write.h"

namespace rc::autopilot {

GameObject* MissionRoot() {
    if (!Config::currentMISSION || Config::MissionStep != Config::mstepInGame) return nullptr;
    // A mission with Id 7 has its root looked up as "M7-prefab".
    return GameObject::Find("M" + std::to_string(Config::currentMISSION->Id) + "-prefab");
}

GameObject* ObjectiveTarget() {
    GameObject* cam = GameObject::Find("Main Camera");
    Write* w = cam ? cam->GetComponent<Write>() : nullptr;
    if (!w || !w->hasRadar) return nullptr;
    GameObject* t = w->radarTarget.get();
    // A target that is inactive in the hierarchy counts as none.
    return t && t->activeInHierarchy() ? t : nullptr;
}

Aim ToObjective(const Situation&, float maxSpeed) {
    Aim aim;
    if (GameObject* t = ObjectiveTarget()) {
        aim.go = true;
        aim.point = t->transform().position();
        aim.style.maxSpeed = maxSpeed;
        // Reach the target still rolling, where the style's default is a full stop.
        aim.style.endSpeed = 2.0f;
    }
    return aim;
}

std::unique_ptr<Tactic> MakeTactic(int type) {
    switch (type) {
        case Config::typeCheckpoint: return MakeGatesTactic(40.0f);
        case Config::typeRace: return MakeGatesTactic(50.0f);
        case Config::typeFollowMe:
        case Config::typeFollowMeCopter: return MakeFollowTactic();
        case Config::typeArrest: return MakeArrestTactic();
        case Config::typeShakeOff: return MakeShakeoffTactic();
        case Config::typeDemolition:
        case Config::typeDemolitionCount: return MakeDemolitionTactic();
        case Config::typeDriveBoss: return MakeBossTactic();
        case Config::typeParcours: return MakeCourseTactic();
        default: return MakeArriveTactic(22.0f);
    }
}

void TrimPassed(std::vector<Vector3>& route, const Vector3& at) {
    // Two points always stay, so a leg remains to drive.
    while (route.size() > 2) {
        const Vector3 a = route[0], b = route[1];
        const float abx = b.x - a.x, abz = b.z - a.z, len2 = abx * abx + abz * abz;
        // Progress along the first leg as a fraction, heights ignored: on a 10 m leg, 12 m along
        // gives 1.2 and drops the point, 4 m gives 0.4 and stops. A leg of no length counts as
        // passed, which avoids dividing by zero.
        const float t = len2 > 1e-6f ? ((at.x - a.x) * abx + (at.z - a.z) * abz) / len2 : 1.0f;
        if (t < 1.0f) break;
        route.erase(route.begin());
    }
}

}  // namespace rc::autopilot
