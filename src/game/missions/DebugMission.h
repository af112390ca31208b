// A debug overlay for jumping between missions and wiping the saved progress; only in scenes that place it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/gui/GUIStyle.h"

namespace rc {

class GameObject;
class StartMission;

class DebugMission : public Component {
public:
    Ref<GameObject> myPlayer;
    int nbmission = 1;
    std::vector<Ref<StartMission>> allLevelPositions;

    // Moves the car to the respawn point of marker number nbmission (1-based, in child order).
    void GoToMission();

    void Start() override;
    void OnGUI() override;

private:
    void Change(int by);
    std::string label_;
};

}  // namespace rc
