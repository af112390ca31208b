// The visual wheel of a computer car: follows its wheel collider's pose and spins with the car's speed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rc {

class SimpleCarPhysic;
class WheelCollider;

class SimpleCarWheel : public Component {
public:
    float RotationValue = 0;  // degrees, 0..360
    Ref<WheelCollider> CorrespondingCollider;
    Ref<SimpleCarPhysic> mySimpleCar;
    // Flips every frame: the wheel is posed every second frame only.
    bool i = false;

    void Update() override;
};

}  // namespace rc
