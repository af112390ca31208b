#include "world/Scenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/core/StartUp.h"
#include "game/missions/MissionFlow.h"
#include "world/DrivingRig.h"
#include "world/GarageScene.h"
#include "world/MenuScene.h"

namespace rc::world {

namespace {

GameObject* StartUpObject(bool initCAR) {
    GameObject* obj = GameObject::Create("StartUp");
    auto* startUp = obj->AddComponent<StartUp>();
    startUp->initCAR = initCAR;
    return obj;
}

// The world: the town centre that traffic density is measured from, the mission flow (manager,
// dialogs, HUD, bonus stars, minimap, dashboard), the chase camera and the on-screen controls,
// then start-up, which spawns the car last so that everything it looks for exists.
void BuildFreeFlight() {
    GameObject::Create("CityCenter");
    BuildMissionFlow();
    BuildDrivingRig();
    StartUpObject(true);
}

}  // namespace

void RegisterScenes() {
    SceneManager::Register("Menu", BuildMenuScene);
    SceneManager::Register("Garage", BuildGarageScene);
    SceneManager::Register("FreeFlight", BuildFreeFlight);
}

}  // namespace rc::world
