/*
 * Turns whichever object is currently selected by a per-second rotation scaled with the frame
 * time, so the pace does not depend on the frame rate.
 */
#include "game/menus/RotateYMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace rc {

void RotateYMenu::Start() { rotationSpeed = {0, rotationSpeedInit, 0}; }

void RotateYMenu::Update() {
    if (objectToRotate) objectToRotate->transform().Rotate(rotationSpeed * Time::deltaTime);
}

void RotateYMenu::SetCarActive(int i) {
    const Ref<GameObject>* cars[] = {&Car1, &Car2, &Car3};
    if (i < 0 || i > 2) return;
    objectToRotate = *cars[i];
}

}  // namespace rc
