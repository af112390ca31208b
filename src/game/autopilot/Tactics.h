// What the autopilot aims for in each kind of mission, read from what the player can see.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "game/autopilot/Driver.h"
#include "game/autopilot/RoadNetwork.h"

namespace rc::autopilot {

// A tactic's wish for this frame.
struct Aim {
    bool go = false;              // false: stop and wait
    Vector3 point;                // where to go
    bool viaRoads = true;         // plan a route over the road network when the point is far
    Vector3 passDirection;        // non-zero: drive through the point along this direction
    std::vector<Vector3> path;    // non-empty: drive exactly this instead of planning
    DriveStyle style;
    bool ram = false;             // contact is the goal: never slow down for the point
    bool reverse = false;         // back up straight instead (a run-up for the next try)
    bool giveUp = false;          // hopelessly stuck: abandon the attempt (the menu's abort) and start again
    bool mindTraffic = false;     // slow down for the traffic cars in the way (never while ramming)
};

// What a tactic reads each frame besides the scene objects it finds itself.
struct Situation {
    const CarView& car;
    const RoadNetwork& roads;
    float missionTime;  // seconds since the mission's go button
    float dt;
};

class Tactic {
public:
    virtual ~Tactic() = default;
    virtual Aim Plan(const Situation& s) = 0;
};

// The tactic for a mission kind (the catalogue's Type); the objective arrow's target for kinds
// without one of their own.
std::unique_ptr<Tactic> MakeTactic(int missionType);

// ---- Shared by the tactics ------------------------------------------------------------------

// The running mission's content ("M<Id>-prefab"), null outside a mission.
GameObject* MissionRoot();
// The objective arrow's target on the HUD, null when the HUD points nowhere.
GameObject* ObjectiveTarget();
// Drive to the objective arrow's target at a town pace, stopping on it.
Aim ToObjective(const Situation& s, float maxSpeed);
// Drops the leading points of a route the car at `at` has gone past (it stays at least two long).
void TrimPassed(std::vector<Vector3>& route, const Vector3& at);
// The first component of this kind in the running mission's content.
template <class T>
T* InMission() {
    GameObject* root = MissionRoot();
    return root ? root->GetComponentInChildren<T>() : nullptr;
}

// ---- One family of mission kinds per file ---------------------------------------------------

std::unique_ptr<Tactic> MakeArriveTactic(float maxSpeed);  // meetings: TacticsArrive.cpp
std::unique_ptr<Tactic> MakeBossTactic();                  // boss driver: TacticsArrive.cpp
std::unique_ptr<Tactic> MakeGatesTactic(float maxSpeed);   // slalom, race: TacticsGates.cpp
std::unique_ptr<Tactic> MakeFollowTactic();                // follow, copter: TacticsChase.cpp
std::unique_ptr<Tactic> MakeArrestTactic();                // arrest: TacticsChase.cpp
std::unique_ptr<Tactic> MakeShakeoffTactic();              // shake-off: TacticsEscape.cpp
std::unique_ptr<Tactic> MakeDemolitionTactic();            // demolition: TacticsEscape.cpp
std::unique_ptr<Tactic> MakeCourseTactic();                // obstacle course: TacticsCourse.cpp

}  // namespace rc::autopilot
