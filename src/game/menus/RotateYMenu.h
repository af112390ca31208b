// Turns one of the menu's showcase models about its vertical axis.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class RotateYMenu : public Component {
public:
    float rotationSpeedInit = 30;  // degrees per second
    Ref<GameObject> Car1, Car2, Car3;
    Ref<GameObject> objectToRotate;
    Vector3 rotationSpeed;

    void Start() override;
    void Update() override;
    // 0, 1 or 2 picks Car1, Car2 or Car3; anything else changes nothing.
    void SetCarActive(int i);
};

}  // namespace rc
