#include "world/Scenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "game/core/StartUp.h"
#include "world/FreeFlight.h"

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

// The world (terrain, roads, town, water, places, camera, town centre, traffic objects), the
// on-screen controls root and the mission manager's object.
void BuildFreeFlight() {
    world::BuildFreeFlightWorld();
    GameObject::Create("AllControl");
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
