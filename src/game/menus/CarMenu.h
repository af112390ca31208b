// Puts the player's selected car on the menu's showcase spot, as the object "Player".
#pragma once

#include "engine/core/Component.h"

namespace rc {

class CarMenu : public Component {
public:
    void Awake() override;
};

}  // namespace rc
