// Spins the rotors of the menu's showcase helicopter.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rc {

class RotateHeliMenu : public Component {
public:
    float RotarSpeed1 = 200;  // degrees per second, main rotor
    float RotarSpeed2 = 300;  // tail rotor
    float CoefPale1 = 1;
    float CoefPale2 = 1;
    float angle1 = 0, angle2 = 0, angle3 = 0;
    Vector3 r1, r2, r3;  // rest orientations, Euler degrees; r3 is set by the scene
    Ref<GameObject> transform1, transform2, transform3;

    void Start() override;
    void Update() override;
};

}  // namespace rc
