#include "world/Scenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/core/StartUp.h"

namespace rc::world {

namespace {

GameObject* StartUpObject(bool initCAR) {
    GameObject* obj = GameObject::Create("StartUp");
    auto* startUp = obj->AddComponent<StartUp>();
    startUp->initCAR = initCAR;
    return obj;
}

void BuildMenu() {
    GameObject::Create("Main Camera")->setTag("MainCamera");
    StartUpObject(false);
}

void BuildGarage() {
    GameObject::Create("Main Camera")->setTag("MainCamera");
    StartUpObject(false);
}

// The world: the on-screen controls root, the camera, the town centre that traffic density is
// measured from, the mission manager's object. Terrain, town, roads and missions grow here.
void BuildFreeFlight() {
    GameObject::Create("AllControl");
    GameObject::Create("Main Camera")->setTag("MainCamera");
    GameObject::Create("CityCenter");
    GameObject::Create("Missions");
    StartUpObject(true);
}

}  // namespace

void RegisterScenes() {
    SceneManager::Register("Menu", BuildMenu);
    SceneManager::Register("Garage", BuildGarage);
    SceneManager::Register("FreeFlight", BuildFreeFlight);
}

}  // namespace rc::world
