/*
 * Compares the car's x and z with a square centred on the world origin and switches the warning
 * object when the side changes, ignoring height.
 */
#include "game/vehicle/ManageLimit.h"

#include <cmath>

#include "game/core/Config.h"

namespace rc {

void ManageLimit::Start() {
    player = GameObject::Find("Player");
    isActive = true;
}

void ManageLimit::Update() {
    if (!Config::refreshObjectQuality) return;
    GameObject* car = player.get();
    if (!car) return;
    const Vector3 p = car->transform().position();
    const bool outside = std::fabs(p.x) > kHalfSize || std::fabs(p.z) > kHalfSize;
    // SetActive is called only on a crossing.
    if (outside == isActive) return;
    if (GameObject* o = thisGameobject.get()) o->SetActive(outside);
    isActive = outside;
}

}  // namespace rc
