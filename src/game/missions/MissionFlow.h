// Builds the game world's mission flow objects: the manager, the dialogs, the HUD writer, the bonus stars, the minimap,
// the dashboard.
#pragma once

#include "engine/core/Math.h"

namespace rc {

class GameObject;
class StarsOne;
class StartMission;

// What BuildMissionFlow made, for content code that adds markers and stars and for tests.
struct MissionFlowObjects {
    GameObject* missions = nullptr;   // "Missions": ManageMission; markers go under it
    GameObject* mainStars = nullptr;  // "MainStars": StarsMain; bonus stars go under it
    GameObject* mapButton = nullptr;  // "MapButton": MapGui
    GameObject* camera = nullptr;     // "Main Camera": Write (found or created)
    GameObject* dialogs = nullptr;    // "MissionDialogs": ManageDialog over the dialogs' canvas
    GameObject* toolBoard = nullptr;  // "ToolBoard": the dashboard
};

// Creates, in the active scene: "Missions", "MainStars", "MapButton", "MissionDialogs" with its
// canvas and panels, "LoadingMissionBox", "WinBox", "LostBox", "PauseBox", "CarPopup" with its
// own canvas, the message box "InstructionBox", "ToolBoard" with "UIActive", and the HUD writer on
// "Main Camera" (created when the scene has none). Every button is named so scripts can press it
// (see the README). Call inside a scene build, before the player's car is spawned.
MissionFlowObjects BuildMissionFlow();

// A mission marker under "Missions" at a point, with its respawn and start points beside it.
StartMission* AddMissionMarker(GameObject* missions, int id, const Vector3& position,
                               const Quaternion& rotation = Quaternion::identity());
// A bonus star under "MainStars".
StarsOne* AddBonusStar(GameObject* mainStars, int id, const Vector3& position);

}  // namespace rc
