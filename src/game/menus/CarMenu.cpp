/*
 * Loads the template numbered by Config::CAR, such as carModel/Car3 for 3, and copies it with this
 * object's position, rotation and scale; without a template the spot stays empty.
 */
#include "game/menus/CarMenu.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "game/core/Config.h"

namespace rc {

void CarMenu::Awake() {
    const ObjectTemplate* tmpl = Resources::Load("carModel/Car" + std::to_string(Config::CAR));
    if (!tmpl) return;
    Transform& spot = *transform();
    GameObject* car = Instantiate(*tmpl, spot.position(), spot.rotation());
    car->transform().setLocalScale(spot.localScale());
    car->setName("Player");
}

}  // namespace rc
