// Spinning car parts: a steady spin about a local axis, or a copy of another part's rotation.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class GameObject;

class RotationWheel : public Component {
public:
    Vector3 direction{1, 0, 0};
    float speed = 60;  // degrees a second
    void Update() override;
};

class Rotatewh : public Component {
public:
    Ref<GameObject> wh;
    void Update() override;
};

}  // namespace rc
