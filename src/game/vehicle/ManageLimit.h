// Shows a warning object while the car is outside the play area.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace rc {

class ManageLimit : public Component {
public:
    // Half the side of the square play area, in world metres.
    static constexpr float kHalfSize = 1250;

    Ref<GameObject> player;          // "Player"
    Ref<GameObject> thisGameobject;  // shown outside the area
    // Whether thisGameobject is taken as shown; it is until the first check hides it.
    bool isActive = false;

    void Start() override;
    void Update() override;
};

}  // namespace rc
