#include "world/World.h"

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "world/Cars.h"
#include "world/GarageScene.h"
#include "world/Minimap.h"
#include "world/missions/MissionTemplates.h"
#include "world/Scenes.h"
#include "world/Services.h"
#include "world/Skin.h"

namespace rc {

void RegisterWorld() {
    world::RegisterSkin();
    world::RegisterServices();
    world::RegisterCars();
    world::RegisterCarModels();
    world::RegisterMissionTemplates();
    world::RegisterScenes();
    world::RegisterMinimap();
}

}  // namespace rc
