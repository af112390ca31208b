// A harmless volume inside a water volume (a tunnel or a bridge): while the car is in it, water does nothing.
#pragma once

#include "engine/core/Component.h"

namespace rc {

class WaterExcept : public Component {
public:
    bool exceptWater = false;
    int nbCol = 0;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace rc
